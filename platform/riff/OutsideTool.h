#pragma once
// Test helper: finds a tool of the machine by path and captures what it prints.
#include <unistd.h>

#include <cstdio>
#include <string>

namespace outside_tool {

// The tool's full path, or "" when it is not installed.
inline std::string Find(const char* name) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        std::string p = std::string(dir) + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// Runs a shell command line and answers its standard output and error.
inline std::string Run(const std::string& commandLine) {
    std::string out;
    std::FILE* p = popen((commandLine + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// A scratch directory of its own for one test program.
inline std::string ScratchDir() {
    char tmpl[] = "/tmp/kivo-test-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

}  // namespace outside_tool
