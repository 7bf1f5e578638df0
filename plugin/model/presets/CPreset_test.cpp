/*
 * Checks how presets are stored: the difference form against a reference, the full form, the
 * fixed-size entries and the name rule, along with the choice of a reference and copying. The
 * helpers fill presets with small integers, each a single word in the stream, so expected streams
 * can be written out word by word. Sizes are computed separately from writing, and the choice of a
 * reference rests on those sizes, so the two must agree; a randomized round trip compares them.
 */
#include "plugin/model/presets/CPreset.h"

#include <gtest/gtest.h>

#include <random>

#include "plugin/model/presets/CBasicPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetTestSupport.h"

namespace {

// The size is set first because ValueAt needs existing slots to write into.
void FillValues(CBasicPreset& preset, const std::vector<int32_t>& values) {
  preset.Values().SetSize(static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) preset.ValueAt(static_cast<int32_t>(i))->SetInteger(values[i]);
}

// Consecutive integers from the base: Count(3, 100) gives 100, 101, 102.
std::vector<int32_t> Count(int n, int32_t base = 0) {
  std::vector<int32_t> values;
  for (int i = 0; i < n; ++i) values.push_back(base + i);
  return values;
}

// Captures the value part alone: the count, the mask words, then the stored values, without name,
// category or external presets. A null reference is allowed.
std::vector<uint32_t> DeltaWords(CBasicPreset& preset, const CBasicPreset* reference) {
  MemoryWordStream stream;
  preset.WriteValuesDelta(stream, reference);
  return StreamWords(stream);
}

}  // namespace

TEST(PresetDifference, MaskWordsAndStoredValues) {
  CBasicPreset empty;
  // No values means no mask word either, just the count.
  EXPECT_EQ(DeltaWords(empty, nullptr), (std::vector<uint32_t>{0}));

  // 32 values equal to the reference: one mask word with every bit set.
  CBasicPreset same32, reference;
  FillValues(same32, Count(32));
  FillValues(reference, Count(32));
  EXPECT_EQ(DeltaWords(same32, &reference), (std::vector<uint32_t>{32, 0xFFFFFFFF}));

  // 33 values against a reference of 32: value 32 has no counterpart, its bit
  // (bit 0 of the second mask word) stays clear and the value is stored.
  CBasicPreset values33;
  FillValues(values33, Count(33));
  EXPECT_EQ(DeltaWords(values33, &reference), (std::vector<uint32_t>{33, 0xFFFFFFFF, 0, ShortInt(32)}));

  // A differing value is stored in index order; no reference stores all.
  CBasicPreset changed;
  std::vector<int32_t> values = Count(33);
  values[1] = 100;
  values[32] = 7;
  FillValues(changed, values);
  CBasicPreset reference33;
  FillValues(reference33, Count(33));
  // Bit 1 is clear for the changed value 1, giving 0xFFFFFFFD. Value 32 differs as well, so bit 0
  // of the second mask word is clear, and the unused bits of that word are zero too.
  EXPECT_EQ(DeltaWords(changed, &reference33),
            (std::vector<uint32_t>{33, 0xFFFFFFFD, 0, ShortInt(100), ShortInt(7)}));
  CBasicPreset two;
  FillValues(two, {5, 6});
  // Without a reference the mask word is still written, as zero, so a reader needs no special
  // case.
  EXPECT_EQ(DeltaWords(two, nullptr), (std::vector<uint32_t>{2, 0, ShortInt(5), ShortInt(6)}));
}

TEST(PresetDifference, ReadingKeepsMaskedPositions) {
  CBasicPreset preset;
  // These three values play the reference. The stream holds four, so reading must also grow the
  // preset without losing them.
  FillValues(preset, {1, 2, 3});
  // Four values: positions 0 and 2 masked (kept), 1 and 3 read.
  auto stream = StreamOf({4, 0x5, ShortInt(20), ShortInt(40)});
  EXPECT_EQ(preset.ReadValuesDelta(*stream), 4);
  ASSERT_EQ(preset.ValueCount(), 4);
  EXPECT_EQ(preset.ValueAt(0)->GetInteger(), 1);
  EXPECT_EQ(preset.ValueAt(1)->GetInteger(), 20);
  EXPECT_EQ(preset.ValueAt(2)->GetInteger(), 3);
  EXPECT_EQ(preset.ValueAt(3)->GetInteger(), 40);

  // A count whose mask cannot be in the stream reads as no values.
  CBasicPreset other;
  // That many values would need 0x4000000 mask words and the stream has one left, so the count has
  // to be rejected before anything is allocated for it.
  auto huge = StreamOf({0x7FFFFFFF, 0});
  EXPECT_EQ(other.ReadValuesDelta(*huge), 0);
  EXPECT_EQ(other.ValueCount(), 0);
}

