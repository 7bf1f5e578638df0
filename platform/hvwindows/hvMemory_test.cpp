/*
 * Compares the memory figures with what the /proc files say, and feeds the status parser fixed
 * texts for its edge cases.
 */
#include "platform/hvwindows/hvMemory.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(hvMemory, TotalPhysicalMemoryIsTheKernelsMemTotalCapped) {
    std::istringstream meminfo(ReadFile("/proc/meminfo"));
    std::string key;
    unsigned long long kb = 0;
    std::string unit;
    // Takes the text as triples of name, number and unit, stopping at the wanted name.
    while (meminfo >> key >> kb >> unit)
        if (key == "MemTotal:") break;
    ASSERT_EQ(key, "MemTotal:");
    unsigned long long bytes = kb * 1024;
    int32_t expected = bytes > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int32_t>(bytes);
    EXPECT_EQ(hvGetTotalPhysicalMemory(), expected);
}

TEST(hvMemory, LockedMemoryIsTheProcessVmLckInBytesCapped) {
    // 8 kB gives 8 * 1024 = 8192. 2097152 kB is 2^31 bytes, one more than the cap. The twenty
    // nines exceed 64 bits, where strtoull answers its maximum, which is capped too. A line
    // without a number counts as 0.
    struct Case {
        const char* status;
        int32_t bytes;
    } cases[] = {
        {"Name:\tnimbo\nVmLck:\t       8 kB\nVmPin:\t 0 kB\n", 8192},
        {"VmLck:\t 0 kB\n", 0},
        {"Name:\tnimbo\nVmPin:\t 4 kB\n", 0},
        {"VmLck:\t 2097152 kB\n", 0x7FFFFFFF},
        {"VmLck:\t 99999999999999999999 kB\n", 0x7FFFFFFF},
        {"VmLck:\tkB\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(hvLockedMemoryFromStatus(c.status), c.bytes) << c.status;
    EXPECT_EQ(hvLockedMemoryFromStatus(nullptr), 0);
    // The status is read twice, so this relies on the locked amount staying the same in between.
    EXPECT_EQ(hvGetLockedMemory(), hvLockedMemoryFromStatus(ReadFile("/proc/self/status").c_str()));
}

}  // namespace
