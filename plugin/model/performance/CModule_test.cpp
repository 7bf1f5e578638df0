/*
 * Checks the stored form of modules word by word, along with path building, display names and
 * parameter lookups. InfoBody and ParameterBody spell out the stored layout by hand, so they must
 * change together with the Read and Write methods. The ModuleFiles tests compare what SaveToFile
 * wrote with such word lists, or write the lists to a file and load it through the performance.
 * The remaining tests work on modules in memory.
 */
#include "plugin/model/performance/CModule.h"

#include <gtest/gtest.h>

#include "platform/hvwindows/DebugOutput.h"
#include "plugin/core/values/WordString.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/model/performance/CDevice.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/model/performance/UuidKeys.h"

using namespace ValueKinds;

namespace {

constexpr uint32_t kKML = 0x004C4D4B;  // "KML" and a zero byte
// The bits of the 32-bit float 100.0, which is 1.5625 times 64.
constexpr uint32_t kIntensity100 = 0x42C80000;
const Words kUuid{0x11111111, 0x22222222, 0x33333333, 0x44444444};
const Words kOtherUuid{0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xDDDDDDDD};

// The leading zero is the info's own CPersistent part. The rest follows WriteFields: name, uuid,
// context ID, type.
Words InfoBody(const std::string& name, const Words& uuid, uint32_t contextID, uint32_t type) {
  Words w{0};
  return w << StringWords(name) << uuid << Words{contextID, type};
}

// The skipped words go straight after the controller word. The links argument starts with its own
// count, so the default of a single 0 is an empty list.
Words ParameterBody(const Words& uuid, const Words& value, const std::string& name, const Words& skipped = {},
                    uint32_t controller = 0, const Words& links = {0}) {
  Words w{0};
  w << uuid << Words{0} << value << Words{0, 0};
  w << Words{0, 0, 0x7FFFFFFF, kIntensity100, controller} << skipped << Words{0};
  return w << links << StringWords(name) << StringWords("") << Words{0};
}

UuidRef Key(const Words& uuid, int32_t contextID) { return MakeKey(uuid.data(), contextID); }

class ModuleFiles : public ModelFileFixture {
 protected:
  // Declared before performance_ and so destroyed after it: the module destructors ask for the
  // global engine.
  RecordingMidiEngine engine_;
  CPerformance performance_;
};

TEST_F(ModuleFiles, SaveToFileWritesMagicVersionTypeAndBody) {
  CModule module;
  module.Info.Name.SetCString("Amp");
  module.Info.Type = 3;
  module.Info.Key = Key(kUuid, 2);
  auto* parameter = new CParameter();
  parameter->Key = Key(kOtherUuid, 0);
  parameter->Value.Assign(IntValue(5));
  WordStrCopy(parameter->Name, TextValue("Gain").GetPayload());
  // The module owns the parameter from here on, so the test does not delete it.
  module.AddParameter(parameter);

  Put("IF/EFFECTS/Amp/");
  ASSERT_TRUE(module.SaveToFile("/IF/EFFECTS/Amp/Amp.KML"));
  Words expected{kKML, 0x01000000, 20};
  // After the magic, the version and type 20 come the module's base word, its info, a parameter
  // count of 1, type 28 with its body, and a preset list count of 0.
  expected << Words{0} << InfoBody("Amp", kUuid, 2, 3) << Words{1, 28}
           << ParameterBody(kOtherUuid, {ShortInt(5)}, "Gain") << Words{0};
  EXPECT_EQ(ReadWords("IF/EFFECTS/Amp/Amp.KML"), expected);
}

TEST_F(ModuleFiles, DeviceBodyEndsWithItsSlot) {
  CDevice device;
  device.Info.Name.SetCString("Dev");
  device.Slot = 0;
  Put("IF/");
  ASSERT_TRUE(device.SaveToFile("/IF/Dev.KML"));
  Words expected{kKML, 0x01000000, 30};
  // The key was not set, so uuid and context ID are zero. The last three zeros are the parameter
  // count, the preset list count and the slot.
  expected << Words{0} << InfoBody("Dev", {0, 0, 0, 0}, 0, 0) << Words{0, 0, 0};
  EXPECT_EQ(ReadWords("IF/Dev.KML"), expected);
}

TEST_F(ModuleFiles, ReadsAStoredModuleWithItsParameters) {
  Words file{kKML, 0x01000000, 20};
  file << Words{0} << InfoBody("Amp", kUuid, 2, 3) << Words{2};
  // A controller word with bit 31 announces two words to pass over; the
  // stored link list is dropped.
  file << Words{28}
       << ParameterBody(kOtherUuid, {ShortInt(7)}, "A name longer than sixteen", {0xDEAD, 0xBEEF}, 0x80000002,
                        {2, 15, 0x100, 3, 0x200});
  // The second object, of type 29: its base word, uuid, context ID 5, one value word and two
  // zeros.
  file << Words{29, 0} << kUuid << Words{5} << Words{ShortInt(3)} << Words{0, 0};
  file << Words{0};
  PutWords("IF/EFFECTS/Amp/Amp.KML", file);

  CModule* module = performance_.LoadModuleFile("EFFECTS/Amp/Amp.KML");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetObjectType(), 20u);
  EXPECT_EQ(module->ContextID(), 2);
  EXPECT_EQ(module->Owner, &performance_);
  ASSERT_EQ(module->ParameterCount(), 2);
  CParameter* first = module->ParameterAt(0)->Resolved();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ValueWord(first->Value), 7u);
  EXPECT_EQ(first->MIDIController, 0x80000002u);
  EXPECT_EQ(first->Owner, module);
  EXPECT_EQ(first->DspLinks.GetCount(), 0u);  // links come from the mapping file only
  Variant stored;
  stored.SetString(first->Name, CParameter::kNameChars);
  // The stored name has 26 characters, of which the parameter keeps the first 16.
  EXPECT_EQ(stored.GetLength(), 16);
  EXPECT_EQ(module->ParameterAt(1)->GetObjectType(), 29u);
  // Type 29 is accepted in the parameter list but has no resolved object, which is why the
  // module's loops test Resolved for null.
  EXPECT_EQ(module->ParameterAt(1)->Resolved(), nullptr);
  EXPECT_EQ(KeyContextID(module->ParameterAt(1)->Key), 5);
}

