/*
 * Drives the pipe client against the simulated instrument and checks both directions of the
 * traffic. Requests are checked by clearing the simulator's log, making one call and comparing the
 * logged block word for word. Replies are checked in two ways: faults injected into the simulated
 * server shorten or drop its answers, and a pipe handler returns hand-made ones whose counts and
 * lengths disagree. A handler takes the server's place for the rest of its test, so checks that
 * need the simulated drives come before it.
 */
#include "plugin/core/instrument/PipeClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform/kivodrv/KivoFirmware.h"
#include "plugin/core/instrument/SimPipeFixture.h"

namespace {

using Words = std::vector<uint32_t>;
using Replies = std::vector<std::vector<uint8_t>>;
using S = SimFlashServer;
using namespace KivoFirmware;

// Text packed as the pipe carries it, written word by word: little-endian,
// zero-terminated, zero-padded.
uint32_t W(const char (&four)[5]) {
    // The cast to uint8_t keeps a character above 127 from sign-extending over the higher bytes.
    // "/IF\0" gives 0x0046492F. The parameter type admits only literals of exactly four
    // characters, so short text must spell out its zeros.
    return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
           uint32_t(uint8_t(four[3])) << 24;
}

// Copies the words in the host's byte order, which matches the pipe only on a little-endian
// machine: {3} becomes 03 00 00 00.
std::vector<uint8_t> Bytes(const Words& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

class PipeClientTest : public SimPipeFixture {};

// Word 1 counts the words after it. OpenRead("/IF/") has 3: the path's word count 2 and two path
// words, the second only for the terminating zero. FindFirst has 10: five numbers and five text
// words, with the pattern's word count (2) before the path's (3) although the path's text goes
// first. Results of the calls are ignored, so handle 7 need not be open.
TEST_F(PipeClientTest, RequestWords) {
    uint8_t buffer[4096];
    uint32_t memory[4] = {};
    const uint32_t source[2] = {0xA, 0xB};
    FindEntry entries[10];
    struct Case {
        const char* name;
        std::function<void()> call;
        Words words;
    } cases[] = {
        {"select volume without a path", [&] { client->SelectVolume(nullptr); }, {122, 2, 1, 0}},
        {"a path of 3 characters takes 1 word", [&] { client->SelectVolume("/IF"); }, {122, 2, 1, W("/IF\0")}},
        {"a path of 4 characters takes 2 words", [&] { client->OpenRead("/IF/"); },
         {113, 3, 2, W("/IF/"), 0}},
        {"open for writing", [&] { client->OpenWrite("/CF/ab.c"); }, {116, 4, 3, W("/CF/"), W("ab.c"), 0}},
        {"volume information", [&] { client->VolumeInfo(memory); }, {178, 0}},
        {"delete", [&] { client->DeleteFile("/IF/x"); }, {123, 3, 2, W("/IF/"), W("x\0\0\0")}},
        {"make folder", [&] { client->MakeDir("/IF/x"); }, {124, 3, 2, W("/IF/"), W("x\0\0\0")}},
        {"remove folder", [&] { client->RemoveDir("/IF/x"); }, {125, 3, 2, W("/IF/"), W("x\0\0\0")}},
        {"first search: pattern of 5 in a path of 9",
         [&] { client->FindFirst(entries, 2760, "/IF/Song/", "*.KPF", 0, 16); },
         {175, 10, 2760, 2, 3, 0, 16, W("/IF/"), W("Song"), W("/\0\0\0"), W("*.KP"), W("F\0\0\0")}},
        {"next search", [&] { client->FindNext(entries, 2760); }, {176, 1, 2760}},
        {"format", [&] { client->Format("/CF", nullptr, nullptr); }, {177, 2, 1, W("/CF\0")}},
        {"read a block", [&] { client->Read(7, buffer, 4096); }, {114, 2, 7, 4096}},
        {"write 5 bytes", [&] { client->Write(7, "hello", 5); }, {117, 4, 7, 5, W("hell"), W("o\0\0\0")}},
        {"close after reading", [&] { client->CloseRead(7); }, {115, 1, 7}},
        {"close after writing", [&] { client->CloseWrite(7); }, {118, 1, 7}},
        {"read memory", [&] { client->ReadMemory(0x1008000, 4, memory); }, {72, 2, 0x1008000, 4}},
        {"write memory, flushed by the caller",
         [&] {
             client->WriteMemory(0x840000, 2, source);
             client->Flush();
         },
         {73, 4, 0x840000, 2, 0xA, 0xB}},
        {"erase", [&] { client->EraseSector(3); }, {78, 2, 3, kFlashGuardWord}},
        {"check", [&] { client->CheckSector(3); }, {82, 1, 3}},
        {"program", [&] { client->ProgramFlash(32768, 0x840000, 256); },
         {79, 4, 32768, 0x840000, 256, kFlashGuardWord}},
        {"reboot", [&] { client->Reboot(); }, {147, 1, kRebootWord}},
        {"get name id", [&] { client->GetNameID(); }, {165, 1, 0}},
        {"set name id", [&] { client->SetNameID(0x05000000); }, {166, 2, 0, 0x05000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what earlier cases logged, so that the size check below counts this call's blocks
        // alone.
        sim->ClearLog();
        c.call();
        auto log = sim->Log();
        // ASSERT rather than EXPECT, because log[0] is read next; a failure here ends the test and
        // skips the remaining cases.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].raw);  // one block, written in one part
        EXPECT_EQ(log[0].words, c.words);
    }
}

// Each reply must have exactly its length; one byte short, or no reply at
// all, gives the operation's failure answer.
TEST_F(PipeClientTest, ReplyLengths) {
    // MakeDir and RemoveDir work on a child of this folder, and FindFirst searches it for a
    // pattern that matches nothing.
    std::filesystem::create_directories(Drive("IF/D"));
    uint32_t record[4];
    uint32_t memory[8];
    // The rows run in order and some lean on earlier ones: MakeDir leaves the folder that
    // RemoveDir removes, and OpenWrite creates the file that OpenRead opens. Both searches find
    // nothing, so the 4-byte count is the whole answer and a null entry array is enough.
    struct Case {
        uint32_t code;
        size_t length;
        // One signature for bool, status and handle results. The open calls go through std::min
        // because a handle's value is not fixed: 5 becomes 1, while 0 and -1 stay as they are and
        // still show a failure.
        std::function<int64_t()> call;
        int64_t success, failure;
    } cases[] = {
        {S::kEraseSector, 12, [&] { return client->EraseSector(1); }, 1, 0},
        {S::kCheckSector, 12, [&] { return client->CheckSector(1); }, 1, 0},
        {S::kProgramFlash, 12, [&] { return client->ProgramFlash(32768, 0x840000, 1); }, 1, 0},
        {S::kReadMemory, 8 * 4 + 16, [&] { return client->ReadMemory(0, 8, memory); }, 1, 0},
        {S::kGetNameId, 4, [&] { return client->GetNameID(); }, 0x01000000, -1},
        {S::kSetNameId, 4, [&] { return client->SetNameID(0x01000000); }, 0x01000000, -1},
        {S::kSelectVolume, 12, [&] { return client->SelectVolume("/IF"); }, 0, -1},
        {S::kVolumeInfo, 16, [&] { return client->VolumeInfo(record); }, 0, -1},
        {S::kMakeDir, 12, [&] { return client->MakeDir("/IF/D/E"); }, 0, -1},
        {S::kRemoveDir, 12, [&] { return client->RemoveDir("/IF/D/E"); }, 0, -1},
        {S::kCloseRead, 8, [&] { return client->CloseRead(99); }, 0, -1},
        {S::kCloseWrite, 8, [&] { return client->CloseWrite(99); }, 0, -1},
        {S::kFindNext, 4, [&] { return client->FindNext(nullptr, 2760); }, 0, -1},
        {S::kFindFirst, 4, [&] { return client->FindFirst(nullptr, 2760, "/IF/D/", "*.x", 0, 16); }, 0, -1},
        {S::kOpenWrite, 12, [&] { return std::min(client->OpenWrite("/IF/w.bin"), 1); }, 1, -1},
        {S::kOpenRead, 12, [&] { return std::min(client->OpenRead("/IF/w.bin"), 1); }, 1, -1},
        {S::kWrite, 16, [&] { return client->Write(99, "abc", 3); }, 0, -1},
        {S::kDeleteFile, 12, [&] { return client->DeleteFile("/IF/none"); }, S::kNotFound, -1},
        {S::kFormat, 20, [&] { return client->Format("/CF", nullptr, nullptr); }, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The programming that must succeed needs an erased sector. The second erase, after it,
        // makes sure that a 0 in the short-reply check comes from the reply and not from flash
        // that is already written.
        if (c.code == S::kProgramFlash) {
            client->EraseSector(1);
        }
        EXPECT_EQ(c.call(), c.success);
        if (c.code == S::kProgramFlash) client->EraseSector(1);
        // A format sends four progress replies before its final one (the fixture sets four steps),
        // so 4 replies pass before the fault hits the final status. The other operations are hit
        // on their first reply. The length is one byte under the full one: 11 for a 12-byte
        // status, 47 for the memory read's 16 header and 32 data bytes.
        server().Inject({c.code, S::FaultKind::Truncate, 0, c.code == S::kFormat ? 4u : 0u, c.length - 1});
        EXPECT_EQ(c.call(), c.failure) << "short reply";
        server().Inject({c.code, S::FaultKind::Drop, 0, 0, 0});
        EXPECT_EQ(c.call(), c.failure) << "no reply";
    }
}

// Follows one file through its life. An open answers a positive handle or 0 when the file was not
// opened, which differs from the -1 of a failed exchange; Write answers the bytes written, and the
// closes answer 0.
TEST_F(PipeClientTest, FileHandlesAndStatuses) {
    int32_t handle = client->OpenWrite("/IF/a.bin");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(client->Write(handle, "0123456789", 10), 10);
    EXPECT_EQ(client->CloseWrite(handle), 0);
    EXPECT_EQ(client->OpenRead("/IF/none.bin"), 0);  // not opened
    // The file was written as a.bin, so names are matched without regard to case.
    handle = client->OpenRead("/IF/A.BIN");
    ASSERT_GT(handle, 0);
    // Zeroed and larger than the 10 bytes read, so the string comparison below finds a terminator.
    char buffer[16] = {};
    EXPECT_EQ(client->Read(handle, buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "0123456789");
    // At the end of the file a read gives 0, the same answer as a failed read.
    EXPECT_EQ(client->Read(handle, buffer, sizeof buffer), 0u);
    EXPECT_EQ(client->CloseRead(handle), 0);
    EXPECT_EQ(client->DeleteFile("/IF/a.bin"), 0);
    EXPECT_NE(client->DeleteFile("/IF/a.bin"), 0);

    // VolumeInfo takes no path; it describes the volume selected here.
    EXPECT_EQ(client->SelectVolume("/CF/"), 0);
    server().SetVolumeSize("CF", 123456);
    server().SetVolumeStatus("CF", 3);
    // Takes the whole 16-byte reply: size, available space and status are in words 1 to 3, and the
    // simulator's one size setting fills the first two.
    uint32_t record[4] = {};
    EXPECT_EQ(client->VolumeInfo(record), 0);
    EXPECT_EQ(record[1], 123456u);
    EXPECT_EQ(record[2], 123456u);
    EXPECT_EQ(record[3], 3u);
}

// Replies that announce more than was asked for or than came are bounded.
TEST_F(PipeClientTest, FileReadsAreBoundedByTheRequestAndTheReply) {
    Replies next;
    // The handler captures next by reference, so each assignment below changes the answer to the
    // following requests. Every inner vector is one reply.
    sim->SetPipeHandler([&](const std::vector<uint8_t>&) { return next; });
    char buffer[4096 + 8];
    std::memset(buffer, '.', sizeof buffer);

    next = {Bytes({114, 1, 7})};  // 12 bytes
    // The header is 16 bytes, so the word with the data length never arrived and nothing can be
    // copied.
    EXPECT_EQ(client->Read(7, buffer, 4096), 0u);
    Words hundred{114, 27, 7, 100};
    hundred.resize(4 + 25, 0x41414141);
    next = {Bytes(hundred)};
    // Word 3 announces 100 bytes, which are the 25 words added after the four header words.
    EXPECT_EQ(client->Read(7, buffer, 4096), 100u);
    Words boastful{114, 0, 7, 5000};
    boastful.resize(4 + 1024 + 100, 0x42424242);
    next = {Bytes(boastful)};
    // The reply claims 5000 bytes and carries 4496, but the request's 4096 is the smallest of the
    // three and wins. Word 1 is 0 here, so the result does not depend on it.
    EXPECT_EQ(client->Read(7, buffer, 4096), 4096u);
    EXPECT_EQ(buffer[4096], '.');  // nothing past the caller's block
    next = {Bytes({114, 2, 7, 64, 0x43434343})};  // claims 64, carries 4
    EXPECT_EQ(client->Read(7, buffer, 4096), 4u);
}

TEST_F(PipeClientTest, SearchesComeInBatchesAndAreBounded) {
    // Numbers 10 to 32 all have two digits, so the order by name is also the order of creation.
    for (int i = 0; i < 23; ++i) std::filesystem::create_directories(Drive("IF/F" + std::to_string(10 + i)));
    FindEntry entries[10];
    // The array's size sets the batch: 2760 bytes hold 10 entries of 276. The 23 folders therefore
    // come as 10, 10 and 3, and a further call answers 0.
    EXPECT_EQ(client->FindFirst(entries, sizeof entries, "/IF/", "*", 16, 16), 10);
    EXPECT_STREQ(entries[0].name, "F10");
    EXPECT_EQ(client->FindNext(entries, sizeof entries), 10);
    EXPECT_EQ(client->FindNext(entries, sizeof entries), 3);
    EXPECT_STREQ(entries[2].name, "F32");
    EXPECT_EQ(client->FindNext(entries, sizeof entries), 0);
    // One request for each of the four calls: the client fetches no batch ahead.
    EXPECT_EQ(Requests().size(), 4u);

    Replies next;
    sim->SetPipeHandler([&](const std::vector<uint8_t>&) { return next; });
    // More entries than the room holds: -1, and the caller's array is untouched.
    FindEntry two[2];
    // A known fill makes any write into the array visible. It has room for 552 bytes, while three
    // entries take 828.
    std::memset(two, 'z', sizeof two);
    next = {Bytes({3}), std::vector<uint8_t>(3 * 276, 'a')};
    EXPECT_EQ(client->FindFirst(two, sizeof two, "/IF/", "*", 0, 16), -1);
    EXPECT_EQ(two[0].name[0], 'z');
    // A count reply shorter than 4 bytes, and entries shorter than announced.
    next = {{1, 0}};
    EXPECT_EQ(client->FindFirst(two, sizeof two, "/IF/", "*", 0, 16), -1);
    EXPECT_EQ(client->FindNext(two, sizeof two), -1);
    next = {Bytes({2}), std::vector<uint8_t>(276 + 100, 'a')};
    // Two entries need 552 bytes and 376 came; the one complete entry is not handed out either.
    EXPECT_EQ(client->FindNext(two, sizeof two), -1);
    // A name that fills its field is cut and terminated.
    next = {Bytes({1}), std::vector<uint8_t>(276, 'n')};
    EXPECT_EQ(client->FindNext(two, sizeof two), 1);
    // 271 characters remain because the name field has 272 bytes and its last one becomes the
    // terminator.
    EXPECT_EQ(std::strlen(two[0].name), 271u);
}

TEST_F(PipeClientTest, FormatReportsEachProgressReplyAndAnswersTheFinalStatus) {
    std::vector<std::pair<uint32_t, uint32_t>> reports;
    // Captures nothing, so it converts to the plain function pointer that Format takes; the vector
    // travels through the context pointer instead.
    auto record = [](void* context, uint32_t done, uint32_t total) {
        static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(context)->push_back({done, total});
    };
    EXPECT_EQ(client->Format("/CF", record, &reports), 0);
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // A status from the instrument is passed on unchanged, which keeps it apart from the client's
    // own -1.
    EXPECT_EQ(client->Format("/XX", record, &reports), static_cast<int32_t>(S::kNotFound));
    // Progress replies alone never make the result.
    server().Inject({S::kFormat, S::FaultKind::Drop, 0, 2, 0});
    // Two progress replies arrive and the next is lost, so no final status ever comes.
    EXPECT_EQ(client->Format("/CF", nullptr, nullptr), -1);
}

// The refusal must come before anything is sent, which the empty log proves.
TEST_F(PipeClientTest, RequestsThatDoNotFitAreRefusedUnsent) {
    const std::string longPath = "/IF/" + std::string(40000, 'p');
    std::vector<char> bigBlock(40000, 'b');
    std::vector<char> buffer(40000);
    FindEntry entries[10];
    sim->ClearLog();
    EXPECT_EQ(client->OpenRead(longPath.c_str()), -1);
    EXPECT_EQ(client->MakeDir(longPath.c_str()), -1);
    EXPECT_EQ(client->Format(longPath.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(client->FindFirst(entries, sizeof entries, longPath.c_str(), "*", 0, 16), -1);
    EXPECT_EQ(client->Write(1, bigBlock.data(), static_cast<uint32_t>(bigBlock.size())), -1);
    // This request is only a few words long; it is the 40000 bytes asked for that exceed the
    // limit.
    EXPECT_EQ(client->Read(1, buffer.data(), static_cast<uint32_t>(buffer.size())), 0u);
    // The null destination is never reached, because the size is refused first.
    EXPECT_FALSE(client->ReadMemory(0, 9000, nullptr));
    EXPECT_TRUE(sim->Log().empty());
    // The largest block that fits still goes out.
    const uint32_t largest = (CPipeClient::kRequestWords - 4) * 4;
    // Four words of the request go to code, argument count, handle and byte count, and the rest
    // can hold data. The refusal of 40000 bytes above shows that bigBlock is long enough for this
    // write.
    int32_t handle = client->OpenWrite("/IF/big.bin");
    EXPECT_EQ(client->Write(handle, bigBlock.data(), largest), static_cast<int32_t>(largest));
}

}  // namespace
