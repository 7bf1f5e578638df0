/*
 * These tests run the whole flashing sequence against a simulated instrument and check what
 * reached it. Each test turns a byte pattern into Intel HEX text, writes it to a scratch file and
 * passes the path to FlashOS. The outcome is then read from the simulated flash words, the log of
 * received requests and the progress lines. That log and the progress counts accumulate, so a test
 * that runs several sequences clears both before each one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/services/ProgressIndicator.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ScriptObject.h"
#include "platform/kivodrv/KivoFirmware.h"
#include "plugin/core/instrument/PipeClient.h"
#include "plugin/core/instrument/SimPipeFixture.h"

namespace {

using S = SimFlashServer;
using namespace KivoFirmware;

// Intel HEX text for `data` at address 0, CR LF lines of 16 bytes, with
// extended linear address records at each 64 KiB, ending with the end record.
std::string HexOf(const std::vector<uint8_t>& data) {
    std::string text;
    auto line = [&](std::vector<uint8_t> bytes) {
        unsigned sum = 0;
        for (uint8_t b : bytes) sum += b;
        // The checksum brings the sum of all record bytes to 0 modulo 256: the end record's bytes
        // sum to 1, so it ends in FF. A sum that is already 0 gives 0x100, which the cast turns
        // into 00.
        bytes.push_back(static_cast<uint8_t>(0x100 - sum % 256));
        text += ':';
        char hex[3];
        for (uint8_t b : bytes) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            text += hex;
        }
        text += "\r\n";
    };
    for (size_t at = 0; at < data.size(); at += 16) {
        // A record holds only 16 address bits, so the upper half has to be announced before the
        // first record past each boundary. At 0x10000 the bytes are 02 00 00 04 00 01; address 0
        // needs none.
        if (at % 0x10000 == 0 && at) line({2, 0, 0, 4, uint8_t(at >> 24), uint8_t(at >> 16)});
        // The last record may be short: 100 bytes give six records of 16 and one of 4.
        size_t n = std::min<size_t>(16, data.size() - at);
        std::vector<uint8_t> record{uint8_t(n), uint8_t(at >> 8), uint8_t(at), 0};
        record.insert(record.end(), data.begin() + at, data.begin() + at + n);
        line(record);
    }
    text += ":00000001FF\r\n";
    return text;
}

// The i >> 8 term makes neighbouring 256-byte blocks differ, as i * 7 alone repeats in each: byte
// 0 is 0 and byte 256 is 1. A chunk put in its neighbour's place therefore shows as a mismatch.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return data;
}

class FlashOSTest : public SimPipeFixture {
protected:
    void SetUp() override {
        SimPipeFixture::SetUp();
        // The observer is shared by the whole process and captures this test object, so TearDown
        // has to remove it before the object goes.
        ProgressIndicator::SetObserver([this](const std::string& line) { progress.push_back(line); });
        ProgressIndicator::ResetCounts();
    }
    void TearDown() override {
        ProgressIndicator::SetObserver(nullptr);
        SimPipeFixture::TearDown();
    }
    std::string Image(size_t bytes) { return Image(Pattern(bytes)); }
    // Each call overwrites os.hex, so a path from an earlier call then leads to the newer image.
    std::string Image(std::vector<uint8_t> bytes) {
        data = std::move(bytes);
        return files.Write("os.hex", HexOf(data));
    }
    // How many requests of a code the instrument received.
    size_t Count(uint32_t code) const {
        size_t n = 0;
        for (const auto& words : Requests()) n += words[0] == code;
        return n;
    }

    ScratchDir files;
    std::vector<uint8_t> data;
    std::vector<std::string> progress;
};

TEST_F(FlashOSTest, RepackingTakesGroupsOf12BytesInTheInstrumentsOrder) {
    // RepackImage reads whole groups, so 13 bytes need a 24-byte buffer; the 0xFF fill stands for
    // bytes that no record covers.
    std::vector<uint8_t> image(24, 0xFF);
    for (uint8_t i = 0; i < 13; ++i) image[i] = i;
    ASSERT_TRUE(client->RepackImage(image.data(), 13));
    // Byte 12 is the first byte of the second group, and that position goes to the low byte of the
    // group's middle word, hence 0xFFFFFF0C at index 4.
    EXPECT_EQ(client->ImageWords(), (std::vector<uint32_t>{0x05040302, 0x07060100, 0x0B0A0908,  //
                                                           0xFFFFFFFF, 0xFFFFFF0C, 0xFFFFFFFF}));
    client->FreeImageWords();
    EXPECT_TRUE(client->ImageWords().empty());
}

TEST_F(FlashOSTest, FlashesVerifiesAndReportsEachPhase) {
    ASSERT_TRUE(client->FlashOS(Image({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).c_str(), nullptr));
    // 13 bytes: 2 groups, 6 words, 1 sector; the uncovered bytes are 0xFF.
    EXPECT_EQ(server().FlashWord(kOsFlashOffset + 0), 0x05040302u);
    EXPECT_EQ(server().FlashWord(kOsFlashOffset + 4), 0xFFFFFF0Cu);
    EXPECT_EQ(server().FlashWord(kOsFlashOffset + 6), 0xFFFFFFFFu);  // erased, not written
    std::vector<std::vector<uint32_t>> expected{
        {78, 2, 1, kFlashGuardWord},
        {82, 1, 1},
        {73, 8, kProgramBufferAddress, 6, 0x05040302, 0x07060100, 0x0B0A0908, 0xFFFFFFFF, 0xFFFFFF0C, 0xFFFFFFFF},
        {79, 4, kOsFlashOffset, kProgramBufferAddress, 6, kFlashGuardWord},
        {72, 2, kFlashReadBase + kOsFlashOffset, 6},
    };
    // Comparing the complete log fixes the order as well: erase, check, write to the buffer,
    // program, read back.
    EXPECT_EQ(Requests(), expected);
    // Erasing reports the index of the sector just done, so its single sector repeats 0/1, while
    // writing and verifying report the words done so far.
    EXPECT_EQ(progress, (std::vector<std::string>{"progress Erasing OS 0/1", "progress Erasing OS 0/1",
                                                  "progress Writing OS 0/6", "progress Writing OS 6/6",
                                                  "progress Verifing OS 0/6", "progress Verifing OS 6/6"}));
    EXPECT_EQ(ProgressIndicator::Stops(), 3u);
    EXPECT_TRUE(client->ImageWords().empty());
}

TEST_F(FlashOSTest, AMegabyteImageTakesEightSectorsAnd1024Chunks) {
    // 1048572 bytes: 87381 groups, 262143 words.
    ASSERT_TRUE(client->FlashOS(Image(1048572).c_str(), nullptr));
    EXPECT_EQ(Count(78), 8u);
    // 1023 full chunks of 256 words make 261888, and the last chunk carries the remaining 255.
    EXPECT_EQ(Count(73), 1024u);
    EXPECT_EQ(Count(79), 1024u);
    EXPECT_EQ(Count(72), 1024u);
    EXPECT_EQ(Requests().front(), (std::vector<uint32_t>{78, 2, 1, kFlashGuardWord}));
    // Entry 0 is the start line and sector k reports at entry k + 1, so the eighth sector is entry
    // 8 and the erase phase ends at 7/8.
    EXPECT_EQ(progress[8], "progress Erasing OS 7/8");
    EXPECT_EQ(progress.back(), "progress Verifing OS 262143/262143");
}

TEST_F(FlashOSTest, FailuresEndTheSequenceWithBalancedProgress) {
    const std::string image = Image(5000);  // 1251 words: 5 chunks
    struct Case {
        const char* name;
        S::Fault fault;
        // The numbers of erase, program and read requests expected before the sequence ends. The
        // image fits one sector, so erases stay at 1; a failed program step stops at that chunk,
        // while a failed read does not stop the comparison.
        size_t erases, programs, reads;
    } cases[] = {
        {"erase refused", {S::kEraseSector, S::FaultKind::Fail}, 1, 0, 0},
        {"check refused", {S::kCheckSector, S::FaultKind::Fail}, 1, 0, 0},
        {"erase reply lost", {S::kEraseSector, S::FaultKind::Drop}, 1, 0, 0},
        {"third chunk not programmed", {S::kProgramFlash, S::FaultKind::Fail, 2}, 1, 3, 0},
        {"program reply short", {S::kProgramFlash, S::FaultKind::Truncate, 0, 0, 8}, 1, 1, 0},
        {"read-back differs", {S::kReadMemory, S::FaultKind::Fail, 1}, 1, 5, 5},
        {"read-back reply short", {S::kReadMemory, S::FaultKind::Truncate, 4, 0, 100}, 1, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->ClearLog();
        ProgressIndicator::ResetCounts();
        server().Inject(c.fault);
        EXPECT_FALSE(client->FlashOS(image.c_str(), nullptr));
        EXPECT_EQ(Count(78), c.erases);
        EXPECT_EQ(Count(79), c.programs);
        EXPECT_EQ(Count(72), c.reads);  // the whole image is compared even after a mismatch
        // An early return still leaves the progress scope, whose end has to issue the matching
        // stop.
        EXPECT_EQ(ProgressIndicator::Starts(), ProgressIndicator::Stops());
        EXPECT_TRUE(client->ImageWords().empty());
    }
}

TEST_F(FlashOSTest, ImagesNotReadToTheirEndAreRefusedBeforeAnythingIsSent) {
    // A full record line takes 45 characters: the colon, 42 hex digits for 21 bytes, and CR LF.
    // Cutting at 45 therefore inserts text exactly between the first and second records.
    const std::string whole = HexOf(Pattern(100));
    const std::string cases[] = {
        whole.substr(0, 45) + ":020000021000EC\r\n" + whole.substr(45),  // a segment record
        whole.substr(0, 45) + "\r\n" + whole.substr(45),                // a blank line, then more
        whole.substr(0, 50) + "ZZ" + whole.substr(52),                      // a bad checksum
        ":020000040010EA\r\n:00000001FF\r\n",                                 // no data at all
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(client->FlashOS(files.Write("bad.hex", text).c_str(), nullptr));
    }
    EXPECT_FALSE(client->FlashOS(files.Path("missing.hex").c_str(), nullptr));
    // The image is loaded and judged before the first erase, so a refused file leaves the flash
    // untouched and starts no progress.
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(ProgressIndicator::Starts(), 0u);
    // A file whose last record has no line end still loads to its end.
    std::string noEnd = HexOf(Pattern(100));
    // This cuts the 13 characters of the end record, so the load can only count as complete by
    // reaching the end of the file.
    noEnd.resize(noEnd.size() - std::string(":00000001FF\r\n").size());
    EXPECT_TRUE(client->FlashOS(files.Write("open.hex", noEnd).c_str(), nullptr));
}

TEST_F(FlashOSTest, AScriptTargetReceivesTheProgressCalls) {
    auto* script = new PepScriptObject();
    // The test keeps its own reference so that the recorded calls can still be read; it is dropped
    // last, after the target is deleted.
    script->AddHostRef();
    auto* target = new ROCParam(script->Target(), script);
    ASSERT_TRUE(client->FlashOS(Image(13).c_str(), target));
    EXPECT_EQ(script->Calls(), (std::vector<std::string>{
                                   "OnKivoProgressStart(\"Erasing OS\", 1)", "OnKivoProgressSet(0)",
                                   "OnKivoProgressStop()", "OnKivoProgressStart(\"Writing OS\", 6)",
                                   "OnKivoProgressSet(6)", "OnKivoProgressStop()",
                                   "OnKivoProgressStart(\"Verifing OS\", 6)", "OnKivoProgressSet(6)",
                                   "OnKivoProgressStop()"}));
    EXPECT_TRUE(progress.empty());
    // An object value without an object shows no progress at all.
    ROCParam empty(nullptr, nullptr);
    // This differs from passing a null target, which sends the progress to the observer.
    ASSERT_TRUE(client->FlashOS(Image(13).c_str(), &empty));
    EXPECT_TRUE(progress.empty());
    deleteROCParam(target);
    script->DropHostRef();
}

}  // namespace
