/*
 * Drives a SimFlashServer through its single entry point, Handle, and checks both the words it
 * answers and the files it leaves on disk. Requests are built as words, packed into bytes by
 * Block, and the replies are unpacked again by WordsOf, so a test can compare whole replies as
 * word lists. The fixture gives a test its own server on its own temporary directory, which the
 * test may also fill or inspect directly. Inside a test the requests build on each other: erase
 * comes before program, open before read, a first search before its continuation.
 */
#include "platform/kivodrv/SimFlashServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/kivodrv/KivoFirmware.h"

namespace {

using Words = std::vector<uint32_t>;
using S = SimFlashServer;

// Puts two header words before the arguments: the code and the number of argument words. Block(99,
// {}) thus gives 8 bytes, 99 and 0. The bytes keep the host's order, which the server must share.
std::vector<uint8_t> Block(uint32_t code, const Words& args) {
    Words words{code, static_cast<uint32_t>(args.size())};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The division drops bytes that do not fill a word, so a reply of 7 bytes comes back as one word.
// A test that cares about exact byte lengths has to call Handle itself.
Words WordsOf(const S::Reply& reply) {
    Words words(reply.size() / 4);
    std::memcpy(words.data(), reply.data(), words.size() * 4);
    return words;
}

// A string as the pipe carries it: its bytes, a zero, zero padding to a word.
Words Text(const std::string& text) {
    // The added word guarantees room for the zero: "/CF" fits one word, while the four letters of
    // "/CF/" need two.
    Words words(text.size() / 4 + 1, 0);
    std::memcpy(words.data(), text.data(), text.size());
    return words;
}

// Appends the path length in words, not bytes, and then the path. An empty head gives the form
// that requests with just a path use.
Words WithPath(Words head, const std::string& path) {
    Words text = Text(path);
    head.push_back(static_cast<uint32_t>(text.size()));
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

// Gives each test a fresh directory and server, plus helpers that send a request and pick the
// reply apart.
class SimFlashServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the directory name, so tests running side by side do not
        // share files. Leftovers of an aborted run are removed before the server sees the
        // directory.
        root = std::filesystem::temp_directory_path() /
               ("flash-server-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        server = std::make_unique<S>(root);
    }
    void TearDown() override {
        // The server goes first, so nothing it owns can still be using the directory when that is
        // deleted.
        server.reset();
        std::filesystem::remove_all(root);
    }
    std::vector<Words> Ask(uint32_t code, const Words& args) {
        std::vector<Words> out;
        for (const auto& reply : server->Handle(Block(code, args))) out.push_back(WordsOf(reply));
        return out;
    }
    // For requests answered by one reply of three words, with the status in the last. EXPECT is
    // used since ASSERT cannot leave a function that returns a value; a reply of another shape
    // gives 0xDEAD instead of reading past its end.
    uint32_t StatusOf(uint32_t code, const Words& args) {
        auto replies = Ask(code, args);
        EXPECT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies.empty() ? 0 : replies[0].size(), 3u);
        return replies.empty() || replies[0].size() < 3 ? 0xDEAD : replies[0][2];
    }
    void MakeFile(const std::string& relative, size_t bytes) {
        std::filesystem::create_directories((root / relative).parent_path());
        // The stream is a temporary, so the file is written out and closed by the end of this
        // statement.
        std::ofstream(root / relative, std::ios::binary) << std::string(bytes, 'x');
    }
    // An entry takes 69 words (276 bytes) and starts with its name, ended by a zero. Entry 2
    // therefore begins at word 138. The count comes from the separate first reply.
    std::vector<std::string> Names(const Words& count, const Words& entries) {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < count[0]; ++i)
            names.emplace_back(reinterpret_cast<const char*>(&entries[i * 69]));
        return names;
    }

    std::filesystem::path root;
    std::unique_ptr<S> server;
};

