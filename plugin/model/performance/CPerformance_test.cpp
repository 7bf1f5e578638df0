#include "plugin/model/performance/CPerformance.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "platform/hvwindows/DebugOutput.h"
#include "platform/hvwindows/HostProfilePath.h"
#include "plugin/model/dsp/DspSlotTable.h"
#include "plugin/model/parameters/CModuleController.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/model/performance/UuidKeys.h"

using namespace ValueKinds;

namespace {

// The magic words are spelled out instead of being taken from the code under test, so a changed
// file format shows up as a failure. The first letter is in the lowest byte.
constexpr uint32_t kKPF = 0x0046504B;  // "KPF" and a zero byte
constexpr uint32_t kKML = 0x004C4D4B;
// The bit pattern of the float 100.0.
constexpr uint32_t kIntensity100 = 0x42C80000;
constexpr uint32_t kPersistentBit = 1u << 28;

// {64973D85-36F1-4409-82B4-B82FE9DE0E23}: the value of the settings file.
const Words kSettingsValueUuid{0x64973D85, 0x440936F1, 0x2FB8B482, 0x230EDEE9};
// {80909F76-94B8-4893-B2CF-61A45F19F617}: the sample rate.
const Words kSampleRateUuid{0x80909F76, 0x489394B8, 0xA461CFB2, 0x17F6195F};
// {8222355D-85BA-403B-8B59-54B977DEAC12}: the version text.
const Words kVersionTextUuid{0x8222355D, 0x403B85BA, 0xB954598B, 0x12ACDE77};
// Each group repeats one digit, so these UUIDs read the same in any byte order.
const Words kUuidA{0x11111111, 0x22222222, 0x33333333, 0x44444444};
const Words kUuidB{0x55555555, 0x66666666, 0x77777777, 0x88888888};

// The info as stored: a leading word, the name, the UUID, the ContextID and the type with its
// flags. It is used both in the module list and inside a module body.
Words InfoBody(const std::string& name, const Words& uuid, uint32_t contextID, uint32_t type) {
  Words w{0};
  return w << StringWords(name) << uuid << Words{contextID, type};
}

// A stored parameter beginning with its type word 28. The value comes with its own kind, so
// callers can pass an integer, a float or a text; the remaining fields are the same for each test.
Words Parameter(const Words& uuid, const Words& value) {
  Words w{28, 0};
  w << uuid << Words{0} << value << Words{0, 0};
  w << Words{0, 0, 0x7FFFFFFF, kIntensity100, 0, 0} << Words{0};
  return w << StringWords("") << StringWords("") << Words{0};
}

// A module body with the given stored parameters and no preset lists.
Words ModuleBody(const std::string& name, const Words& uuid, uint32_t contextID, uint32_t type,
                 const std::vector<Words>& parameters = {}) {
  // The parameter count stands before the parameters, and the closing zero is the number of preset
  // lists.
  Words w{0};
  w << InfoBody(name, uuid, contextID, type) << Words{static_cast<uint32_t>(parameters.size())};
  for (const Words& p : parameters) w << p;
  return w << Words{0};
}

Words PerformanceFile(uint32_t version, const std::vector<Words>& ownParameters, const Words& modules = {0},
                      const Words& display = {0}) {
  // The third word is the object type 6. After the body come the zero word that the reader passes
  // over and the module list, whose default of one zero means no modules. The first file version
  // has no type word for the display, so none is added for it.
  Words w{kKPF, version, 6};
  w << ModuleBody("Demo", {0, 0, 0, 0}, 0, 0, ownParameters) << Words{0} << modules;
  if (version > 0x01000000) w << display;
  return w;
}

class PerformanceFiles : public ModelFileFixture {
 protected:
  // As a fixture member, the engine outlives performances that a test puts on its stack, so their
  // destructors can still call it.
  RecordingMidiEngine engine_;
};

// One module has the persistent bit and one has not, so both ways of storing a module appear in
// one file.
TEST_F(PerformanceFiles, SaveToFileWritesTheBodyWithModuleInfosAndNoDisplay) {
  CPerformance performance;
  performance.Info.Name.SetCString("Demo");
  auto* stored = new CModule();
  stored->Info.Name.SetCString("Inside");
  stored->Info.Type = kPersistentBit | 5;
  stored->Info.Key = MakeKey(kUuidA.data(), 124);
  performance.AppendModule(stored);
  auto* byFile = new CModule();
  byFile->Info.Name.SetCString("Outside");
  byFile->Info.Type = 3;
  byFile->Info.Key = MakeKey(kUuidB.data(), 2);
  performance.AppendModule(byFile);

  // The folder is made beforehand; the second save shows that a missing folder makes the save
  // fail.
  Put("IF/Demo/");
  ASSERT_TRUE(performance.SaveToFile("/IF/Demo/Demo.KPF"));
  EXPECT_FALSE(performance.SaveToFile("/IF/NoSuchFolder/Demo.KPF"));
  // The words 0 and 2 are the passed-over word and the module count. The info of the embedded
  // module appears twice, in the list and again in its body after the type word 20, while the
  // other module leaves just its info. The last zero is the absent display.
  Words expected{kKPF, 0x01010000, 6};
  expected << ModuleBody("Demo", {0, 0, 0, 0}, 0, 0) << Words{0, 2};
  expected << InfoBody("Inside", kUuidA, 124, kPersistentBit | 5) << Words{20}
           << ModuleBody("Inside", kUuidA, 124, kPersistentBit | 5);
  expected << InfoBody("Outside", kUuidB, 2, 3);
  expected << Words{0};
  EXPECT_EQ(ReadWords("IF/Demo/Demo.KPF"), expected);
}

// A save reports failure: to a full device (which stays the device), and
// past the file-size limit in a child (SIGXFSZ ignored), where the old file
// stays as it was.
TEST_F(PerformanceFiles, SavesThatFailAnswerFalseAndKeepTheOldFile) {
  CPerformance performance;
  performance.Info.Name.SetCString("Demo");
  EXPECT_FALSE(performance.SaveToFile("/dev/full"));
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  PutWords("IF/Demo/Demo.KPF", {1, 2, 3});
  // The limit holds for a whole process, so it is set in a child and the test process keeps
  // writing normally.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Without this the signal would end the child before the save could answer, and the WIFEXITED
    // check would fail.
    std::signal(SIGXFSZ, SIG_IGN);
    // 16 bytes are four words: the three header words fit, but the module body does not.
    struct rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Leaves at once, so the child does not run the fixture's cleanup or the remaining tests. Exit
    // code 1 stands for a save that wrongly answered true.
    _exit(performance.SaveToFile("/IF/Demo/Demo.KPF") ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save answered true";
  EXPECT_EQ(ReadWords("IF/Demo/Demo.KPF"), (Words{1, 2, 3}));
}

TEST_F(PerformanceFiles, PerformanceFileVersions) {
  // The first and the current version load. A higher minor version, another major version and the
  // magic of a module file are refused.
  struct Case {
    uint32_t magic, version;
    bool accepted;
  } cases[] = {
      {kKPF, 0x01000000, true},  {kKPF, 0x01010000, true},  {kKPF, 0x01020000, false},
      {kKPF, 0x02000000, false}, {kKPF, 0x00010000, false}, {kKML, 0x01010000, false},
  };
  for (const Case& c : cases) {
    Words file = PerformanceFile(c.version, {});
    file[0] = c.magic;
    PutWords("IF/P.KPF", file);
    // The count is compared after each load, which shows that refused files are closed as well as
    // accepted ones.
    const int before = OpenFileCount();
    CPerformance* performance = CPerformance::LoadFile("P.KPF", false);
    EXPECT_EQ(performance != nullptr, c.accepted) << std::hex << c.magic << " " << c.version;
    EXPECT_EQ(OpenFileCount(), before);
    // Refused cases hold null here, and deleting null does nothing.
    delete performance;
  }
  EXPECT_EQ(CPerformance::LoadFile("Missing.KPF", false), nullptr);
}

TEST_F(PerformanceFiles, AnotherTypeWhereThePerformanceStandsIsRefused) {
  DebugOutputCapture debug;
  Words file = PerformanceFile(0x01010000, {});
  // Type 20 is valid for a module, and the magic and version stay right, so the refusal comes from
  // the object type alone.
  file[2] = 20;
  PutWords("IF/P.KPF", file);
  EXPECT_EQ(CPerformance::LoadFile("P.KPF", false), nullptr);
  EXPECT_EQ(debug.Text(), "Serialisation error: Object creation failed\n");
}

TEST_F(PerformanceFiles, ReadsStoredAndFiledModulesAndSkipsMissingOnes) {
  // Three entries: one embedded, one with a file of its own, and one whose file does not exist.
  // Two modules are expected.
  Words modules{3};
  modules << InfoBody("Inside", kUuidA, 124, kPersistentBit) << Words{20}
          << ModuleBody("Inside", kUuidA, 124, kPersistentBit);
  modules << InfoBody("Amp", kUuidB, 2, 3);
  modules << InfoBody("Gone", kUuidB, 3, 3);
  PutWords("IF/P.KPF", PerformanceFile(0x01010000, {}, modules));
  Words amp{kKML, 0x01000000, 20};
  // The file says ContextID 9 and the performance says 2, so the check below can tell which of
  // them wins.
  amp << ModuleBody("Amp", kUuidB, 9, 3);
  PutWords("IF/EFFECTS/Amp/Amp.KML", amp);

  CPerformance* performance = CPerformance::LoadFile("P.KPF", false);
  ASSERT_NE(performance, nullptr);
  ASSERT_EQ(performance->ModuleCount(), 2);
  EXPECT_EQ(performance->ModuleAt(0)->ContextID(), 124);
  EXPECT_EQ(performance->ModuleAt(1)->ContextID(), 2);  // the info's key wins over the file's
  EXPECT_EQ(performance->ModuleAt(1)->Owner, performance);
  EXPECT_EQ(performance->ModuleByContextID(124), performance->ModuleAt(0));
  // ContextID 124 is the MIDI module's place, so attaching during the load hands this module to
  // the engine.
  EXPECT_EQ(engine_.MidiModule(), performance->ModuleAt(0));
  EXPECT_EQ(performance->Display, nullptr);
  delete performance;
  // The destructor detaches the engine first, so it does not keep a pointer to the deleted module.
  EXPECT_EQ(engine_.MidiModule(), nullptr);
}

TEST_F(PerformanceFiles, ModuleNamesThatLeaveTheirFolderAreNotOpened) {
  Words modules{1};
  modules << InfoBody("../Amp", kUuidB, 2, 3);
  PutWords("IF/P.KPF", PerformanceFile(0x01010000, {}, modules));
  Words amp{kKML, 0x01000000, 20};
  amp << ModuleBody("Amp", kUuidB, 2, 3);
  // Loadable files are put both outside and inside the effects folder, so a count of 0 comes from
  // the refused name and not from a missing file.
  PutWords("IF/Amp/Amp.KML", amp);
  PutWords("IF/EFFECTS/Amp/Amp.KML", amp);
  CPerformance* performance = CPerformance::LoadFile("P.KPF", false);
  ASSERT_NE(performance, nullptr);
  EXPECT_EQ(performance->ModuleCount(), 0);
  delete performance;
}

TEST_F(PerformanceFiles, StoredDisplayOfAnotherTypeIsDropped) {
  DebugOutputCapture debug;
  // Type word 34 is not the display type 7. The load still succeeds; it only ends without a
  // display.
  Words display{34};
  display << InfoBody("x", kUuidA, 0, 0);
  PutWords("IF/P.KPF", PerformanceFile(0x01010000, {}, {0}, display));
  CPerformance* performance = CPerformance::LoadFile("P.KPF", false);
  ASSERT_NE(performance, nullptr);
  EXPECT_EQ(performance->Display, nullptr);
  EXPECT_EQ(debug.Text(), "Serialisation error: Object creation failed\n");
  delete performance;
}

// The parameter starts at 99, so a value that was never written can be told from one that was. A
// settings file without the scdt chunk still gives a value, 1, and not the 3 of the other chunk.
TEST_F(PerformanceFiles, WakeUpGivesTheSettingsValueToItsParameter) {
  struct Case {
    const char* name;
    bool settingsFile;
    Words chunks;
    bool wakeUp;
    uint32_t expected;
  } cases[] = {
      {"scdt from the file", true, {0x74646373, 1, 5}, true, 5},
      {"file without scdt", true, {0x6E676173, 1, 3}, true, 1},
      {"no settings file", false, {}, true, 99},
      {"no wake-up", true, {0x74646373, 1, 5}, false, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutWords("IF/P.KPF", PerformanceFile(0x01010000, {Parameter(kSettingsValueUuid, {ShortInt(99)})}));
    if (c.settingsFile) {
      Words settings{0x0045534B, 6};
      settings << c.chunks;
      PutWords("IF/Settings.kse", settings);
    } else {
      // The cases share one folder, so the file left by an earlier case has to go before this one.
      std::remove(Local("IF/Settings.kse").c_str());
    }
    CPerformance* performance = CPerformance::LoadFile("P.KPF", c.wakeUp);
    ASSERT_NE(performance, nullptr);
    ASSERT_EQ(performance->ParameterCount(), 1);
    EXPECT_EQ(ValueWord(performance->ParameterAt(0)->Value), c.expected);
    delete performance;
  }
}

// Loaded without wake-up, so the text can only come from attaching.
TEST_F(PerformanceFiles, AttachingWritesTheVersionTextIntoItsStringParameter) {
  PutWords("IF/P.KPF", PerformanceFile(0x01010000, {Parameter(kVersionTextUuid, StringWords("old"))}));
  CPerformance* performance = CPerformance::LoadFile("P.KPF", false);
  ASSERT_NE(performance, nullptr);
  EXPECT_TRUE(performance->ParameterAt(0)->Value.Equals(TextValue("Version 1.4.18, 2003-9-25")));
  delete performance;
}

class DspDump : public ModelFileFixture {
 protected:
  // A performance named Demo with one own parameter (A) and a module of
  // ContextID 127 holding the sample rate parameter and parameter B.
  CPerformance* Load(const Words& rateValue) {
    // The module is embedded, so no module file is needed. Its rate parameter has index 0 and B
    // has index 1, which RateB relies on.
    Words modules{1};
    modules << InfoBody("Rate", kUuidB, 127, kPersistentBit) << Words{20}
            << ModuleBody("Rate", kUuidB, 127, kPersistentBit,
                          {Parameter(kSampleRateUuid, rateValue), Parameter(kUuidB, {ShortInt(1)})});
    PutWords("IF/P.KPF", PerformanceFile(0x01010000, {Parameter(kUuidA, {ShortInt(2)})}, modules));
    return CPerformance::LoadFile("P.KPF", false);
  }
  // Index 0 is A, the one parameter that Load gives the performance itself.
  CParameter* OwnA(CPerformance* p) { return p->ParameterAt(0)->Resolved(); }
  CParameter* RateB(CPerformance* p) { return p->ModuleAt(0)->ParameterAt(1)->Resolved(); }

  RecordingMidiEngine engine_;
};

TEST_F(DspDump, TheRateChoosesTheImageFile) {
  // The second value is 48000 as a float and the third is the text 48000. Neither is an integer,
  // so both fall back to 44100. The last case shows that an image for another rate is not used
  // instead.
  struct Case {
    Words rate;
    const char* image;
    bool found;
  } cases[] = {
      {{ShortInt(48000)}, "IF/Demo/Demo48000.KDP", true},
      {{0x20000000, 0x473B8000}, "IF/Demo/Demo44100.KDP", true},  // a float rate counts as none
      {StringWords("48000"), "IF/Demo/Demo44100.KDP", true},
      {{ShortInt(48000)}, "IF/Demo/Demo44100.KDP", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    // Both images are removed first, so that a file from the previous case cannot make this one
    // succeed.
    std::remove(Local("IF/Demo/Demo48000.KDP").c_str());
    std::remove(Local("IF/Demo/Demo44100.KDP").c_str());
    Put(c.image, "image");
    CPerformance* performance = Load(c.rate);
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(performance->LoadDSPDump(), c.found);
    delete performance;
  }
}

TEST_F(DspDump, MappingRecordsReplaceLinksAndUnknownKeysArePassedOver) {
  Put("IF/Demo/Demo44100.KDP", "image");
  // A record is a UUID, a ContextID, a link count and then a pair of DSP number and address for
  // each link. The first one gives B the pairs 15, 0x100 and 3, 0x200.
  Words mapping;
  mapping << kUuidB << Words{127, 2, 15, 0x100, 3, 0x200};   // B in module 127
  mapping << kUuidA << Words{55, 1, 9, 0x900};                // no module 55: dropped
  mapping << kUuidA << Words{0, 1, 4, 0x400};                 // the performance's own A
  // Five words of all ones, as many as a UUID and a ContextID take, end the list.
  mapping << Words{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  mapping << kUuidB << Words{127, 1, 7, 0x700};               // after the end record: not read
  PutWords("IF/Demo/Demo44100.sz", mapping);

  CPerformance* performance = Load({ShortInt(44100)});
  ASSERT_NE(performance, nullptr);
  OwnA(performance)->DspLinks.SetLinks(0, nullptr);
  // Drops the calls made during loading, so that the last entry below belongs to LoadDSPDump.
  engine_.calls.clear();
  EXPECT_TRUE(performance->LoadDSPDump());
  ASSERT_EQ(RateB(performance)->DspLinks.GetCount(), 2u);
  EXPECT_EQ(RateB(performance)->DspLinks.GetLinks()[0].dsp, 15u);
  EXPECT_EQ(RateB(performance)->DspLinks.GetLinks()[1].address, 0x200u);
  ASSERT_EQ(OwnA(performance)->DspLinks.GetCount(), 1u);
  EXPECT_EQ(OwnA(performance)->DspLinks.GetLinks()[0].address, 0x400u);
  // B has a link to DSP 15 and the rate parameter has no links, so the rebuilt list holds one
  // entry.
  EXPECT_EQ(performance->ModuleAt(0)->Kind15Count(), 1);
  // The engine is attached again at the very end, after links and values are in place.
  EXPECT_EQ(engine_.calls.back(), "AttachPerformance");
  delete performance;
}

// Both parameters start with the same link, and no mapping replaces it, so the difference
// afterwards comes from the clearing of module links alone.
TEST_F(DspDump, ModulesLoseTheirLinksAndTheOwnParametersKeepThem) {
  Put("IF/Demo/Demo44100.KDP", "image");
  CPerformance* performance = Load({ShortInt(44100)});
  ASSERT_NE(performance, nullptr);
  const DspLink link[1] = {{1, 2}};
  OwnA(performance)->DspLinks.SetLinks(1, link);
  RateB(performance)->DspLinks.SetLinks(1, link);
  EXPECT_TRUE(performance->LoadDSPDump());  // no mapping file
  EXPECT_EQ(OwnA(performance)->DspLinks.GetCount(), 1u);
  EXPECT_EQ(RateB(performance)->DspLinks.GetCount(), 0u);
  delete performance;
}

TEST_F(DspDump, ALinkCountBeyondTheFileIsBoundedByWhatIsLeft) {
  Put("IF/Demo/Demo44100.KDP", "image");
  Words mapping;
  // Only three words follow the count, 15, 0x100 and 3. They hold one whole pair, and the odd word
  // left over gives no second link.
  mapping << kUuidB << Words{127, 0x40000000, 15, 0x100, 3};  // no end record, count far too large
  PutWords("IF/Demo/Demo44100.sz", mapping);
  CPerformance* performance = Load({ShortInt(44100)});
  ASSERT_NE(performance, nullptr);
  EXPECT_TRUE(performance->LoadDSPDump());
  ASSERT_EQ(RateB(performance)->DspLinks.GetCount(), 1u);
  EXPECT_EQ(RateB(performance)->DspLinks.GetLinks()[0].address, 0x100u);
  delete performance;
}

class PerformanceModules : public ModelFileFixture {
 protected:
  // Each module file gets UUID A, the one LoggingController answers, and type 0. The ContextID is
  // the file's own, which ReplaceModule overrides.
  void PutModule(const std::string& relative, const std::string& name, uint32_t contextID) {
    Words file{kKML, 0x01000000, 20};
    file << ModuleBody(name, kUuidA, contextID, 0);
    PutWords(relative, file);
  }
  RecordingMidiEngine engine_;
};

// A controller of the modules of UUID A and a module that both write into
// the engine's call log.
class LoggingController : public CModuleController {
 public:
  explicit LoggingController(std::vector<std::string>* log) : log_(log) {}
  // The performance finds its controller by this UUID, so the controller applies to modules of
  // UUID A in any place.
  const uint32_t* GetModuleUUID() const override { return kUuidA.data(); }
  int Detach(CModule*) override {
    log_->push_back("controller Detach");
    return 0;
  }

 private:
  std::vector<std::string>* log_;
};

class LoggingModule : public CModule {
 public:
  explicit LoggingModule(std::vector<std::string>* log) : log_(log) {}
  // Logs the moment of deletion, which places it among the engine's calls.
  ~LoggingModule() override { log_->push_back("old module deleted"); }

 private:
  std::vector<std::string>* log_;
};

TEST_F(PerformanceModules, ReplaceModuleDetachesRemovesLoadsAndAttachesInOrder) {
  PutModule("IF/New/New.KML", "New", 0);
  CPerformance performance;
  // The performance releases its controllers when it is destroyed, so the test does not delete
  // this one.
  performance.Controllers.Add(new LoggingController(&engine_.calls));
  auto* old = new LoggingModule(&engine_.calls);
  old->Info.Key = MakeKey(kUuidA.data(), 2);
  performance.AppendModule(old);
  engine_.calls.clear();
  CModule* module = performance.ReplaceModule("/IF/New/New.KML", 2);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->ContextID(), 2);
  EXPECT_EQ(performance.ModuleCount(), 1);
  // DetachModule 2 appears twice because ReplaceModule calls it first and RemoveModule calls it
  // again. The controller is detached between them, while the module can still be found by its
  // ContextID. Place 2 is not the MIDI module's, so AttachPerformance is missing.
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"DetachModule 2", "controller Detach", "DetachModule 2",
                                                     "old module deleted", "AttachModule 2"}));
}

// Follows the engine's MIDI module through three steps: replaced by a loaded file, removed, and
// replaced by a file that does not exist.
TEST_F(PerformanceModules, TheEngineNeverKeepsAReplacedOrRemovedMidiModule) {
  PutModule("IF/Midi/Midi.KML", "Midi", 124);
  CPerformance performance;
  auto* midi = new CModule();
  midi->SetContextID(124);
  performance.AppendModule(midi);
  performance.AttachToPerformance(&performance);
  ASSERT_EQ(engine_.MidiModule(), midi);

  CModule* replaced = performance.ReplaceModule("/IF/Midi/Midi.KML", 124);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(engine_.MidiModule(), replaced);

  performance.RemoveModule(replaced);
  EXPECT_EQ(engine_.MidiModule(), nullptr);
  // RemoveModule does not delete, so the removed module now belongs to the test.
  replaced->Delete();

  EXPECT_EQ(performance.ReplaceModule("/IF/Missing/Missing.KML", 124), nullptr);
  EXPECT_EQ(engine_.MidiModule(), nullptr);
}

TEST_F(PerformanceModules, ModuleLookupsByContextAndKey) {
  CPerformance performance;
  auto* part = new CModule();
  part->Info.Key = MakeKey(kUuidA.data(), 3);
  performance.AppendModule(part);
  UuidRef key;
  // UUID B belongs to nothing here; ContextID 0 alone is enough to find the performance.
  key = MakeKey(kUuidB.data(), 0);
  EXPECT_EQ(performance.ModuleByUUID(key), &performance);
  EXPECT_EQ(performance.ModuleByContextID(0), &performance);
  EXPECT_EQ(performance.ModuleByContextID(3), part);
  key = MakeKey(kUuidA.data(), 3);
  EXPECT_EQ(performance.ModuleByUUID(key), part);
  // The ContextID is right and the UUID is wrong: the lookup by key finds nothing where the lookup
  // by ContextID would find the part.
  key = MakeKey(kUuidB.data(), 3);
  EXPECT_EQ(performance.ModuleByUUID(key), nullptr);
}

TEST_F(PerformanceModules, ClearAndDestructionTalkToTheEngineInOrder) {
  auto* performance = new CPerformance();
  auto* own = new CParameter();
  performance->AddParameter(own);
  performance->AppendModule(new CModule());
  engine_.calls.clear();
  performance->Clear();
  // The engine is cleared before the modules go and attached after, while destruction, checked
  // below, detaches it first and does not attach it again.
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"Clear", "AttachPerformance"}));
  EXPECT_EQ(performance->ModuleCount(), 0);
  EXPECT_EQ(performance->ParameterCount(), 1);  // the performance's own parameters stay
  EXPECT_EQ(performance->Owner, performance);

  engine_.calls.clear();
  delete performance;
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"AttachPerformance(none)", "Clear"}));
}

