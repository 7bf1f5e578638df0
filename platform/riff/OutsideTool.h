#pragma once
// Test helper: finds a tool of the machine by path and captures what it
// prints, and keeps the scratch files of a test program.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/services/TempDirectory.h"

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
    return MakeTempDirectory("kivo-test");
}

// The scratch directory of this test program, made on first use and
// removed with everything in it when the program ends.
inline const std::string& Dir() {
    struct Scratch {
        std::string path = ScratchDir();
        ~Scratch() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static const Scratch dir;
    return dir.path;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace outside_tool