// The count of 2 covers one wrong object and one right one. The wrong one must be read in full, or
// the parameter behind it would start at the wrong word.
TEST_F(ModuleFiles, OtherStoredTypesAreNeverKeptAsParameters) {
  DebugOutputCapture debug;
  Words file{kKML, 0x01000000, 20};
  file << Words{0} << InfoBody("M", kUuid, 1, 0) << Words{2};
  file << Words{34} << InfoBody("NotAParameter", kUuid, 0, 0);  // a module info where a parameter belongs
  file << Words{29, 0} << kOtherUuid << Words{0} << Words{ShortInt(1)} << Words{0, 0};
  file << Words{0};
  PutWords("IF/M.KML", file);

  CModule* module = performance_.LoadModuleFile("/IF/M.KML");
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->ParameterCount(), 1);
  EXPECT_EQ(module->ParameterAt(0)->GetObjectType(), 29u);
  // Exactly one message is expected, for the refused object; the accepted one adds nothing.
  EXPECT_EQ(debug.Text(), "Serialisation error: Object creation failed\n");
}

// The file ends after one parameter, without even a preset list count. Loading still succeeds,
// because ReadModuleBody stops when the words run out and reports no failure.
TEST_F(ModuleFiles, CountsBeyondTheFileStopAtItsEnd) {
  Words file{kKML, 0x01000000, 20};
  file << Words{0} << InfoBody("M", kUuid, 1, 0) << Words{0xFFFFFFF0};
  file << Words{29, 0} << kOtherUuid << Words{0} << Words{ShortInt(1)} << Words{0, 0};
  PutWords("IF/M.KML", file);
  CModule* module = performance_.LoadModuleFile("/IF/M.KML");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->ParameterCount(), 1);
}

// Refused are a higher minor version, a major version above or below the reader's, and a foreign
// magic word with a good version.
TEST_F(ModuleFiles, ModuleFileVersions) {
  struct Case {
    uint32_t magic, version;
    bool accepted;
  } cases[] = {
      {kKML, 0x01000000, true},  {kKML, 0x01010000, false}, {kKML, 0x02000000, false},
      {kKML, 0x00000000, false}, {0x00465049, 0x01000000, false},
  };
  for (const Case& c : cases) {
    Words file{c.magic, c.version, 20};
    file << Words{0} << InfoBody("M", kUuid, 1, 0) << Words{0, 0};
    PutWords("IF/M.KML", file);
    // Taken before each load so that a refused file is also shown to have been closed again.
    const int before = OpenFileCount();
    CModule* module = performance_.LoadModuleFile("/IF/M.KML");
    EXPECT_EQ(module != nullptr, c.accepted) << std::hex << c.magic << " " << c.version;
    EXPECT_EQ(OpenFileCount(), before);
  }
}