TEST(PresetForms, StreamSizesEqualTheWordsWritten) {
  // The fixed seed repeats the same 200 rounds on each run, so the round number in a failure
  // message identifies the case.
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    CPreset preset, reference;
    // Up to 69 values, so the mask takes from zero to three words and both sides of the 32-value
    // boundary occur.
    const int n = static_cast<int>(random() % 70);
    std::vector<int32_t> values, others;
    for (int i = 0; i < n; ++i) {
      // With just four possible values, -1 to 2, many positions match the reference by chance,
      // which mixes set and clear mask bits.
      values.push_back(static_cast<int32_t>(random() % 4) - 1);
      others.push_back(static_cast<int32_t>(random() % 4) - 1);
    }
    FillValues(preset, values);
    // The reference is cut to a random length from 0 to n, so some values have no counterpart in
    // it.
    FillValues(reference, std::vector<int32_t>(others.begin(), others.begin() + random() % (n + 1)));
    // Text is sized differently from a small integer, so some rounds start with a text value.
    if (n > 0 && random() % 3 == 0) preset.ValueAt(0)->SetCString("text value");
    // Lengths up to 24 run past the 19 characters a name can keep, so the size must follow the
    // stored name and not the given one.
    preset.SetName(Packed(std::string(random() % 25, 'n')).data());
    const int e = static_cast<int>(random() % 3);
    preset.SetExternalPresetCount(e);
    // The reference draws its own external count, so it may have fewer or more external presets
    // than the preset written against it.
    reference.SetExternalPresetCount(static_cast<int32_t>(random() % 3));
    for (int i = 0; i < e; ++i) FillValues(*preset.ExternalPresetAt(i), Count(static_cast<int>(random() % 40)));
    for (int i = 0; i < reference.ExternalPresetCount(); ++i)
      FillValues(*reference.ExternalPresetAt(i), Count(static_cast<int>(random() % 40)));

    MemoryWordStream full;
    preset.WriteFull(full);
    EXPECT_EQ(preset.GetStreamSize(false), full.GetLength()) << round;
    MemoryWordStream delta;
    preset.WriteDelta(delta, &reference);
    // The size of the relative form counts the chunk's reference index word.
    EXPECT_EQ(preset.GetDeltaStreamSize(false, &reference), delta.GetLength() + 1) << round;

    // Read back over the reference, the relative form gives the preset.
    CPreset copy;
    // Masked positions are not in the stream and keep what the preset already holds, so the copy
    // must start as the reference; starting empty would lose them.
    copy.Assign(reference);
    delta.Seek(0, 0);
    copy.ReadDeltaWithHeader(delta);
    ASSERT_EQ(copy.ValueCount(), preset.ValueCount());
    for (int32_t i = 0; i < preset.ValueCount(); ++i) EXPECT_TRUE(copy.ValueAt(i)->Equals(*preset.ValueAt(i)));
    ASSERT_EQ(copy.ExternalPresetCount(), preset.ExternalPresetCount());
    EXPECT_TRUE(copy.IsLoaded());
  }
}

TEST(PresetForms, NamedSizeIsZeroWithoutAName) {
  CPreset preset;
  FillValues(preset, {1});
  // With the named argument true, a size of 0 marks an unnamed preset as one to leave out,
  // although it has values and a real size.
  EXPECT_EQ(preset.GetStreamSize(true), 0);
  EXPECT_EQ(preset.GetDeltaStreamSize(true, nullptr), 0);
  EXPECT_GT(preset.GetStreamSize(false), 0);
}

