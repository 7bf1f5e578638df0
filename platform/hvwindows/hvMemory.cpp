/*
 * Reads memory figures from the kernel and caps them to a signed 32-bit range. Total memory comes
 * from sysinfo, locked memory from the process status text, whose parsing is kept apart from the
 * file reading. Failed reads answer 0.
 */
#include "platform/hvwindows/hvMemory.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int32_t Cap(unsigned long long bytes) {
    return bytes > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int32_t>(bytes);
}
}  // namespace

int32_t hvGetTotalPhysicalMemory() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return 0;
    unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    unsigned long long total = info.totalram;
    // Dividing the limit avoids overflow in the product: with a unit of 4096, any total above
    // 524287 is capped.
    if (total > 0x7FFFFFFFull / unit) return 0x7FFFFFFF;
    return Cap(total * unit);
}

int32_t hvLockedMemoryFromStatus(const char* statusText) {
    if (!statusText) return 0;
    for (const char* line = statusText; *line;) {
        // line always stands at the start of a line, so the name does not match in mid-line.
        if (std::strncmp(line, "VmLck:", 6) == 0) {
            char* end = nullptr;
            unsigned long long kb = std::strtoull(line + 6, &end, 10);
            // No digits were consumed, so there is no number to report.
            if (end == line + 6) return 0;
            return kb > 0x7FFFFFFFull / 1024 ? 0x7FFFFFFF : Cap(kb * 1024);
        }
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return 0;
}

int32_t hvGetLockedMemory() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return hvLockedMemoryFromStatus(text.c_str());
}
