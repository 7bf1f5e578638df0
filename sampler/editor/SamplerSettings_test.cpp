/*
 * Writes small profile files, points the host profile at each and checks what the LockAll reader
 * makes of them.
 */
#include "sampler/editor/SamplerSettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/hvwindows/HostProfilePath.h"

namespace {

TEST(SamplerSettings, LockAllIsAnyNonZeroNumberOfTheSamplerSection) {
    std::string path = testing::TempDir() + "lockall.ini";
    // Section and key match in any case, -2 counts as on, and "yes" has no leading number, so it
    // reads as 0.
    struct {
        const char* profile;
        bool lockAll;
    } cases[] = {
        {"[Sampler]\nLockAll=1\n", true},  {"[Sampler]\nLockAll=0\n", false},
        {"[sampler]\nlockall=-2\n", true}, {"[Sampler]\nLockAll=yes\n", false},
        {"[Other]\nLockAll=1\n", false},   {"", false},
    };
    for (auto& c : cases) {
        std::ofstream(path) << c.profile;
        hvSetHostProfilePath(path.c_str());
        // Starting from the opposite value proves that the read itself sets the result.
        SetLockAllSetting(!c.lockAll);
        EXPECT_EQ(ReadLockAllSetting(), c.lockAll) << c.profile;
        EXPECT_EQ(LockAllSetting(), c.lockAll) << c.profile;
    }
    hvSetHostProfilePath("");
    EXPECT_FALSE(ReadLockAllSetting());
}

}  // namespace