TEST(PresetForms, FullFormWordByWord) {
  CPreset preset;
  preset.SetName(Packed("Pad").data());
  preset.Category = 0x00010007;  // Loaded is written as it stands
  FillValues(preset, {3});
  preset.SetExternalPresetCount(1);
  FillValues(*preset.ExternalPresetAt(0), {9, 8});
  MemoryWordStream stream;
  preset.WriteFull(stream);
  Words expected = StringWords("Pad");
  // After the name come the category, the value count with its values, the external preset count,
  // and for the one external preset its own count and values.
  expected << Words{0x00010007, 1, ShortInt(3), 1, 2, ShortInt(9), ShortInt(8)};
  EXPECT_EQ(StreamWords(stream), expected);

  // Every reader clears Loaded from what it reads.
  CPreset back;
  stream.Seek(0, 0);
  EXPECT_EQ(back.ReadWithHeader(stream), 0x00010007u);  // read whole, then Loaded
  EXPECT_EQ(NameOf(back.GetName()), "Pad");
  ASSERT_EQ(back.ExternalPresetCount(), 1);
  EXPECT_EQ(back.ExternalPresetAt(0)->ValueCount(), 2);
  stream.Seek(0, 0);
  CPreset header;
  header.ReadHeader(stream);
  // The header alone brings no values, so the Loaded bit from the stream is dropped: 0x00010007
  // becomes 7.
  EXPECT_EQ(header.Category, 7u);
}

TEST(PresetForms, ReadValuesOfALoadedPresetReadsNothing) {
  CPreset preset;
  FillValues(preset, {1, 2});
  preset.Category = CPreset::kLoaded;
  auto stream = StreamOf({1, ShortInt(5), 0});
  // A loaded preset returns its present count of 2 and leaves the stream where it is, so values in
  // memory are not overwritten.
  EXPECT_EQ(preset.ReadValues(*stream), 2);
  EXPECT_EQ(stream->Tell(), 0);
  preset.Category = 0;
  // With the bit cleared the same call consumes three words: the count, one value and an external
  // count of 0.
  EXPECT_EQ(preset.ReadValues(*stream), 1);
  EXPECT_TRUE(preset.IsLoaded());
  EXPECT_EQ(stream->Tell(), 3);
}

TEST(PresetNames, NameRule) {
  struct Case {
    std::string given;
    std::string stored;
  };
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"Bass", "Bass"},
                                         {"1234567890123456789", "1234567890123456789"},
                                         {"12345678901234567890", "1234567890123456789"},
                                         {"a much longer name than fits", "a much longer name "}}) {
    CPreset preset;
    // A full 19-character name goes in first, so a shorter one that failed to overwrite the rest
    // would show leftover X characters.
    preset.SetName(Packed("XXXXXXXXXXXXXXXXXXX").data());
    preset.SetName(Packed(c.given).data());
    EXPECT_EQ(NameOf(preset.GetName()), c.stored) << c.given;
    CPresetBank bank;
    bank.SetName(Packed(c.given).data());
    // Banks follow the same rule: 19 characters and a zero byte fill the five name words.
    EXPECT_EQ(NameOf(bank.GetName()), c.stored) << c.given;
  }
}

TEST(PresetEntries, SlotEntriesAndTableRows) {
  CPreset preset;
  preset.FilePosition = 40;
  preset.SetName(Packed("Lead").data());
  preset.Category = 0x10003;
  MemoryWordStream stream;
  // An entry is seven words: file position, five name words and category. The Loaded bit is
  // written as it stands and cleared on reading.
  preset.WriteEntry(stream);
  // An empty slot has -1 as position and category but zero name words, whereas the empty table row
  // below is -1 throughout.
  CPreset::WriteEmptyEntry(stream);
  const auto name = Packed("Lead");
  EXPECT_EQ(StreamWords(stream), (std::vector<uint32_t>{40, name[0], name[1], 0, 0, 0, 0x10003, 0xFFFFFFFF, 0, 0, 0, 0,
                                                        0, 0xFFFFFFFF}));
  CPresetBank bank;
  MemoryWordStream rows;
  CPresetBank::WriteEmptyTocEntry(rows);
  EXPECT_EQ(StreamWords(rows), std::vector<uint32_t>(7, 0xFFFFFFFF));

  // Reading: Loaded cleared, a first name word of -1 reads as unnamed, and a
  // name that fills its field is cut to 19 characters with its zero byte.
  auto in = StreamOf({40, name[0], name[1], 0, 0, 0, 0x10003, 5, 0xFFFFFFFF, 0x41414141, 0, 0, 0, 1, 6, 0x41414141,
                      0x41414141, 0x41414141, 0x41414141, 0x41414141, 2});
  CPreset a, b, c;
  a.ReadEntry(*in);
  b.ReadEntry(*in);
  c.ReadEntry(*in);
  EXPECT_EQ(a.FilePosition, 40);
  EXPECT_EQ(a.Category, 3u);
  EXPECT_EQ(NameOf(a.GetName()), "Lead");
  EXPECT_EQ(NameOf(b.GetName()), "");
  EXPECT_EQ(NameOf(c.GetName()), std::string(19, 'A'));
  // The cut replaces the last of the 20 bytes, the top byte of the fifth word, with zero.
  EXPECT_EQ(c.GetName()[4], 0x00414141u);
  auto tocIn = StreamOf({9, 0x41414141, 0x41414141, 0x41414141, 0x41414141, 0x41414141, 0x80000001});
  CPresetBank row;
  row.ReadTocEntry(*tocIn);
  EXPECT_EQ(row.FilePosition, 9);
  // A bank's flags come back whole, unlike a preset's category, which loses its Loaded bit.
  EXPECT_EQ(row.Flags, 0x80000001u);
  EXPECT_EQ(NameOf(row.GetName()), std::string(19, 'A'));
}

