#include "platform/base/nimbo/ScratchStatements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/nimbo/NimboInterpreter.h"

namespace {

TEST(ScratchStatement, EntersAFreshDirectoryAndRemovesItOnLeaving) {
    std::ostringstream out, err;
    NimboInterpreter nimbo(out, err);
    AddScratchStatements(nimbo);
    std::filesystem::path before = std::filesystem::current_path();
    nimbo.RunLine("scratch", 1);
    std::filesystem::path inside = std::filesystem::current_path();
    EXPECT_NE(inside, before);
    EXPECT_TRUE(std::filesystem::is_empty(inside));
    std::ofstream("written.wav") << "bytes";
    nimbo.RunLine("scratch", 2);
    EXPECT_TRUE(nimbo.Failed()) << "one at a time";
    nimbo.RunLine("scratch leave", 3);
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_FALSE(std::filesystem::exists(inside));
    nimbo.RunLine("scratch leave", 4);  // nothing to leave: nothing happens
    EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
