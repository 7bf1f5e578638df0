/*
 * Tests how numbered parameter slots and whole samples are kept in a pad's data. The first tests
 * work on a bare byte block, checking its exact 32-bit words as slots are written, replaced, found
 * and removed. The fixture tests make the same kind of changes through the editor's script calls,
 * with one pad carrying data from the storing call to the reading one. A program has to be created
 * before its parameters can be stored, and samples read back stay in the temporary cache until
 * teardown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/akai/genericSample.h"
#include "platform/base/pads/DataPads.h"
#include "platform/riff/OutsideTool.h"
#include "sampler/samples/CSample.h"
#include "sampler/exchange/PadDataSlots.h"
#include "sampler/SamplerTestCalls.h"
#include "sampler/samples/TempSampleCache.h"

using namespace sampler_test;

namespace {

// Copying with memcpy avoids reading the bytes through a misaligned pointer; a tail shorter than
// four bytes is dropped. The words come out in the machine's own byte order.
std::vector<uint32_t> Words(const std::vector<uint8_t>& b) {
    std::vector<uint32_t> w(b.size() / 4);
    std::memcpy(w.data(), b.data(), w.size() * 4);
    return w;
}

TEST(PadDataSlots, SlotsWrittenRewrittenMovedAndRemovedWordByWord) {
    // A slot has three header words and one word per entry, rounded up to a multiple of 8 bytes:
    // two entries take 12 + 8 = 20, so 24.
    for (auto [n, size] : std::vector<std::pair<size_t, uint32_t>>{{0, 16}, {1, 16}, {2, 24}, {3, 24}, {4, 32}})
        EXPECT_EQ(PadDataSlotSize(n), size) << n;

    std::vector<uint8_t> block;
    WritePadDataSlot(block, 7, {});
    EXPECT_EQ(Words(block), (std::vector<uint32_t>{16, 7, 0, 0}));
    // Each entry packs its number in the low half and its value in the high half, so -1 is stored
    // as 0xFFFF without disturbing number 5.
    WritePadDataSlot(block, 7, {{2, 5}, {5, -1}, {19, 300}});
    EXPECT_EQ(Words(block), (std::vector<uint32_t>{24, 7, 0, 2 | 5u << 16, 5 | 0xFFFFu << 16, 19 | 300u << 16}));
    WritePadDataSlot(block, 9, {{3, 1}});
    WritePadDataSlot(block, 7, {{2, 6}, {5, 7}, {19, 8}});  // same size: in place
    EXPECT_EQ(Words(block)[3], 2 | 6u << 16);
    EXPECT_EQ(FindPadDataSlot(block, 9), 24);
    WritePadDataSlot(block, 7, {{2, 1}});  // another size: moves to the end
    // Slot 9 slid down from offset 24 to 0 when the 24-byte slot 7 was taken out, and the new
    // 16-byte slot 7 follows it.
    EXPECT_EQ(Words(block), (std::vector<uint32_t>{16, 9, 0, 3 | 1u << 16, 16, 7, 0, 2 | 1u << 16}));

    std::vector<PadDataEntry> entries;
    ASSERT_TRUE(ReadPadDataSlot(block, 7, &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].number, 2);
    EXPECT_EQ(entries[0].value, 1);
    EXPECT_TRUE(RemovePadDataSlot(block, 9));
    EXPECT_EQ(Words(block), (std::vector<uint32_t>{16, 7, 0, 2 | 1u << 16}));
    EXPECT_FALSE(RemovePadDataSlot(block, 9));
    EXPECT_TRUE(RemovePadDataSlot(block, 7));
    EXPECT_TRUE(block.empty());

    // A kind other than 0 is not read.
    std::vector<uint8_t> other(16, 0);
    // The header words are size 16, slot number 3 and kind 1, written through their low bytes,
    // which assumes little-endian order.
    other[0] = 16, other[4] = 3, other[8] = 1;
    EXPECT_FALSE(ReadPadDataSlot(other, 3, &entries));
}

TEST(PadDataSlots, TheWalkEndsAtASlotTooShortOrReachingPastTheBlock) {
    // Sizes 0, 4 and 8 cannot hold the 12-byte header, and a size of 0 would never advance the
    // walk; 40 from offset 16 would reach 56 in a 32-byte block.
    for (uint32_t badSize : {0u, 4u, 8u, 40u}) {
        std::vector<uint8_t> block(32, 0);
        block[0] = 16, block[4] = 1;
        std::memcpy(&block[16], &badSize, 4);
        block[20] = 2;
        EXPECT_EQ(FindPadDataSlot(block, 1), 0) << badSize;
        EXPECT_EQ(FindPadDataSlot(block, 2), -1) << badSize;
        std::vector<PadDataEntry> entries;
        EXPECT_FALSE(ReadPadDataSlot(block, 2, &entries)) << badSize;
        // Writing slot 2 again appends a new one; the bad slot is not touched.
        WritePadDataSlot(block, 2, {});
        // The original 32 bytes remain and an empty slot adds 16.
        EXPECT_EQ(block.size(), 48u) << badSize;
    }
}

struct PadMethods : ::testing::Test {
    EditorFixture f;
    RODPad pad;
    void TearDown() override { TempSampleCache().DeleteAll(); }
    // Returns a copy, so an image taken earlier stays valid when the pad's data is replaced.
    std::vector<uint8_t> Bytes() {
        const auto* b = static_cast<const uint8_t*>(pad.Data().Data());
        return b ? std::vector<uint8_t>(b, b + pad.Data().GetSize()) : std::vector<uint8_t>{};
    }
};

TEST_F(PadMethods, ProgramParametersStoredAndRestored) {
    Reply none;
    Call(f.editor, "WriteDataToPad", {Arg::Object(&pad), 1}, none);
    EXPECT_EQ(none.Kind(), "PepException");  // no program
    ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
    const int32_t before = f.IntCall("PRGIntValue", {2});
    // The arguments after the pad are the slot number, 5, and the parameter to store, 2.
    f.IntCall("WriteDataToPad", {Arg::Object(&pad), 5, 2});
    EXPECT_EQ(Words(Bytes()), (std::vector<uint32_t>{16, 5, 0, 2 | static_cast<uint32_t>(before & 0xFFFF) << 16}));
    // The parameter is moved off its stored value, so the check after reading can only pass if the
    // pad restored it.
    f.IntCall("PRGIntValue", {2, before + 1});
    f.IntCall("ReadDataFromPad", {Arg::Object(&pad), 5});
    EXPECT_EQ(f.IntCall("PRGIntValue", {2}), before);
    f.IntCall("RemoveDataFromPad", {Arg::Object(&pad), 5});
    EXPECT_EQ(pad.Data().GetSize(), 0u);

    Reply wrong;
    // The exception details give the method, the type passed, the type wanted and the argument's
    // position.
    Call(f.editor, "EmptyPadData", {Arg::Object(f.owner)}, wrong);
    EXPECT_EQ(wrong.Kind(), "PepArgPTypeException");
    EXPECT_EQ(wrong.Details(), (std::vector<std::string>{"PepSamplerProgram::EmptyPadData", "ROCAlgo", "RODPad", "1"}));
}

TEST_F(PadMethods, AStereoSampleThroughAPadAndBack) {
    auto* s = new genericSample;
    s->create(kSampleTypeWav, 2);
    s->sampleRate = 22050;
    for (int c = 0; c < 2; ++c) {
        s->setChannel(c);
        auto* frames = static_cast<int16_t*>(std::malloc(8 * 2));
        // Channel 0 holds 100 to 107 and channel 1 holds 200 to 207, so swapped channels or
        // shifted frames would show.
        for (int i = 0; i < 8; ++i) frames[i] = static_cast<int16_t>((c + 1) * 100 + i);
        s->setBuffer(frames, 2, 8);
    }
    s->setChannel(0);
    CSample object(nullptr, s);
    f.IntCall("WriteSampleToPad", {Arg::Object(&pad), Arg::Object(&object)});
    const std::vector<uint8_t> image = Bytes();
    // A plain PCM WAV header takes 44 bytes, so a larger image must hold more than the header.
    ASSERT_GT(image.size(), 44u);

    // An independent reader checks the WAV image where python3 is found; elsewhere only the round
    // trip below is tested.
    if (!outside_tool::Find("python3").empty()) {
        const std::string path = outside_tool::Dir() + "/pad.wav";
        outside_tool::WriteBytes(path, image);
        const std::string py = outside_tool::Find("python3");
        EXPECT_EQ(outside_tool::Run(py + " -c \"import wave,struct;w=wave.open('" + path +
                                    "');print(w.getnchannels(),w.getframerate(),w.getsampwidth(),w.getnframes(),"
                                    "struct.unpack('<4h',w.readframes(2)))\""),
                  "2 22050 2 8 (100, 200, 101, 201)\n");
    }

    Reply back;
    Call(f.editor, "ReadSampleFromPad", {Arg::Object(&pad), "from/pad.wav"}, back);
    ASSERT_EQ(back.code, 0);
    auto* read = static_cast<CSample*>(back.value->Object());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(TempSampleCache().Contains(read));
    genericSample* r = read->Sample();
    EXPECT_EQ(r->getChannelCount(), 2);
    EXPECT_EQ(r->sampleRate, 22050u);
    EXPECT_STREQ(r->getFilePath(), "from/pad.wav");
    // Eight frames of two bytes make the 16 bytes compared.
    EXPECT_EQ(std::memcmp(r->getChannelBuffer(1), s->getChannelBuffer(1), 16), 0);

    // An empty pad is no error: the call succeeds and answers a null object.
    pad.Data().SetData(ROC_STRING, "", 0);
    Reply empty;
    Call(f.editor, "ReadSampleFromPad", {Arg::Object(&pad)}, empty);
    ASSERT_EQ(empty.code, 0);
    EXPECT_TRUE(empty.value->IsNullObject());
}

}  // namespace