TEST(PresetReferences, FindBestReference) {
  CPreset tiny;
  EXPECT_EQ(tiny.FindBestReference(nullptr, 0), nullptr);

  CPreset preset;
  FillValues(preset, Count(10));
  CPreset far, near, equalToNear;
  FillValues(far, Count(10, 100));
  FillValues(near, Count(10));
  FillValues(equalToNear, Count(10));
  const CPreset* candidates[] = {&far, &near, &equalToNear};
  // Counted as in the sums below, the full form takes 15 words, the difference to far 17 and to
  // near 7. The third candidate also gives 7, but a tie keeps the earlier one.
  EXPECT_EQ(preset.FindBestReference(candidates, 3), &near);

  // A difference as long as the full form, or longer, keeps the full form.
  CPreset small;
  FillValues(small, {1, 2, 3});
  CPreset half;
  FillValues(half, {1, 9, 9});
  // full = 1 + 2 + 4 + 1 = 8; delta = 1 + 2 + (1 + 1 + 2) + 1 + 1 = 9.
  const CPreset* tie[] = {&half};
  EXPECT_EQ(small.GetStreamSize(false), 8);
  EXPECT_GE(small.GetDeltaStreamSize(false, &half), 8);
  EXPECT_EQ(small.FindBestReference(tie, 1), nullptr);
  CPreset exact;
  FillValues(exact, {1, 2, 9});  // delta = 1 + 2 + (1 + 1 + 1) + 1 + 1 = 8 = full
  const CPreset* same[] = {&exact};
  EXPECT_EQ(small.GetDeltaStreamSize(false, &exact), 8);
  // Equal size is not enough: a reference is chosen only when it makes the stored form shorter.
  EXPECT_EQ(small.FindBestReference(same, 1), nullptr);
}

TEST(PresetCopies, AssignCopiesEverythingAndClearAllEmptiesTheSlot) {
  CPreset source;
  source.SetName(Packed("Src").data());
  source.Category = 0x10005;
  source.FilePosition = 77;
  FillValues(source, {1, 2});
  source.SetExternalPresetCount(2);
  FillValues(*source.ExternalPresetAt(1), {4});
  CPreset copy;
  // More external presets than the source has, so Assign must also shrink the copy from 5 to 2.
  copy.SetExternalPresetCount(5);
  copy.Assign(source);
  EXPECT_EQ(NameOf(copy.GetName()), "Src");
  EXPECT_EQ(copy.Category, 0x10005u);
  // The file position is the exception to the copy: the source is at 77, but the copy has no place
  // in a file yet and gets -1.
  EXPECT_EQ(copy.FilePosition, -1);
  EXPECT_EQ(copy.ValueCount(), 2);
  ASSERT_EQ(copy.ExternalPresetCount(), 2);
  EXPECT_EQ(copy.ExternalPresetAt(1)->ValueCount(), 1);
  copy.ClearAll();
  EXPECT_EQ(copy.FilePosition, -1);
  EXPECT_EQ(copy.Category, 0u);
  EXPECT_EQ(copy.ValueCount(), 0);
  EXPECT_EQ(copy.ExternalPresetCount(), 0);
  EXPECT_EQ(NameOf(copy.GetName()), "");
}
