/*
 * Checks SimDriveFiles through Handle, with payloads built by hand or by OpenPayload. The fixture
 * makes a directory named after the running test, lets the SimDriveFiles constructor add the two
 * drives, and puts one ten-byte file in IF/Perf. The tests follow a handle from open to close, go
 * through payloads that must be refused, and create a new file on CF.
 */
#include "platform/kivodrv/SimDriveFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

class SimDriveFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("sim-drive-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, so each test starts from the same
        // files.
        std::filesystem::remove_all(root_);
        files_ = std::make_unique<SimDriveFiles>(root_);
        std::filesystem::create_directories(root_ / "IF" / "Perf");
        std::ofstream(root_ / "IF" / "Perf" / "A.KPF") << "0123456789";
    }
    void TearDown() override {
        // Destroying the object closes its streams before their files are deleted; some platforms
        // refuse to delete an open file.
        files_.reset();
        std::filesystem::remove_all(root_);
    }
    // The open payload exactly as the PC frames it: path words, then the mode word.
    static std::vector<uint32_t> OpenPayload(const std::string& path, const char* mode) {
        // Adding 4 before dividing leaves room for the terminator: 14 characters take 4 words, 16
        // take 5.
        uint32_t n = static_cast<uint32_t>((path.size() + 4) / 4);
        std::vector<uint32_t> payload{SimDriveFiles::kOpen, n};
        std::vector<uint32_t> words(n, 0);
        std::memcpy(words.data(), path.data(), path.size());
        payload.insert(payload.end(), words.begin(), words.end());
        uint32_t modeWord = 0;
        // Three characters at most, so the last byte of the word stays zero.
        std::memcpy(&modeWord, mode, std::min<size_t>(std::strlen(mode), 3));
        payload.push_back(modeWord);
        return payload;
    }
    std::filesystem::path root_;
    std::unique_ptr<SimDriveFiles> files_;
};

TEST_F(SimDriveFilesTest, OpenSeekTellCloseIgnoringCase) {
    auto opened = files_->Handle(OpenPayload("/if/perf/a.kpf", "rb"));
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_EQ(opened[0], 0u);
    uint32_t handle = opened[1];
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(files_->Handle({SimDriveFiles::kSeek, handle, 4, 0}), (std::vector<uint32_t>{6, 4}));
    // Offset 0 from the end lands on 10, the length of the file, and tell then reports the same.
    EXPECT_EQ(files_->Handle({SimDriveFiles::kSeek, handle, 0, 2}), (std::vector<uint32_t>{6, 10}));
    EXPECT_EQ(files_->Handle({SimDriveFiles::kTell, handle}), (std::vector<uint32_t>{5, 10}));
    EXPECT_EQ(files_->Handle({SimDriveFiles::kClose, handle}), (std::vector<uint32_t>{0}));
    EXPECT_EQ(files_->Handle({SimDriveFiles::kClose, handle}), (std::vector<uint32_t>{0xFFFFFFFF}));
    EXPECT_EQ(files_->Handle({SimDriveFiles::kTell, handle}), (std::vector<uint32_t>{0xFFFFFFFF, 0}));
}

TEST_F(SimDriveFilesTest, RefusesWhatItMustNotOpen) {
    // The file exists, so its refusal comes from the climb above IF and not from a missing file.
    std::ofstream(root_ / "outside.txt") << "x";
    std::vector<uint32_t> unterminated{SimDriveFiles::kOpen, 1, 0x46492F2F /* "//IF" */, 0x6272};
    const std::vector<uint32_t> refused{0xFFFFFFFF, 0};
    struct Case {
        const char* what;
        std::vector<uint32_t> payload;
    } cases[] = {
        {"climbs above the drive", OpenPayload("/IF/../outside.txt", "rb")},
        {"not a drive path", OpenPayload("/tmp/x", "rb")},
        {"missing file", OpenPayload("/IF/none.kpf", "rb")},
        {"a directory", OpenPayload("/IF/Perf", "rb")},
        {"unknown mode", OpenPayload("/IF/Perf/A.KPF", "x")},
        {"path without terminator", unterminated},
        {"count beyond the payload", {SimDriveFiles::kOpen, 40, 0, 0}},
        {"no mode word", {SimDriveFiles::kOpen, 1, 0x00002F49}},
    };
    for (const Case& c : cases) EXPECT_EQ(files_->Handle(c.payload), refused) << c.what;
    // An empty payload names no operation, so the answer is the single failure word.
    EXPECT_EQ(files_->Handle({}), (std::vector<uint32_t>{0xFFFFFFFF}));
    EXPECT_EQ(files_->Handle({SimDriveFiles::kSeek, 1}), refused);
}

TEST_F(SimDriveFilesTest, WritingCreatesTheFileInsideItsDrive) {
    auto opened = files_->Handle(OpenPayload("/CF/new.bin", "wb"));
    ASSERT_EQ(opened[0], 0u);
    EXPECT_EQ(files_->Handle({SimDriveFiles::kClose, opened[1]}), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(std::filesystem::exists(root_ / "CF" / "new.bin"));
}

}  // namespace