TEST_F(SimFlashServerTest, FlashIsErasedCheckedProgrammedFromMemoryAndReadBack) {
    using namespace KivoFirmware;
    // Flash offsets count words, so sector 2 begins at twice kSectorWords.
    const uint32_t sector = 2, offset = sector * kSectorWords;
    // Before an erase the sector holds the old system: check and program refuse.
    EXPECT_NE(StatusOf(S::kCheckSector, {sector}), S::kOk);
    // The arguments are address, word count and data; a memory write gets no reply. Addresses
    // count words too, which is why the 9 is found at the buffer address plus 2.
    EXPECT_TRUE(Ask(S::kWriteMemory, {kProgramBufferAddress, 3, 7, 8, 9}).empty());
    EXPECT_EQ(server->MemoryWord(kProgramBufferAddress + 2), 9u);
    EXPECT_NE(StatusOf(S::kProgramFlash, {offset, kProgramBufferAddress, 3, kFlashGuardWord}), S::kOk);

    EXPECT_NE(StatusOf(S::kEraseSector, {sector, kFlashGuardWord + 1}), S::kOk);  // wrong guard
    EXPECT_NE(StatusOf(S::kEraseSector, {0, kFlashGuardWord}), S::kOk);           // boot sector
    EXPECT_EQ(StatusOf(S::kEraseSector, {sector, kFlashGuardWord}), S::kOk);
    EXPECT_EQ(StatusOf(S::kCheckSector, {sector}), S::kOk);
    // Refused for its zero guard word. The next request succeeds without another erase, so the
    // refused one must have left the sector blank.
    EXPECT_NE(StatusOf(S::kProgramFlash, {offset, kProgramBufferAddress, 3, 0}), S::kOk);
    EXPECT_EQ(StatusOf(S::kProgramFlash, {offset, kProgramBufferAddress, 3, kFlashGuardWord}), S::kOk);
    // Programming the same words again needs another erase.
    EXPECT_NE(StatusOf(S::kProgramFlash, {offset, kProgramBufferAddress, 3, kFlashGuardWord}), S::kOk);

    auto read = Ask(S::kReadMemory, {kFlashReadBase + offset, 4});
    ASSERT_EQ(read.size(), 1u);
    // The count 6 covers address, length and four data words. The fourth was erased but not
    // programmed, hence all ones.
    EXPECT_EQ(read[0], (Words{S::kReadMemory, 6, kFlashReadBase + offset, 4, 7, 8, 9, 0xFFFFFFFF}));
}

TEST_F(SimFlashServerTest, NameIdRebootAndMalformedBlocks) {
    // Both name requests answer with the bare value, without code or count word.
    EXPECT_EQ(Ask(S::kSetNameId, {0, 0x2A000000}), (std::vector<Words>{{0x2A000000}}));
    EXPECT_EQ(Ask(S::kGetNameId, {0}), (std::vector<Words>{{0x2A000000}}));
    // A wrong reboot word is dropped as silently as the right one is accepted; just the counter
    // tells them apart.
    EXPECT_TRUE(Ask(S::kReboot, {KivoFirmware::kRebootWord + 1}).empty());
    EXPECT_EQ(server->Reboots(), 0u);
    EXPECT_TRUE(Ask(S::kReboot, {KivoFirmware::kRebootWord}).empty());
    EXPECT_EQ(server->Reboots(), 1u);
    // A count word that does not cover the block, a ragged block, an unknown code.
    EXPECT_TRUE(server->Handle({165, 0, 0, 0, 2, 0, 0, 0}).empty());
    EXPECT_TRUE(server->Handle({165, 0, 0}).empty());
    EXPECT_TRUE(Ask(99, {}).empty());
}

