// PepKivo's performance rows, over a temporary mirror.
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/objects/ScriptObject.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/performance/ModelObjectTypes.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/pepkivo/instrument/PepKivo.h"

namespace {

constexpr uint32_t kKPF = 0x0046504B;
// {64973D85-36F1-4409-82B4-B82FE9DE0E23}: the value of the settings file.
const Words kSettingsValueUuid{0x64973D85, 0x440936F1, 0x2FB8B482, 0x230EDEE9};

// A performance named Demo whose one own parameter takes the settings value.
Words DemoPerformance() {
  // The parameter is stored with value 1, while the settings file written in SetUp holds 7 for the
  // same uuid. Tests can therefore read from 1 or 7 whether the wake-up step ran. The words must
  // stay in this order, because the file is read as one stream.
  Words w{kKPF, 0x01010000, 6, 0, 0};
  w << StringWords("Demo") << Words{0, 0, 0, 0, 0, 0} << Words{1, 28, 0} << kSettingsValueUuid;
  w << Words{0, ShortInt(1), 0, 0, 0, 0, 0x7FFFFFFF, 0x42C80000, 0, 0, 0};
  w << StringWords("Contrast") << StringWords("") << Words{0};
  return w << Words{0, 0, 0, 0};  // no lists; reserved word, no modules, no display
}

class PepKivoPerformanceRows : public ModelFileFixture {
 protected:
  using Method = int (PepKivo::*)(ROCParams*, ROCParam**);

  // GoogleTest calls this again when the tests are repeated in one process; the flag keeps the
  // class and the type table from being set up twice.
  static void SetUpTestSuite() {
    static bool classReady = false;
    if (!classReady) {
      PepKivo::SetUp();
      ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES});  // as the plug-in's set-up does
    }
    classReady = true;
  }
  void SetUp() override {
    ModelFileFixture::SetUp();
    // The instrument must exist before the wrapper, which the factory ties to it. The files come
    // after the base SetUp, which prepares the mirror they are written to.
    instrument_ = std::make_unique<CInstrument>();
    wrapper_ = static_cast<PepKivo*>(PepKivo::Factory(instrument_.get()));
    PutWords("IF/Demo/Demo.KPF", DemoPerformance());
    PutWords("IF/Settings.kse", {0x0045534B, 6, 0x74646373, 1, 7});
  }
  void TearDown() override {
    // The results go first, as they can refer to the wrapper and to objects of the instrument. The
    // wrapper is released next, then the instrument, and the mirror last.
    for (ROCParam* r : results_) deleteROCParam(r);
    wrapper_->Release();
    instrument_.reset();
    ModelFileFixture::TearDown();
  }
  // Calls the method through its member pointer, without the lookup by name. The result is kept
  // until TearDown, so callers must not delete the object they get. Null stands both for no result
  // and for a result without an object.
  RIOObject* Run(Method method, std::initializer_list<ROCParam*> args = {}) {
    ROCParams list;
    for (ROCParam* a : args) list.AddTail(a);
    ROCParam* result = nullptr;
    (wrapper_->*method)(&list, &result);
    results_.push_back(result);
    return result != nullptr ? result->Object() : nullptr;
  }
  CPerformance* Current() { return static_cast<CPerformance*>(instrument_->CurrentPerformance()); }

  RecordingMidiEngine engine_;
  std::unique_ptr<CInstrument> instrument_;
  PepKivo* wrapper_ = nullptr;
  std::vector<ROCParam*> results_;
};

TEST_F(PepKivoPerformanceRows, LoadPerformanceMakesTheFileTheCurrentPerformance) {
  RIOObject* loaded = Run(&PepKivo::LoadPerformance, {newROCParam("Demo/Demo.KPF")});
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded, Current());
  EXPECT_EQ(Run(&PepKivo::Performance), loaded);
  EXPECT_EQ(Current()->Instrument, instrument_.get());
  // The wake-up step gave the settings file's value to its parameter.
  EXPECT_EQ(ValueKinds::ValueWord(Current()->ParameterAt(0)->Value), 7u);

  // False as second argument leaves out the wake-up step, so the parameter keeps the 1 from the
  // performance file.
  RIOObject* without = Run(&PepKivo::LoadPerformance, {newROCParam("Demo/Demo.KPF"), newROCParam(false)});
  EXPECT_EQ(without, Current());
  EXPECT_EQ(ValueKinds::ValueWord(Current()->ParameterAt(0)->Value), 1u);

  EXPECT_EQ(Run(&PepKivo::LoadPerformance, {newROCParam("Demo/Missing.KPF")}), nullptr);
  // A failed load does not keep the earlier performance: the instrument is left with none.
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(Run(&PepKivo::Performance), nullptr);
}

