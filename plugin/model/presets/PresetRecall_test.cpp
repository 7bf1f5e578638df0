// Compare, capture and restore of presets against their preset lists.
#include <gtest/gtest.h>

#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/PresetTestSupport.h"
#include "plugin/model/parameters/SendSuspendGuard.h"

namespace {

// The size is set first, because ValueAt needs an element to assign to. Earlier values are
// replaced or dropped, so the preset ends with exactly the given ones.
void FillValues(CBasicPreset& preset, std::initializer_list<Variant> values) {
  preset.Values().SetSize(static_cast<int32_t>(values.size()));
  int32_t i = 0;
  for (const Variant& value : values) preset.ValueAt(i++)->Assign(value);
}

}  // namespace

// Runs each row on a CBasicPreset and a CPreset holding the same values, so both have to give the
// same answer.
TEST(PresetCompare, Table) {
  struct Case {
    const char* what;
    std::vector<Variant> current;
    std::vector<Variant> stored;
    uint32_t flagsOfSecond;
    bool equal;
  };
  // Two rows put a real difference after one that is passed over. In the last row the frozen 9
  // against 2 is ignored, but 4 against 3 still makes the preset unequal, so the compare must go
  // on after a skipped value. Too many values are unequal, while none at all are equal.
  const std::vector<Case> cases{
      {"no values compare equal", {IntValue(1), IntValue(2)}, {}, 0, true},
      {"same values", {IntValue(1), IntValue(2)}, {IntValue(1), IntValue(2)}, 0, true},
      {"one value differs", {IntValue(1), IntValue(2)}, {IntValue(1), IntValue(3)}, 0, false},
      {"more values than parameters", {IntValue(1), IntValue(2)}, {IntValue(1), IntValue(2), IntValue(3)}, 0, false},
      {"letter case of a string", {TextValue("Warm Pad"), IntValue(2)}, {TextValue("WARM pad"), IntValue(2)}, 0, true},
      {"letter case, then a difference", {TextValue("Warm"), IntValue(2)}, {TextValue("warm"), IntValue(5)}, 0, false},
      {"frozen differing value", {IntValue(1), IntValue(2)}, {IntValue(1), IntValue(9)}, CParameter::kFrozen, true},
      {"not comparable differing value", {IntValue(1), IntValue(2)}, {IntValue(1), IntValue(9)},
       CParameter::kNotComparable, true},
      {"frozen, then a difference", {IntValue(1), IntValue(2), IntValue(3)}, {IntValue(1), IntValue(9), IntValue(4)},
       CParameter::kFrozen, false},
  };
  for (const Case& c : cases) {
    PresetModule module(static_cast<int32_t>(c.current.size()));
    for (size_t i = 0; i < c.current.size(); ++i) module.Set(static_cast<int32_t>(i), c.current[i]);
    // Parameter 1 exists in every row, since each has at least two current values.
    module.Parameter(1)->Flags |= c.flagsOfSecond;
    CBasicPreset basic;
    CPreset preset;
    basic.Values().SetSize(static_cast<int32_t>(c.stored.size()));
    preset.Values().SetSize(static_cast<int32_t>(c.stored.size()));
    for (size_t i = 0; i < c.stored.size(); ++i) {
      basic.ValueAt(static_cast<int32_t>(i))->Assign(c.stored[i]);
      preset.ValueAt(static_cast<int32_t>(i))->Assign(c.stored[i]);
    }
    EXPECT_EQ(basic.CompareWithList(module.list), c.equal) << c.what;
    EXPECT_EQ(preset.CompareWithList(module.list), c.equal) << c.what;
    // Checked after equal and unequal rows, so a compare that ends at a difference must not leave
    // an owner behind either.
    EXPECT_EQ(SendSuspendGuard::Owner(), nullptr) << c.what;
  }
}

TEST(PresetRestore, SetsTheListedParametersOnly) {
  struct Case {
    int values;
    std::vector<int32_t> after;
  };
  // Stored values count up from 11. With two of them the third parameter keeps its 0; with five,
  // the surplus 14 and 15 go nowhere.
  for (const Case& c : std::vector<Case>{{0, {0, 0, 0}}, {2, {11, 12, 0}}, {3, {11, 12, 13}}, {5, {11, 12, 13}}}) {
    PresetModule module(3);
    CPreset preset;
    preset.Values().SetSize(c.values);
    for (int i = 0; i < c.values; ++i) preset.ValueAt(i)->SetInteger(11 + i);
    preset.RestoreToList(module.list);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(module.ValueOf(i), c.after[static_cast<size_t>(i)]) << c.values;
  }
  // A frozen parameter keeps its value.
  PresetModule module(2);
  // Frozen before the restore, so the stored 5 is passed over while the 6 after it still arrives.
  module.Parameter(0)->Flags |= CParameter::kFrozen;
  CPreset preset;
  FillValues(preset, {IntValue(5), IntValue(6)});
  preset.RestoreToList(module.list);
  EXPECT_EQ(module.ValueOf(0), 0);
  EXPECT_EQ(module.ValueOf(1), 6);
}