TEST(HardwareSlots, NoSlotTableMeansNoSlot) {
  CPerformance performance;
  // The IDs are all those the lookup knows, plus 50, which it does not. Without a table the answer
  // is -1 before the ID matters.
  for (int32_t id : {1, 2, 3, 4, 102, 110, 111, 120, 50}) EXPECT_EQ(performance.FindHardwareSlot(id), -1);
}

}  // namespace

// The host profile may describe DSP slots: a loaded performance then holds the
// one static table, taken from the performance that held it before.
TEST_F(PerformanceFiles, ProfileSlotsGoToTheLastLoadedPerformance) {
  // The profile path is shared by the whole process, so it is kept here and put back at the end.
  const wxString previous = hvGetHostProfilePath();
  PutWords("IF/P.KPF", PerformanceFile(0x01010000, {}));
  struct Case {
    const char* profile;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // {type, DSPs}; empty: no table
  } cases[] = {
      {"", {}},
      {"[dspslots]\nslot1 = 32,2\nSlot2=16,1\nSlot4=33,1\n", {{0, 0}, {32, 2}, {16, 1}}},
      {"[DspSlots]\nSlot1=32,16\nSlot2=33,1\n", {}},  // 17 DSPs
      {"[DspSlots]\nSlot1=32\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    Put("kivo.ini", c.profile);
    hvSetHostProfilePath(wxString::FromUTF8(Local("kivo.ini")));
    std::unique_ptr<CPerformance> first(CPerformance::LoadFile("P.KPF", false));
    // The second load takes the table from the first performance, which therefore holds null
    // although it was loaded from the same profile.
    std::unique_ptr<CPerformance> second(CPerformance::LoadFile("P.KPF", false));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->SlotTable, nullptr);
    if (c.entries.empty()) {
      EXPECT_EQ(second->SlotTable, nullptr);
      continue;
    }
    ASSERT_EQ(second->SlotTable, &DspSlotTable::Static());
    ASSERT_EQ(second->SlotTable->entries.size(), c.entries.size());
    // The numbers run on across the entries: the empty entry uses none, Slot1 has 0 and 1, and
    // Slot2 has 2.
    uint32_t id = 0;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const DspSlotEntry& e = second->SlotTable->entries[i];
      EXPECT_EQ(e.typeCode, c.entries[i].first);
      ASSERT_EQ(e.DspCount(), c.entries[i].second);
      for (const DspDescriptor& d : e.descriptors) EXPECT_EQ(d.w[0], id++);
    }
    // ContextID 120 looks for type code 16, which stands at index 2.
    EXPECT_EQ(second->FindHardwareSlot(120), 2);
  }
  hvSetHostProfilePath(previous);
}
