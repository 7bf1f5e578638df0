/*
 * Runs the instrument's file operations against a simulated flash server whose drives are real
 * folders, and checks three things at once: the files left on either side, the requests sent and
 * the progress shown. The fixture hands its pipe client to the instrument and records each host
 * progress line through an observer. Faults injected into the server make chosen replies fail, get
 * lost or arrive short. Request log, progress lines and start and stop counts build up during a
 * test, so tests clear them before a step whose exact output they compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/services/ProgressIndicator.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ScriptObject.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/instrument/SimPipeFixture.h"

namespace {

using S = SimFlashServer;
using Strings = std::vector<std::string>;

// The i / 4096 term makes the blocks differ, so a repeated or swapped block shows up: byte 0 is
// 'a', while byte 4096 is 'a' + 2 + 1 = 'd'.
std::string Content(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23 + i / 4096);
    return s;
}

class InstrumentFilesTest : public SimPipeFixture {
protected:
    // The base fixture must run first, since it makes the client that is moved into the instrument
    // here. The observer captures this fixture.
    void SetUp() override {
        SimPipeFixture::SetUp();
        instrument.SetPipeClient(std::move(client));
        ProgressIndicator::SetObserver([this](const std::string& line) { progress.push_back(line); });
        ProgressIndicator::ResetCounts();
    }
    // Undoes SetUp in reverse: the observer must go because it points at this fixture, and the
    // instrument gives up its client before the base fixture is torn down.
    void TearDown() override {
        ProgressIndicator::SetObserver(nullptr);
        instrument.SetPipeClient(nullptr);
        SimPipeFixture::TearDown();
    }
    // Places a file straight on the simulated drive, without the instrument, creating the folders
    // above it first.
    void Put(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(Drive(relative)).parent_path());
        drives.Write("sim/" + relative, bytes);
    }
    Strings Names(const SearchList& list) const {
        Strings names;
        for (uint32_t i = 0; i < list.Count(); ++i) names.push_back(list.At(i)->name);
        return names;
    }
    // Collects the byte count, word 3, of each write request in the log, which shows how an upload
    // was cut into blocks.
    std::vector<uint32_t> WriteSizes() const {
        std::vector<uint32_t> sizes;
        for (const auto& words : Requests())
            if (words[0] == S::kWrite) sizes.push_back(words[3]);
        return sizes;
    }
    // Also true when nothing was started at all, so tests where that matters check Starts() too.
    bool Balanced() const { return ProgressIndicator::Starts() == ProgressIndicator::Stops(); }

    CInstrument instrument;
    ScratchDir pc;
    Strings progress;
};

TEST_F(InstrumentFilesTest, CopiesBothWays) {
    // An empty file, one byte less than a block, exactly one block, and two blocks with a rest of
    // 1808 bytes.
    for (size_t size : {size_t{0}, size_t{4095}, size_t{4096}, size_t{10000}}) {
        SCOPED_TRACE(size);
        const std::string bytes = Content(size);
        const std::string local = pc.Write("up.bin", bytes);
        sim->ClearLog();
        progress.clear();
        ASSERT_TRUE(instrument.CopyFileToKivo(local.c_str(), "/IF/Copy.bin", nullptr));
        EXPECT_EQ(drives.Read("sim/IF/Copy.bin"), bytes);
        std::vector<uint32_t> blocks;
        // Works out the expected cut: 10000 gives 4096, 4096 and 1808, and an empty file gives no
        // write at all.
        for (size_t left = size; left; left -= std::min<size_t>(left, 4096)) blocks.push_back(std::min<size_t>(left, 4096));
        EXPECT_EQ(WriteSizes(), blocks);
        EXPECT_EQ(progress.front(), "progress " + local + " 0/" + std::to_string(size));

        progress.clear();
        // The file was uploaded as Copy.bin, so this also shows that the simulated drive ignores
        // case. The size of -1 forces the search for the real one.
        ASSERT_TRUE(instrument.CopyFileToPC("/IF/copy.bin", pc.Path("down.bin").c_str(), -1, nullptr));
        EXPECT_EQ(pc.Read("down.bin"), bytes);
        // The size search runs with the host display first, then the copy shows the size found.
        EXPECT_EQ(progress.at(1), "progress /IF/copy.bin 0/" + std::to_string(size));
        EXPECT_EQ(progress.back(), "progress /IF/copy.bin " + std::to_string(size) + "/" + std::to_string(size));
        EXPECT_TRUE(Balanced());
    }
    // Left over from the last round, 10000 bytes: the size search's own line, then the copy's
    // start and one line per block.
    EXPECT_EQ(progress, (Strings{"progress /IF/ 0/0", "progress /IF/copy.bin 0/10000",
                                 "progress /IF/copy.bin 4096/10000", "progress /IF/copy.bin 8192/10000",
                                 "progress /IF/copy.bin 10000/10000"}));
    EXPECT_EQ(server().OpenFiles(), 0u);
}

TEST_F(InstrumentFilesTest, FailedCopiesAnswerFalseAndCloseWhatTheyOpened) {
    Put("IF/Song.kpf", Content(10000));
    const std::string local = pc.Write("keep.bin", "precious");
    const std::string upload = pc.Write("upload.bin", Content(10000));
    // A fault's third value is the number of such requests let through first: with 1, the first
    // block arrives and the second is hit.
    struct Case {
        const char* name;
        S::Fault fault;
        bool toPC;
    } cases[] = {
        {"read reply lost mid-file", {S::kRead, S::FaultKind::Drop, 1}, true},
        {"read reply short", {S::kRead, S::FaultKind::Truncate, 0, 0, 12}, true},
        {"short write", {S::kWrite, S::FaultKind::Fail, 1}, false},
        {"write reply lost", {S::kWrite, S::FaultKind::Drop}, false},
        {"close reply lost", {S::kCloseWrite, S::FaultKind::Drop}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts start afresh so that each case has to balance on its own.
        ProgressIndicator::ResetCounts();
        server().Inject(c.fault);
        EXPECT_FALSE(c.toPC ? instrument.CopyFileToPC("/IF/Song.kpf", pc.Path("out.bin").c_str(), 10000, nullptr)
                            : instrument.CopyFileToKivo(upload.c_str(), "/IF/up.bin", nullptr));
        EXPECT_TRUE(Balanced());
    }
    // A missing instrument file leaves the PC file as it was; a PC file that
    // cannot be made closes the instrument file again.
    EXPECT_FALSE(instrument.CopyFileToPC("/IF/none.kpf", local.c_str(), -1, nullptr));
    EXPECT_EQ(pc.Read("keep.bin"), "precious");
    // A copy that fails midway leaves the PC file as it was too, and nothing beside it.
    server().Inject({S::kRead, S::FaultKind::Drop, 1});
    EXPECT_FALSE(instrument.CopyFileToPC("/IF/Song.kpf", local.c_str(), 10000, nullptr));
    EXPECT_EQ(pc.Read("keep.bin"), "precious");
    // Counts everything in the scratch folder, so a partly written file left under another name
    // would show too.
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(local).parent_path())) {
        (void)entry;
        ++names;
    }
    EXPECT_EQ(names, 2u);  // keep.bin and upload.bin: the failed copies made no out.bin
    // The instrument file opens but the PC folder doesn't exist; the open file count of 0 below
    // proves the handle was given back.
    EXPECT_FALSE(instrument.CopyFileToPC("/IF/Song.kpf", pc.Path("no/such/dir.bin").c_str(), -1, nullptr));
    EXPECT_EQ(server().OpenFiles(), 0u);
    sim->ClearLog();
    EXPECT_FALSE(instrument.CopyFileToKivo(pc.Path("absent.bin").c_str(), "/IF/x.bin", nullptr));
    // The missing PC file is noticed before any request goes out.
    EXPECT_TRUE(Requests().empty());
    // Here the PC file exists and the instrument refuses the open instead.
    EXPECT_FALSE(instrument.CopyFileToKivo(local.c_str(), "/XX/x.bin", nullptr));
    EXPECT_TRUE(Balanced());
}

TEST_F(InstrumentFilesTest, SearchesFillTheListInReplyOrder) {
    // The folders are F10 to F32. As 23 exceeds two batches of 10, the search needs FindNext more
    // than once.
    for (int i = 0; i < 23; ++i) std::filesystem::create_directories(Drive("CF/F" + std::to_string(10 + i)));
    Put("CF/a.kpf", "1234");
    SearchList list;
    EXPECT_EQ(instrument.FindFolder(list, "/CF/", "*", nullptr), 23);
    EXPECT_EQ(list.Count(), 23u);
    EXPECT_EQ(list.At(22)->name, "F32");
    // Appends to the list that already holds 23 folders, so the match lands at index 23, while the
    // return value counts only this search. The pattern matches despite its case.
    EXPECT_EQ(instrument.FindFiles(list, "/CF/", "*.KPF", nullptr, "pre/"), 1);
    EXPECT_EQ(list.At(23)->name, "pre/a.kpf");
    EXPECT_EQ(list.At(23)->size, 4u);
    // A reply lost part-way: -1, and what came before stays in the list.
    server().Inject({S::kFindNext, S::FaultKind::Drop, 1});
    SearchList partial;
    EXPECT_EQ(instrument.FindFolder(partial, "/CF/", "*", nullptr), -1);
    // Ten entries from FindFirst and ten from the first FindNext; the second FindNext is the one
    // lost.
    EXPECT_EQ(partial.Count(), 20u);
    EXPECT_TRUE(Balanced());
    ClearSearchResults(partial);
    EXPECT_EQ(partial.Count(), 0u);
}

TEST_F(InstrumentFilesTest, RecursiveSearchNamesEntriesBelowTheFolderAndSkipsDotEntries) {
    Put("IF/Top/a.kpf", "a");
    Put("IF/Top/b.txt", "b");
    Put("IF/Top/Sub/c.kpf", "cc");
    Put("IF/Top/Sub/Deeper/d.kpf", "ddd");
    Put("IF/Top/Zed/e.KPF", "e");
    // The script offers start and stop methods, and its recorded calls stand in for the host
    // display's lines.
    auto* script = new PepScriptObject({"OnKivoProgressStart", "OnKivoProgressStop"});
    script->AddHostRef();
    auto* target = new ROCParam(script->Target(), script);
    SearchList list;
    EXPECT_EQ(instrument.FindFilesRecursive(list, "/IF/Top/", "*.kpf", target, nullptr), 4u);
    // A folder's own files come before those of its subfolders, and b.txt is filtered out by the
    // pattern.
    EXPECT_EQ(Names(list), (Strings{"a.kpf", "Sub/c.kpf", "Sub/Deeper/d.kpf", "Zed/e.KPF"}));
    EXPECT_EQ(list.At(2)->size, 3u);
    unsigned starts = 0, stops = 0;
    for (const std::string& call : script->Calls()) {
        // Start calls carry arguments, so only their beginning is compared; each comparison adds 0
        // or 1.
        starts += call.rfind("OnKivoProgressStart", 0) == 0;
        stops += call == "OnKivoProgressStop()";
    }
    // The four folders are Top, Sub, Deeper and Zed.
    EXPECT_EQ(starts, 4u * 3);  // each folder: its own pair and one per search inside it
    EXPECT_EQ(stops, starts);
    EXPECT_EQ(script->Calls().front(), "OnKivoProgressStart(\"/IF/Top/\", 0)");
    // With a target given, nothing goes to the host display.
    EXPECT_TRUE(progress.empty());
    // The target was built on the script, so it is deleted before the script's host reference is
    // dropped.
    deleteROCParam(target);
    script->DropHostRef();
}

TEST_F(InstrumentFilesTest, VolumesFoldersDeletionAndFormat) {
    Put("CF/big.bin", Content(3000));
    // Larger than a signed 32-bit value can hold, to check that the word is widened unsigned.
    server().SetVolumeSize("CF", 0xF0000000u);
    EXPECT_EQ(instrument.VolumeSize("/CF/", nullptr), 0xF0000000ll);  // above 2 GiB stays positive
    EXPECT_EQ(instrument.VolumeAvailableSize("/CF/", nullptr), 0xF0000000ll - 3000);
    EXPECT_EQ(instrument.VolumeStatus("/CF/", nullptr), 0);
    // A volume that can't be selected gives -1, unlike the 0 returned without a client.
    EXPECT_EQ(instrument.VolumeSize("/QQ/", nullptr), -1);
    EXPECT_TRUE(instrument.CreateDir("/CF/New", nullptr));
    // Repeating a create or a delete must fail, which shows that the first one took effect.
    EXPECT_FALSE(instrument.CreateDir("/CF/New", nullptr));
    EXPECT_TRUE(instrument.DeleteDir("/CF/New", nullptr));
    EXPECT_TRUE(instrument.DeleteDeviceFile("/CF/big.bin", nullptr));
    EXPECT_FALSE(instrument.DeleteDeviceFile("/CF/big.bin", nullptr));
    EXPECT_TRUE(Balanced());

    Put("CF/x.bin", "x");
    progress.clear();
    server().SetFormatSteps(20);
    EXPECT_TRUE(instrument.FormatVolume("/CF", nullptr));
    EXPECT_EQ(progress.front(), "progress /CF 0/100");
    // Index 0 is the start line, so index 5 is the fifth of 20 steps: 5 * 100 / 20 = 25.
    EXPECT_EQ(progress[5], "progress /CF 25/100");  // (5, 20)
    EXPECT_EQ(progress.back(), "progress /CF 100/100");
    EXPECT_FALSE(std::filesystem::exists(Drive("CF/x.bin")));

    // Reports of any size stay percentages; a total of 0 changes nothing.
    sim->SetPipeHandler([](const std::vector<uint8_t>&) {
        // The last two words of the first two replies are done and total: the first shows 99, the
        // second has a total of 0 and shows nothing. The third reply ends the format.
        std::vector<std::vector<uint32_t>> words{{177, 3, 14, 0xFFFFFFF0u, 0xFFFFFFFFu}, {177, 3, 14, 9, 0}, {177, 3, 0, 0, 0}};
        std::vector<std::vector<uint8_t>> replies;
        for (const auto& w : words) {
            replies.emplace_back(w.size() * 4);
            std::memcpy(replies.back().data(), w.data(), w.size() * 4);
        }
        return replies;
    });
    progress.clear();
    EXPECT_TRUE(instrument.FormatVolume("/CF", nullptr));
    EXPECT_EQ(progress, (Strings{"progress /CF 0/100", "progress /CF 99/100"}));
}

TEST_F(InstrumentFilesTest, WithoutAClientEveryOperationAnswersAtOnce) {
    instrument.SetPipeClient(nullptr);
    SearchList list;
    const std::string local = pc.Write("f.bin", "data");
    EXPECT_EQ(instrument.FindFolder(list, "/IF/", "*", nullptr), -1);
    EXPECT_EQ(instrument.FindFiles(list, "/IF/", "*", nullptr, nullptr), -1);
    EXPECT_FALSE(instrument.CopyFileToPC("/IF/a", pc.Path("a").c_str(), -1, nullptr));
    EXPECT_FALSE(instrument.CopyFileToKivo(local.c_str(), "/IF/a", nullptr));
    // The volume queries answer 0 here, not the -1 of a failed request.
    EXPECT_EQ(instrument.VolumeSize("/IF/", nullptr), 0);
    EXPECT_EQ(instrument.VolumeAvailableSize("/IF/", nullptr), 0);
    EXPECT_EQ(instrument.VolumeStatus("/IF/", nullptr), 0);
    EXPECT_FALSE(instrument.CreateDir("/IF/a", nullptr));
    EXPECT_FALSE(instrument.DeleteDir("/IF/a", nullptr));
    EXPECT_FALSE(instrument.DeleteDeviceFile("/IF/a", nullptr));
    EXPECT_FALSE(instrument.FormatVolume("/IF", nullptr));
    EXPECT_EQ(ProgressIndicator::Starts(), 0u);
    // Only the recursive search still shows its own progress around the two failing searches.
    EXPECT_EQ(instrument.FindFilesRecursive(list, "/IF/", "*", nullptr, nullptr), 0u);
    EXPECT_EQ(ProgressIndicator::Starts(), 1u);
    EXPECT_TRUE(Balanced());
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