TEST(PresetCapture, TakesEveryParameterValue) {
  PresetModule module(3);
  module.Set(0, IntValue(4));
  module.Set(2, TextValue("x"));
  CPreset preset;
  // Starts with more values than the module has parameters, so a count of 3 afterwards shows that
  // capture also shrinks the preset.
  FillValues(preset, {IntValue(1), IntValue(1), IntValue(1), IntValue(1), IntValue(1)});
  preset.StoreFromList(module.list);
  ASSERT_EQ(preset.ValueCount(), 3);
  EXPECT_EQ(preset.ValueAt(0)->GetInteger(), 4);
  EXPECT_TRUE(preset.ValueAt(2)->Equals(TextValue("x")));
  // Also covers parameter 1, which was never set and is not checked by itself above.
  EXPECT_TRUE(preset.CompareWithList(module.list));
}

TEST(PresetGuard, AnotherListsOperationLeavesTheOwnerAlone) {
  PresetModule a(1), b(1);
  {
    SendSuspendGuard outer(a.list);
    EXPECT_EQ(SendSuspendGuard::Owner(), a.list);
    CPreset preset;
    FillValues(preset, {IntValue(3)});
    preset.RestoreToList(b.list);  // enters and leaves with b: no change
    EXPECT_EQ(b.ValueOf(0), 3);
    EXPECT_EQ(SendSuspendGuard::Owner(), a.list);
    // Still 1: the restore into b did not add to the depth held for a.
    EXPECT_EQ(SendSuspendGuard::Depth(), 1);
    {
      // The same owner may enter again; the depth counts the entries, and the owner is kept until
      // the outermost guard leaves.
      SendSuspendGuard nested(a.list);
      EXPECT_EQ(SendSuspendGuard::Depth(), 2);
    }
    EXPECT_EQ(SendSuspendGuard::Owner(), a.list);
  }
  EXPECT_EQ(SendSuspendGuard::Owner(), nullptr);
  EXPECT_EQ(SendSuspendGuard::Depth(), 0);
}

TEST(PresetExternal, CaptureRestoreAndCompareFollowTheLinkBits) {
  PresetPerformance setup({1, 2}, 2);
  CPresetList* part = setup.List(1);
  CPresetList* other = setup.List(2);
  CExternalPresetList* link = part->InsertExternalList(0, other);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Target, setup.Module(2)->Info.Key);
  // Set before the capture, so the preset holds 42 for the linked module.
  setup.Module(2)->ParameterAt(0)->Value.Assign(IntValue(42));

  CPreset preset;
  preset.StoreFromList(part);
  ASSERT_EQ(preset.ExternalPresetCount(), 1);
  EXPECT_EQ(preset.ExternalPresetAt(0)->ValueCount(), 2);
  EXPECT_TRUE(preset.CompareWithList(part));

  // Only the linked module changes, so the unequal answer has to come from the external preset and
  // not from the part's own values.
  setup.Module(2)->ParameterAt(0)->Value.Assign(IntValue(1));
  EXPECT_FALSE(preset.CompareWithList(part));
  // Restoring the part alone also writes the captured 42 back through the link.
  preset.RestoreToList(part);
  EXPECT_EQ(IntegerOf(*setup.Module(2), 0), 42);

  // An inactive link is not restored; without capture it is not captured.
  link->SetActive(false);
  // Moved away from 42 again; the preset still holds 42, so a remaining 1 shows that the link was
  // skipped.
  setup.Module(2)->ParameterAt(0)->Value.Assign(IntValue(1));
  preset.RestoreToList(part);
  EXPECT_EQ(IntegerOf(*setup.Module(2), 0), 1);
  link->SetCapture(false);
  CPreset uncaptured;
  uncaptured.StoreFromList(part);
  // The external preset is still there, only without values, so the count keeps matching the
  // number of links.
  ASSERT_EQ(uncaptured.ExternalPresetCount(), 1);
  EXPECT_EQ(uncaptured.ExternalPresetAt(0)->ValueCount(), 0);

  // A link into a list that does not exist counts as equal.
  link->SetPresetListIndex(5);
  // Module 2 still holds 1 against the stored 42, yet this compares equal.
  EXPECT_TRUE(preset.CompareWithList(part));
  // More external presets than links: unequal.
  preset.SetExternalPresetCount(2);
  // Two external presets now stand against the single link inserted above. The count matters even
  // though that link leads to no list.
  EXPECT_FALSE(preset.CompareWithList(part));
}