TEST_F(SimFlashServerTest, FilesAreWrittenAndReadInBlocksIgnoringNameCase) {
    auto open = Ask(S::kOpenWrite, WithPath({}, "/IF/Song.kpf"));
    ASSERT_EQ(open.size(), 1u);
    // The handle is the third word of an open reply, and zero there means the open was refused.
    uint32_t handle = open[0][2];
    ASSERT_NE(handle, 0u);
    Words data = Text("abcdefghij");  // 10 bytes and padding
    // The byte length travels beside the padded data: 3 words arrive, but 10 bytes are to be
    // stored, as the file size below confirms.
    Words write{handle, 10};
    write.insert(write.end(), data.begin(), data.end());
    EXPECT_EQ(Ask(S::kWrite, write), (std::vector<Words>{{S::kWrite, 2, handle, 10}}));
    EXPECT_EQ(Ask(S::kCloseWrite, {handle}), (std::vector<Words>{{S::kCloseWrite, 0}}));
    EXPECT_EQ(std::filesystem::file_size(root / "IF/Song.kpf"), 10u);

    handle = Ask(S::kOpenRead, WithPath({}, "/if/SONG.KPF"))[0][2];
    ASSERT_NE(handle, 0u);
    // The reply has five words: code, count, handle, bytes read, and one word holding the 4 bytes.
    auto first = Ask(S::kRead, {handle, 4});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].size(), 5u);
    EXPECT_EQ(first[0][3], 4u);
    // Asking for more than is left gives the remaining 10 - 4 = 6 bytes, from where the last read
    // stopped. A further read reports 0 bytes and carries no data.
    auto rest = Ask(S::kRead, {handle, 4096});
    EXPECT_EQ(rest[0][3], 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rest[0][4]), 6), "efghij");
    EXPECT_EQ(Ask(S::kRead, {handle, 4096})[0], (Words{S::kRead, 2, handle, 0}));
    EXPECT_EQ(Ask(S::kCloseRead, {handle})[0], (Words{S::kCloseRead, 0}));
    // A close reply has its result in the second word, where zero is success.
    EXPECT_NE(Ask(S::kCloseRead, {handle})[0][1], 0u);  // already closed

    // In turn: a file that does not exist, an unknown drive, a path climbing out of the drive, and
    // a folder in place of a file.
    for (const char* refused : {"/IF/missing.bin", "/XX/file", "/IF/../../etc/passwd", "/IF"})
        EXPECT_EQ(Ask(S::kOpenRead, WithPath({}, refused))[0][2], 0u) << refused;
    // A path without its terminating zero inside its words is refused.
    EXPECT_EQ(Ask(S::kOpenRead, {1, 0x41414141})[0][2], 0u);
    // Refused opens must not leave a handle behind either.
    EXPECT_EQ(server->OpenFiles(), 0u);
}

TEST_F(SimFlashServerTest, FolderSearchesComeInBatchesOfTheRoomGiven) {
    for (int i = 0; i < 23; ++i) std::filesystem::create_directories(root / "CF" / ("D" + std::to_string(100 + i)));
    MakeFile("CF/plain.txt", 3);
    auto find = [&](uint32_t value, const std::string& pattern) {
        Words path = Text("/CF/"), pat = Text(pattern);
        // The pattern's length comes before the path's, although the path's words come before the
        // pattern's. The first argument is the room for entries in bytes: 2760 / 276 = 10 entries
        // a batch.
        Words args{2760, static_cast<uint32_t>(pat.size()), static_cast<uint32_t>(path.size()), value, 16};
        args.insert(args.end(), path.begin(), path.end());
        args.insert(args.end(), pat.begin(), pat.end());
        return Ask(S::kFindFirst, args);
    };
    // A value of 16 finds folders, so plain.txt is not counted; the search further down passes 0
    // and gets the file alone.
    auto first = find(16, "*");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], Words{10});
    EXPECT_EQ(first[1].size(), 10u * 69);
    EXPECT_EQ(Names(first[0], first[1]).front(), "D100");
    // Continues the search begun by find, with no path or pattern sent again. The 23 folders
    // arrive as 10, 10 and 3, after which a lone zero count comes without an entries block.
    EXPECT_EQ(Ask(S::kFindNext, {2760})[0], Words{10});
    auto third = Ask(S::kFindNext, {2760});
    EXPECT_EQ(third[0], Words{3});
    EXPECT_EQ(Names(third[0], third[1]).back(), "D122");
    EXPECT_EQ(Ask(S::kFindNext, {2760}), (std::vector<Words>{{0}}));

    // The pattern ignores case like paths do.
    auto files = find(0, "*.TXT");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Names(files[0], files[1]), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(files[1][68], 3u);  // the size field
}

TEST_F(SimFlashServerTest, SubFoldersAlsoReportTheirDotEntries) {
    std::filesystem::create_directories(root / "IF/A/B");
    auto search = [&](const std::string& folder) {
        Words path = Text(folder), pat = Text("*");
        Words args{2760, 1, static_cast<uint32_t>(path.size()), 16, 16};
        args.insert(args.end(), path.begin(), path.end());
        args.insert(args.end(), pat.begin(), pat.end());
        auto replies = Ask(S::kFindFirst, args);
        // A search without an entries block gives an empty list here, so a failed search shows up
        // as a mismatch rather than a crash.
        return replies.size() == 2 ? Names(replies[0], replies[1]) : std::vector<std::string>{};
    };
    // The top folder of a drive has no dot entries; the folder A below it does, until they are
    // switched off.
    EXPECT_EQ(search("/IF/"), std::vector<std::string>{"A"});
    EXPECT_EQ(search("/IF/a/"), (std::vector<std::string>{".", "..", "B"}));
    server->SetDotEntries(false);
    EXPECT_EQ(search("/IF/A/"), std::vector<std::string>{"B"});
}