// In 0x10000003 only the low byte counts as category, so the flag in bit 28 does not change the
// EFFECTS folder.
TEST(ModulePaths, BuildFilePathByCategory) {
  struct Case {
    uint32_t type;
    const char* expected;
  } cases[] = {
      {1, "DEVICES/Mod/Mod.KML"}, {2, "Mod/Mod.KML"},        {3, "EFFECTS/Mod/Mod.KML"},
      {4, "Mod/Mod.KML"},         {5, "TOOLS/Mod/Mod.KML"},  {6, "DELAYS/Mod/Mod.KML"},
      {0, "Mod/Mod.KML"},         {7, "Mod/Mod.KML"},        {0x10000003, "EFFECTS/Mod/Mod.KML"},
  };
  for (const Case& c : cases) {
    CModule module;
    module.Info.Name.SetCString("Mod");
    module.Info.Type = c.type;
    Variant path;
    ASSERT_TRUE(module.BuildFilePath(path, "KML", nullptr));
    EXPECT_TRUE(path.Equals(TextValue(c.expected))) << c.type;
  }
  CModule module;
  module.Info.Name.SetCString("Mod");
  module.Info.Type = 3;
  // Text already in out stays as a prefix, and the list's name replaces the module's only in the
  // last part of the path.
  Variant path = TextValue("/IF/");
  const Variant list = TextValue("Bank");
  ASSERT_TRUE(module.BuildFilePath(path, "KPL", &list));
  EXPECT_TRUE(path.Equals(TextValue("/IF/EFFECTS/Mod/Bank.KPL")));
}

// The empty name, dot names, separators, a colon and control characters up to 0x7F must all be
// refused.
TEST(ModulePaths, NamesThatWouldLeaveTheirFolderAreRefused) {
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "c:x", "tab\tname", "\x7f"}) {
    CModule module;
    module.Info.Name.SetCString(name);
    Variant path;
    EXPECT_FALSE(module.BuildFilePath(path, "KML", nullptr)) << name;
  }
  CModule module;
  module.Info.Name.SetCString("Fine");
  Variant path;
  // A good module name is not enough: the separate file name is checked as well.
  const Variant list = TextValue("../x");
  EXPECT_FALSE(module.BuildFilePath(path, "KPL", &list));
}

TEST(ModuleAttach, DisplayNamesOfArpeggiatorsAndSequencers) {
  struct Case {
    int32_t contextID;
    const char* expected;
  } cases[] = {{91, "Arp1"}, {93, "Arp3"}, {96, "Arp2"}, {98, "Arp4"}, {50, ""}, {1, ""}};
  for (const Case& c : cases) {
    CModule module;
    module.Info.Name.SetCString("Arp");
    module.SetContextID(c.contextID);
    // Naming depends on the context ID alone, so no performance is needed. IDs 50 and 1 keep the
    // empty display name set by the constructor.
    module.AttachToPerformance(nullptr);
    EXPECT_TRUE(module.Info.DisplayName.Equals(TextValue(c.expected))) << c.contextID;
  }
}

TEST(ModuleParameters, LookupsByKeyTypeAndPosition) {
  RecordingMidiEngine engine;
  CPerformance performance;
  auto* module = new CModule();
  module->SetContextID(2);
  performance.AppendModule(module);
  module->AttachToPerformance(&performance);
  auto* own = new CParameter();
  own->Key = Key(kUuid, 0);
  module->AddParameter(own);
  auto* unresolved = new CUnresolvedParameter();
  unresolved->Key = Key(kOtherUuid, 0);
  module->AddParameter(unresolved);
  auto* second = new CParameter();
  module->AddParameter(second);

  // Context 0 and the module's own ID 2 lead to the same local search.
  EXPECT_EQ(module->FindParameter(Key(kUuid, 0)), own);
  EXPECT_EQ(module->FindParameter(Key(kUuid, 2)), own);
  EXPECT_EQ(module->FindParameter(Key(kUuid, 7)), nullptr);  // asks the performance: no module 7
  EXPECT_EQ(performance.FindParameter(Key(kUuid, 2)), own);
  EXPECT_EQ(module->ParameterIndexByUUID(reinterpret_cast<const uint32_t*>(kOtherUuid.data())), 1);
  EXPECT_EQ(module->ParameterByType(28, 0), own);
  EXPECT_EQ(module->ParameterByType(28, 1), second);
  EXPECT_EQ(module->ParameterByType(28, 2), nullptr);
  EXPECT_EQ(module->ParameterByType(29, 0), unresolved);

  // The entries behind the deleted one move up, so the parameter at index 2 is found at index 1.
  module->DeleteParameter(unresolved);
  EXPECT_EQ(module->ParameterCount(), 2);
  EXPECT_EQ(module->ParameterAt(1), second);
}

}  // namespace
