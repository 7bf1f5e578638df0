/*
 * Runs scratch lines through an interpreter and checks what they do to the real file system, the
 * working directory and the host's profile path. One test follows a plain scratch directory from
 * entry to removal, the other a mirror copy with its rewritten profile. The directory and the path
 * belong to the whole process, so the second test saves both and puts them back.
 */
#include "platform/base/nimbo/ScratchStatements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/hvwindows/HostProfilePath.h"
#include "platform/hvwindows/Profile.h"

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
    // Gives leaving a directory with content to remove, not just an empty one.
    std::ofstream("written.wav") << "bytes";
    nimbo.RunLine("scratch", 2);
    EXPECT_TRUE(nimbo.Failed()) << "one at a time";
    // Relies on RunLine still carrying out statements after an earlier line has failed.
    nimbo.RunLine("scratch leave", 3);
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_FALSE(std::filesystem::exists(inside));
    nimbo.RunLine("scratch leave", 4);  // nothing to leave: nothing happens
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(ScratchStatement, MirrorCopiesTheMirrorAndNamesTheCopyUntilLeaving) {
    namespace fs = std::filesystem;
    std::ostringstream out, err;
    NimboInterpreter nimbo(out, err);
    AddScratchStatements(nimbo);
    // A mirror and a profile naming it relatively, in a directory of the
    // test's own (TMPDIR is the test's).
    const fs::path base = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "scratch-mirror";
    fs::create_directories(base / "m/IF/Demo");
    std::ofstream(base / "m/IF/Demo/A.KPL") << "words";
    // m/ resolves only from base, so the copy works only if the root is joined to the directory
    // the script came from. The key in [other] shows that unrelated entries survive the rewriting.
    std::ofstream(base / "p.ini") << "[other]\nkey=1\n[staticpath]\nkivo=m/\n";
    const fs::path before = fs::current_path();
    // Comes before the statement runs, since both p.ini and m/ are relative.
    fs::current_path(base);
    const wxString started = hvGetHostProfilePath();
    hvSetHostProfilePath("p.ini");
    nimbo.RunLine("scratch mirror", 1);
    ASSERT_FALSE(nimbo.Failed()) << err.str();
    const fs::path inside = fs::current_path();
    EXPECT_TRUE(fs::exists(inside / "mirror/IF/Demo/A.KPL"));
    EXPECT_EQ(hvGetHostProfilePath(), wxString::FromUTF8((inside / "profile.ini").string().c_str()));
    EXPECT_EQ(hvGetPrivateProfileWxString("staticpath", "kivo", ""),
              wxString::FromUTF8((inside / "mirror").string().c_str()) + "/");
    EXPECT_EQ(hvGetPrivateProfileWxString("other", "key", ""), "1");
    std::ofstream("mirror/IF/Demo/B.KPL") << "stored";
    nimbo.RunLine("scratch leave", 2);
    EXPECT_EQ(hvGetHostProfilePath(), "p.ini");
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_FALSE(fs::exists(base / "m/IF/Demo/B.KPL"));  // the original mirror is untouched
    hvSetHostProfilePath(started);
    // Steps out of base before it is removed.
    fs::current_path(before);
    fs::remove_all(base);
}

}  // namespace