// The image and the mapping lie beside the performance and share its base name, followed by 44100.
// The mapping begins with the uuid of Demo's parameter, so running the DSP step gives that
// parameter one link. Only the third argument turns the step off; the second stays true in the
// first load, so that nothing else differs.
TEST_F(PepKivoPerformanceRows, TheDspStepRunsUnlessItIsTurnedOff) {
  Put("IF/Demo/Demo44100.KDP", "image");
  Words mapping{kSettingsValueUuid};
  mapping << Words{0, 1, 15, 0x40} << Words{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  PutWords("IF/Demo/Demo44100.sz", mapping);
  Run(&PepKivo::LoadPerformance, {newROCParam("Demo/Demo.KPF"), newROCParam(true), newROCParam(false)});
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->ParameterAt(0)->Resolved()->DspLinks.GetCount(), 0u);
  Run(&PepKivo::LoadPerformance, {newROCParam("Demo/Demo.KPF")});
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->ParameterAt(0)->Resolved()->DspLinks.GetCount(), 1u);
}

TEST_F(PepKivoPerformanceRows, StartUpCreateAndTemporaryPerformances) {
  // There is no start-up file yet, so nothing is loaded.
  EXPECT_EQ(Run(&PepKivo::LoadStartUp), nullptr);
  PutWords("IF/STARTUP/STARTUP.KPF", DemoPerformance());
  EXPECT_NE(Run(&PepKivo::LoadStartUp), nullptr);
  // The value 7 shows that the start-up load runs the wake-up step as well.
  EXPECT_EQ(ValueKinds::ValueWord(Current()->ParameterAt(0)->Value), 7u);

  RIOObject* created = Run(&PepKivo::CreatePerformance);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created, Current());
  // The new performance takes the place of the loaded one and starts without modules.
  EXPECT_EQ(Current()->ModuleCount(), 0);
  EXPECT_EQ(Current()->Instrument, instrument_.get());

  // The temporary performance belongs to the wrapper: repeated calls give the same object, it is
  // not the current performance, and it has no instrument.
  RIOObject* temporary = Run(&PepKivo::TempPerformance);
  ASSERT_NE(temporary, nullptr);
  EXPECT_NE(temporary, Current());
  EXPECT_EQ(Run(&PepKivo::TempPerformance), temporary);
  EXPECT_EQ(static_cast<CPerformance*>(temporary)->Instrument, nullptr);
}

TEST_F(PepKivoPerformanceRows, WakeUpChangesReachTheScriptsCallbackObject) {
  PepScriptObject* callback = PepScriptObject::NewModule({"KivoCBSetParameter"});
  Run(&PepKivo::KivoCallBack, {new ROCParam(callback->Target(), callback)});
  Run(&PepKivo::LoadPerformance, {newROCParam("Demo/Demo.KPF")});
  // Loading changes the one parameter from 1 to 7, which makes exactly one report.
  ASSERT_EQ(callback->Calls().size(), 1u);
  EXPECT_EQ(callback->Calls()[0].rfind("KivoCBSetParameter(", 0), 0u) << callback->Calls()[0];

  // A parameter that does not report to the PC stays silent.
  CParameter* parameter = Current()->ParameterAt(0)->Resolved();
  parameter->Flags |= CParameter::kDisableSend2PC;
  // Send is called directly, so only the flag can keep the count at 1.
  parameter->Send();
  EXPECT_EQ(callback->Calls().size(), 1u);
  // A null object takes the callback away again before the wrapper is torn down.
  Run(&PepKivo::KivoCallBack, {new ROCParam(static_cast<RIOObject*>(nullptr), nullptr)});
}

TEST_F(PepKivoPerformanceRows, AControllerReportsOnlyARealChangeAndNeverEchoes) {
  PepScriptObject* callback = PepScriptObject::NewModule({"KivoCBSetParameter"});
  Run(&PepKivo::KivoCallBack, {new ROCParam(callback->Target(), callback)});
  Run(&PepKivo::LoadPerformance, {newROCParam("Demo/Demo.KPF")});
  CParameter* parameter = Current()->ParameterAt(0)->Resolved();
  // With this range the controller value comes through unscaled, so the 100 sent below is stored
  // as 100.
  parameter->RangeMax = 127;
  parameter->MIDIController = 0x00B0700;
  // Loading has already reported the wake-up change, so the checks below compare with this count
  // and not with zero.
  const size_t before = callback->Calls().size();
  // Drops what the load may have sent, so that the engine's record covers only the controller
  // changes.
  engine_.calls.clear();

  // The settings file left the parameter at 7, so this is no change and must not reach the script.
  parameter->SetFromMidi(7, false);  // the value it holds already
  EXPECT_EQ(callback->Calls().size(), before);
  parameter->SetFromMidi(100, false);
  EXPECT_EQ(ValueKinds::ValueWord(parameter->Value), 100u);
  EXPECT_EQ(callback->Calls().size(), before + 1);
  EXPECT_TRUE(engine_.calls.empty());  // no controller output back to the instrument
  Run(&PepKivo::KivoCallBack, {new ROCParam(static_cast<RIOObject*>(nullptr), nullptr)});
}

}  // namespace
