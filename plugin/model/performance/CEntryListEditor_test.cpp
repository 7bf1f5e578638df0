/*
 * Drives the editor the way its fields do and checks the raw array words. EditorModule builds a
 * module with four logging arrays and eight callback fields; after Attach, Set changes one field
 * through SetValue, which runs the bound reaction. The tests then compare the words, the published
 * fields and the order of sends. Each test builds its own module, so nothing carries over between
 * them.
 */
#include "plugin/model/performance/CEntryListEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/model/parameters/BindingTable.h"
#include "plugin/model/parameters/CCallbackParameter.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/model/performance/UuidKeys.h"

namespace {

using E = CEntryListEditor;

// An array parameter that logs its sends instead of making them.
class LoggedArray : public CParameter {
 public:
  LoggedArray(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  int Send() override {
    log_->push_back(name_);
    return 1;
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// A module of the editor's type with its four arrays of `capacity` words
// (entries at positions 1..n, count n) and its eight field parameters.
class EditorModule {
 public:
  // Passing a Field as skipField leaves that parameter out, and its place in fields stays null;
  // Field and Set must not be used for it.
  explicit EditorModule(const std::vector<uint32_t>& entries, int32_t capacity = 5, int skipField = -1) {
    module.Info.Key = MakeKey(editor.GetModuleUUID(), 0);
    const char* names[E::kArrayCount] = {"EntryWords", "FieldA", "FieldB", "FieldC"};
    for (int a = 0; a < E::kArrayCount; ++a) {
      auto* array = new LoggedArray(&sends, names[a]);
      array->Key = MakeKey(E::ArrayUUID(static_cast<E::Array>(a)), 0);
      // The payload size is in bytes, four for each word.
      uint32_t* words = array->Value.SetPayload(Variant::kTypeInteger, static_cast<uint32_t>(capacity) * 4);
      arrays[a] = words;
      module.AddParameter(array);
    }
    const auto n = static_cast<uint32_t>(entries.size());
    for (int32_t p = 1; p < capacity; ++p) {
      arrays[E::kEntryWords][p] = p <= static_cast<int32_t>(n) ? entries[p - 1] : 0;
      // Each array gets its own tens digit and each position its own units, so a misplaced word
      // shows where it came from: 22 is FieldB at position 2.
      arrays[E::kFieldA][p] = 10 + p;
      arrays[E::kFieldB][p] = 20 + p;
      arrays[E::kFieldC][p] = 30 + p;
    }
    // Same count words as SetCount writes: n + 1 here, n in the other two.
    arrays[E::kEntryWords][0] = arrays[E::kFieldC][0] = n + 1;
    arrays[E::kFieldA][0] = arrays[E::kFieldB][0] = n;
    for (int f = 0; f < E::kFieldCount; ++f) {
      if (f == skipField) continue;
      auto* field = static_cast<CCallbackParameter*>(CCallbackParameter::Create());
      field->Key = MakeKey(E::BindingTable()[f].uuid, 0);
      // Entry 1 starts out selected, so Attach publishes it at once.
      field->Value.Assign(IntValue(f == E::kSelectedEntry ? 1 : 0));
      fields[f] = field;
      module.AddParameter(field);
    }
  }

  int32_t Field(E::Field f) const { return fields[f]->Value.GetInteger(); }
  void Set(E::Field f, int32_t value) {
    // Emptied first, so that sends holds what this one change caused.
    sends.clear();
    fields[f]->SetValue(IntValue(value));
  }
  // The capacity must not exceed the one given to the constructor, or the copy reads past the
  // payload.
  std::vector<uint32_t> Words(E::Array a, int32_t capacity = 5) const {
    return std::vector<uint32_t>(arrays[a], arrays[a] + capacity);
  }
  uint32_t Type(int32_t p) const { return arrays[E::kEntryWords][p] & 0xFF; }

  CModule module;
  CEntryListEditor editor;
  // Taken once in the constructor; an array whose payload is set again later must not be read
  // through these.
  uint32_t* arrays[E::kArrayCount] = {};
  CCallbackParameter* fields[E::kFieldCount] = {};
  std::vector<std::string> sends;
};

}  // namespace

// The four words make three entries, which end at positions 1, 3 and 4.
TEST(EntryListEditor, LocateWalksEntriesAndPairsSelectFallsBackToTheFirst) {
  EditorModule m({1, 16, 8, 5});
  ASSERT_EQ(m.editor.Attach(&m.module), 0);
  EXPECT_EQ(m.editor.Module, &m.module);
  EXPECT_EQ(m.Field(E::kEntryType), 1);
  EXPECT_EQ(m.Field(E::kEntryInUse), 1);

  m.Set(E::kSelectedEntry, 2);  // the pair: its tail, fields of its head
  EXPECT_EQ(m.Field(E::kEntryType), 8);
  EXPECT_EQ(m.Field(E::kFieldAInput), 12);
  EXPECT_EQ(m.Field(E::kFieldBInput), 22);
  EXPECT_EQ(m.Field(E::kFieldCInput), 32);
  m.Set(E::kSelectedEntry, 3);
  EXPECT_EQ(m.Field(E::kEntryType), 5);
  EXPECT_EQ(m.Field(E::kFieldAInput), 14);
  // 4 lies beyond the three entries and -1 is negative; Locate gives -1 for both. Entry 2 is
  // selected first so that the fields really have to change back.
  for (int32_t s : {4, -1}) {
    m.Set(E::kSelectedEntry, 2);
    m.Set(E::kSelectedEntry, s);  // no such entry: back to the first
    EXPECT_EQ(m.Field(E::kSelectedEntry), 1) << s;
    EXPECT_EQ(m.Field(E::kEntryType), 1) << s;
    EXPECT_EQ(m.Field(E::kFieldAInput), 11) << s;
  }
  EXPECT_TRUE(m.sends.empty());  // selecting sends nothing
}

// One field is left out, so Attach returns 1 and must release the seven it had bound.
TEST(EntryListEditor, AttachMissingAFieldStaysDetachedAndUnbindsTheRest) {
  EditorModule m({1, 16, 8, 5}, 5, E::kEntryMark);
  EXPECT_EQ(m.editor.Attach(&m.module), 1);
  EXPECT_EQ(m.editor.Module, nullptr);
  // The place of the skipped field is null.
  for (auto* field : m.fields)
    if (field != nullptr) {
      EXPECT_EQ(field->Controller, nullptr);
    }

  EditorModule whole({1});
  ASSERT_EQ(whole.editor.Attach(&whole.module), 0);
  EXPECT_EQ(whole.fields[E::kEntryValue]->Controller, &whole.editor);
  whole.editor.Detach(&whole.module);
  EXPECT_EQ(whole.editor.Module, nullptr);
  EXPECT_EQ(whole.fields[E::kEntryValue]->Controller, nullptr);
}

TEST(EntryListEditor, PairTypeDissolvesTheOtherPairAndSendsAllInOrder) {
  EditorModule m({1, 16, 8, 5}, 6);
  ASSERT_EQ(m.editor.Attach(&m.module), 0);
  m.Set(E::kSelectedEntry, 3);  // entry 5 at position 4
  // The 5 is located at position 4. InsertPair's Compact drops the 8, which brings the 5 down to 3
  // and Count to 3; the 5 then becomes 16 with a new 8 at position 4, and Count is 4 again. The
  // old head keeps its 16 at position 2 as a single word.
  m.Set(E::kEntryType, 8);
  // The old tail went (Compact, the 5 moved down), then the 5 became a pair.
  EXPECT_EQ(m.Words(E::kEntryWords, 6), (std::vector<uint32_t>{5, 1, 16, 16, 8, 0}));
  EXPECT_EQ(m.Words(E::kFieldA, 6)[4], m.Words(E::kFieldA, 6)[3]);
  // A new tail has no C of its own and gets 0.
  EXPECT_EQ(m.Words(E::kFieldC, 6)[4], 0u);
  EXPECT_EQ(m.sends, (std::vector<std::string>{"FieldA", "FieldB", "FieldC", "EntryWords"}));
  int pairs = 0;
  for (int32_t p = 1; p < 6; ++p) pairs += m.Type(p) == 8;
  EXPECT_EQ(pairs, 1);

  // A single type on the last used word keeps the count; beyond it the count grows.
  m.Set(E::kSelectedEntry, 1);
  // Position 1 lies below the Count of 4, so SetType replaces the word and leaves the count alone.
  m.Set(E::kEntryType, 7);
  EXPECT_EQ(m.arrays[E::kEntryWords][1], 7u);
  EXPECT_EQ(m.editor.Count, 4);
}

// The tail would need position 5, but the last index is 4. Compact finds no tail to remove either,
// so the list must come back word for word.
TEST(EntryListEditor, InsertPairAtTheCapacityInsertsNothing) {
  EditorModule m({1, 2, 3, 4});  // capacity 5: position 4 has no room for a tail
  ASSERT_EQ(m.editor.Attach(&m.module), 0);
  m.Set(E::kSelectedEntry, 4);
  m.Set(E::kEntryType, 8);
  EXPECT_EQ(m.Words(E::kEntryWords), (std::vector<uint32_t>{5, 1, 2, 3, 4}));
}

TEST(EntryListEditor, FieldValuesGoToTheEntrysHead) {
  struct Case {
    int32_t input;
    uint32_t stored;
  };
  EditorModule m({1, 16, 8, 5});
  ASSERT_EQ(m.editor.Attach(&m.module), 0);
  // 100 gives 95.875, 0 gives 4 and -10 gives -5.1875; dropping the fraction stores 95, 4 and -5.
  for (Case c : {Case{100, 95}, Case{0, 4}, Case{-10, static_cast<uint32_t>(-5)}}) {
    m.Set(E::kFieldCInput, c.input);
    EXPECT_EQ(m.arrays[E::kFieldC][1], c.stored) << c.input;
    EXPECT_EQ(m.sends, std::vector<std::string>{"FieldC"});
  }
  m.Set(E::kSelectedEntry, 2);  // a pair: A and C on the head, B on both
  m.Set(E::kFieldAInput, 77);
  m.Set(E::kFieldBInput, 66);
  // The pair lies at positions 2 and 3: FieldA keeps its 13 on the tail, while FieldB has 66 on
  // both.
  EXPECT_EQ(m.Words(E::kFieldA), (std::vector<uint32_t>{4, 11, 77, 13, 14}));
  EXPECT_EQ(m.Words(E::kFieldB), (std::vector<uint32_t>{4, 21, 66, 66, 24}));
}

// Such a tail has no head before it. Stepping back from position 1 would reach index 0, so
// FieldPosition stays at 1.
TEST(EntryListEditor, ATailAtPositionOneKeepsItsOwnFields) {
  EditorModule m({8, 5});
  ASSERT_EQ(m.editor.Attach(&m.module), 0);
  EXPECT_EQ(m.Field(E::kEntryType), 8);
  EXPECT_EQ(m.Field(E::kFieldAInput), 11);
  m.Set(E::kFieldAInput, 9);
  m.Set(E::kFieldBInput, 9);
  EXPECT_EQ(m.arrays[E::kFieldA][0], 2u);  // the count word is never a field
  EXPECT_EQ(m.arrays[E::kFieldB][0], 2u);
  EXPECT_EQ(m.arrays[E::kFieldA][1], 9u);
}

// The cut starts at position 1, so all entries are reset and Count becomes 0. That leaves count
// words of 1 in EntryWords and FieldC, 0 in FieldA and FieldB, and the resting value 4 in the rest
// of FieldC.
TEST(EntryListEditor, UnusingTheFirstEntryEmptiesTheList) {
  EditorModule m({1, 16, 8, 5});
  ASSERT_EQ(m.editor.Attach(&m.module), 0);
  m.Set(E::kEntryInUse, 0);
  EXPECT_EQ(m.Words(E::kEntryWords), (std::vector<uint32_t>{1, 0, 0, 0, 0}));
  EXPECT_EQ(m.Words(E::kFieldA), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(m.Words(E::kFieldB), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(m.Words(E::kFieldC), (std::vector<uint32_t>{1, 4, 4, 4, 4}));
  EXPECT_EQ(m.sends, (std::vector<std::string>{"FieldA", "FieldB", "FieldC", "EntryWords"}));
}

TEST(EntryListEditor, OneMarkAtATimeAndValueBytes) {
  // The first word has type 1 and mark 3; the third carries a top byte of 0x7F that must outlast
  // both edits.
  EditorModule m({1 | 3 << 8, 2, 0x7F000003});
  ASSERT_EQ(m.editor.Attach(&m.module), 0);
  m.Set(E::kSelectedEntry, 3);
  m.Set(E::kEntryValue, 0x44);
  EXPECT_EQ(m.arrays[E::kEntryWords][3], 0x7F440003u);
  EXPECT_EQ(m.sends, std::vector<std::string>{"EntryWords"});
  m.Set(E::kEntryMark, 2);
  EXPECT_EQ(m.arrays[E::kEntryWords][1], 1u);  // the other mark is gone
  // The value byte 0x44 is still in its field, so SetMark writes it again beside the mark.
  EXPECT_EQ(m.arrays[E::kEntryWords][3], 0x7F440203u);
  m.Set(E::kEntryMark, 2);  // unchanged: nothing sent
  EXPECT_TRUE(m.sends.empty());
}

TEST(EntryListEditor, ArraysShorterOrMissingAreNotTouched) {
  EditorModule m({1, 16, 8, 5});
  // FieldC of 2 words bounds every move and write to position 1.
  m.module.ParameterByUUID(E::ArrayUUID(E::kFieldC))->Value.SetPayload(Variant::kTypeInteger, 8);
  ASSERT_EQ(m.editor.Attach(&m.module), 0);
  // The 8 bytes of FieldC are two words, fewer than the five of the other arrays, so position 1 is
  // the only one left to edit.
  EXPECT_EQ(m.editor.Capacity, 2);
  m.Set(E::kEntryType, 8);  // InsertPair has no room
  EXPECT_EQ(m.arrays[E::kEntryWords][2], 16u);

  EditorModule none({1, 2});
  // An integer without a payload does not count as an array, so the capacity drops to 0 and Select
  // ends on selection 0.
  none.module.ParameterByUUID(E::ArrayUUID(E::kFieldA))->Value.Assign(IntValue(3));  // no array
  ASSERT_EQ(none.editor.Attach(&none.module), 0);
  EXPECT_EQ(none.editor.Capacity, 0);
  EXPECT_EQ(none.Field(E::kSelectedEntry), 0);
  // With no capacity Locate finds nothing, so none of these three changes may alter a word.
  none.Set(E::kSelectedEntry, 1);
  none.Set(E::kEntryInUse, 0);
  none.Set(E::kEntryType, 8);
  EXPECT_EQ(none.Words(E::kEntryWords, 3), (std::vector<uint32_t>{3, 1, 2}));
}

TEST(EntryListEditor, EveryPerformanceAttachesOneToItsModuleType) {
  CPerformance performance;
  ASSERT_GE(performance.Controllers.GetCount(), 1);
  auto* editor = static_cast<CModuleController*>(performance.Controllers.GetAt(0));
  EXPECT_EQ(editor->GetObjectType(), 54u);
  EditorModule m({1});
  // The fixture takes its module key from a new editor, so this shows that the performance's first
  // controller asks for the same module type.
  EXPECT_TRUE(SameUuid(m.module.Info.Key, editor->GetModuleUUID()));
}