TEST_F(SimFlashServerTest, FoldersFilesAndVolumes) {
    // The rows run in order and depend on each other: the second fails because the first made the
    // folder, and the last leaves CF selected for the checks below. Folder removal accepts another
    // letter case and a closing slash.
    struct Case {
        uint32_t code;
        const char* path;
        bool done;
    } cases[] = {
        {S::kMakeDir, "/IF/New", true},        {S::kMakeDir, "/IF/New", false},
        {S::kMakeDir, "/IF/No/Deeper", false}, {S::kDeleteFile, "/IF/New", false},
        {S::kRemoveDir, "/IF/new/", true},     {S::kRemoveDir, "/IF/New", false},
        {S::kDeleteFile, "/CF/x.bin", true},   {S::kDeleteFile, "/CF/x.bin", false},
        {S::kSelectVolume, "/ZZ/", false},     {S::kSelectVolume, "/CF/any/path", true},
    };
    MakeFile("CF/x.bin", 1000);
    for (const Case& c : cases)
        EXPECT_EQ(StatusOf(c.code, WithPath({}, c.path)) == S::kOk, c.done) << c.code << " " << c.path;
    EXPECT_EQ(server->SelectedVolume(), "CF");
    EXPECT_EQ(StatusOf(S::kSelectVolume, {1, 0}), S::kOk);  // the empty path keeps the volume
    EXPECT_EQ(server->SelectedVolume(), "CF");

    MakeFile("CF/sub/y.bin", 1000);
    server->SetVolumeSize("CF", 5000);
    // Only y.bin still takes room, as x.bin was deleted above: 5000 - 1000 = 4000 free. Files in
    // subfolders count too.
    EXPECT_EQ(Ask(S::kVolumeInfo, {}), (std::vector<Words>{{S::kVolumeInfo, 5000, 4000, 0}}));
    MakeFile("IF/Sub/z.bin", 1);
    EXPECT_EQ(StatusOf(S::kRemoveDir, WithPath({}, "/IF/Sub")), S::kNotEmpty);
}

TEST_F(SimFlashServerTest, FormatSendsProgressRepliesThenEmptiesTheDrive) {
    MakeFile("CF/a/b.bin", 10);
    // Three steps give four replies: one for each step with 14 in the third word, then a closing
    // one with 0 there.
    server->SetFormatSteps(3);
    EXPECT_EQ(Ask(S::kFormat, WithPath({}, "/CF")),
              (std::vector<Words>{{S::kFormat, 3, 14, 1, 3},
                                  {S::kFormat, 3, 14, 2, 3},
                                  {S::kFormat, 3, 14, 3, 3},
                                  {S::kFormat, 3, 0, 3, 3}}));
    EXPECT_TRUE(std::filesystem::is_empty(root / "CF"));
    // An unknown drive gets a single reply and no progress.
    EXPECT_EQ(Ask(S::kFormat, WithPath({}, "/QQ")).size(), 1u);
}

TEST_F(SimFlashServerTest, FaultsHitTheChosenRequestAndReply) {
    server->SetFormatSteps(2);
    // The numbers are the matching requests to let pass, the index of the reply to hit, and the
    // bytes to keep. So the second format has its middle reply cut to 7 bytes.
    server->Inject({S::kFormat, S::FaultKind::Truncate, 1, 1, 7});
    server->Inject({S::kGetNameId, S::FaultKind::Drop, 0, 0, 0});
    server->Inject({S::kSelectVolume, S::FaultKind::Fail, 0, 0, 0});

    EXPECT_TRUE(Ask(S::kGetNameId, {0}).empty());
    EXPECT_EQ(Ask(S::kGetNameId, {0}).size(), 1u);  // a fault hits once
    EXPECT_EQ(StatusOf(S::kSelectVolume, WithPath({}, "/CF")), S::kRefused);
    EXPECT_EQ(server->SelectedVolume(), "IF");  // a failed request changes nothing

    // Handle is called directly because Ask would round the cut reply down to whole words. Two
    // steps make three replies of 5 words, or 20 bytes, when left alone.
    auto untouched = server->Handle(Block(S::kFormat, WithPath({}, "/CF")));  // skipped
    ASSERT_EQ(untouched.size(), 3u);
    auto cut = server->Handle(Block(S::kFormat, WithPath({}, "/CF")));
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].size(), 20u);
    EXPECT_EQ(cut[1].size(), 7u);
    EXPECT_EQ(cut[2].size(), 20u);
}

}  // namespace
