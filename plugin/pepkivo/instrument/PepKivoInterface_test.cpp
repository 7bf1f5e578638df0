/*
 * Exercises PepKivoInterface the way a script reaches it: the wrapper is made by class name,
 * methods are mostly called by name, and most results are compared as printed text. The suite
 * registers PepKivo too, because KivoByIndex hands out wrappers of that class. Every test gets a
 * new interface wrapper with its own instrument list, so a resize in one test does not change the
 * list of the next.
 */
#include "plugin/pepkivo/instrument/PepKivoInterface.h"

#include <gtest/gtest.h>

#include "platform/base/objects/ROCAtom.h"
#include "platform/base/objects/ValueText.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/pepkivo/instrument/PepKivo.h"

namespace {

// The two classes set up and registered with the host as the plug-in does.
class PepKivoInterfaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PepKivo::SetUp();
    PepKivoInterface::SetUp();
    PepNewDllInfoTag("PepKivoTest", &const_cast<PepDllRegisterClass&>(PepKivo::Record()));
    PepNewDllInfoTag("PepKivoTest", &const_cast<PepDllRegisterClass&>(PepKivoInterface::Record()));
  }
  // Persistent wrappers can outlive the test that obtained them, so they are released while their
  // classes are still registered. Only then is the plug-in forgotten, and the exit handlers run
  // last.
  static void TearDownTestSuite() {
    PepReleaseKeptWrappers();
    PepForgetDll("PepKivoTest");
    PluginExitHandlers().RunAll();
  }
  void SetUp() override { wrapper_ = PepMakeWrapper("PepKivoInterface", nullptr); }
  void TearDown() override {
    wrapper_->DropHostRef();
    // Puts the table back to two entries after the wrapper is gone, so the next test starts from
    // them whatever this one did.
    ROCAtom::SetHardwareTable({251, 251});
  }

  // Calls a method by name with integer, string or object arguments and
  // answers the result as nimbo prints it.
  std::string Call(const char* method, std::vector<ROCParam*> args = {}) {
    ROCParams list;
    for (ROCParam* arg : args) list.AddTail(arg);
    ROCParam* result = nullptr;
    int answer = wrapper_->CallFunctionIndirect(method, &list, &result);
    std::string text = ValueText(result);
    // Holds in both directions: a nonzero return needs an exception as result, and a zero return
    // must not come with one. The text is taken before the result is deleted and doubles as the
    // failure message.
    EXPECT_EQ(answer != 0, result && result->Type() == ROC_EXCEPTION) << text;
    deleteROCParam(result);
    return text;
  }

  PepKivoInterface& Interface() { return *static_cast<PepKivoInterface*>(wrapper_); }
  PepDispatch* wrapper_ = nullptr;
};

}  // namespace

TEST_F(PepKivoInterfaceTest, KivoCountAnswersTheOldCountAndResizes) {
  EXPECT_EQ(Call("KivoCount"), "2");
  EXPECT_EQ(Call("KivoCount", {newROCParam(5)}), "2");
  EXPECT_EQ(Call("KivoCount"), "5");
  EXPECT_EQ(Call("KivoCount", {newROCParam(0)}), "5");
  // Shrinking to 0 also gives up the list's slots, not just its instruments.
  EXPECT_EQ(Interface().Instruments().SlotCapacity(), 0u);
  Call("KivoCount", {newROCParam(2)});
  // A negative count acts as 0: the call still answers the old count 2, and the next query answers
  // 0.
  EXPECT_EQ(Call("KivoCount", {newROCParam(-3)}), "2");
  EXPECT_EQ(Call("KivoCount"), "0");
  // A string is refused even when it spells a number; it is not converted.
  EXPECT_EQ(Call("KivoCount", {newROCParam("5")}),
            "error: PepArgTypeException PepKivoInterface::KivoCount NewCount 1 1");
}

TEST_F(PepKivoInterfaceTest, KivoByIndexHandsInstrumentsAsPepKivo) {
  // With two instruments, 0 and 1 are the valid indexes, 2 is the first one past the end and -1
  // lies below the range. Those last two are value errors, while a string and a missing argument
  // both give the same type error.
  const std::string value = "error: PepArgValueException PepKivoInterface::KivoByIndex Index 1";
  struct Case {
    std::vector<ROCParam*> args;
    std::string expected;
  } cases[] = {
      {{newROCParam(0)}, "<PepKivo>"},
      {{newROCParam(1)}, "<PepKivo>"},
      {{newROCParam(2)}, value},
      {{newROCParam(-1)}, value},
      {{newROCParam("0")}, "error: PepArgTypeException PepKivoInterface::KivoByIndex Index 1 1"},
      {{}, "error: PepArgTypeException PepKivoInterface::KivoByIndex Index 1 1"},
  };
  for (Case& c : cases) EXPECT_EQ(Call("KivoByIndex", c.args), c.expected);
}

TEST_F(PepKivoInterfaceTest, TheSameInstrumentGivesTheSamePersistentWrapper) {
  ROCParams args;
  args.AddTail(newROCParam(1));
  ROCParam* first = nullptr;
  ROCParam* second = nullptr;
  ASSERT_EQ(wrapper_->CallFunctionIndirect("KivoByIndex", &args, &first), 0);
  // The second call reuses the argument list, so both results ask for instrument 1 and must share
  // one wrapper.
  ASSERT_EQ(wrapper_->CallFunctionIndirect("KivoByIndex", &args, &second), 0);
  EXPECT_EQ(first->Dispatch(), second->Dispatch());
  EXPECT_EQ(first->Object(), Interface().Instruments().At(1));
  // The wrapper can also be found from the instrument itself, and it is the same one again.
  EXPECT_EQ(Dispatcher(first->Object()), first->Dispatch());
  deleteROCParam(first);
  deleteROCParam(second);
}

TEST_F(PepKivoInterfaceTest, WrappersOfDeletedInstrumentsLoseThem) {
  ROCParams args;
  args.AddTail(newROCParam(1));
  ROCParam* kept = nullptr;
  ASSERT_EQ(wrapper_->CallFunctionIndirect("KivoByIndex", &args, &kept), 0);
  auto* kivo = static_cast<PepKivo*>(kept->Dispatch());
  EXPECT_NE(kivo->Instrument(), nullptr);
  Call("KivoCount", {newROCParam(1)});  // deletes instrument 1
  // The script's value keeps the wrapper alive, but the wrapper no longer points at the deleted
  // instrument.
  EXPECT_EQ(kivo->Instrument(), nullptr);
  EXPECT_EQ(ValueText(kept), "<PepKivo>");

  // A list destroyed with its interface does the same.
  ROCParams first;
  // Instrument 0 is the one left after the list was cut to 1.
  first.AddTail(newROCParam(0));
  ROCParam* other = nullptr;
  ASSERT_EQ(wrapper_->CallFunctionIndirect("KivoByIndex", &first, &other), 0);
  wrapper_->DropHostRef();
  // A new wrapper is made at once because TearDown drops whatever wrapper_ holds.
  wrapper_ = PepMakeWrapper("PepKivoInterface", nullptr);
  EXPECT_EQ(static_cast<PepKivo*>(other->Dispatch())->Instrument(), nullptr);
  deleteROCParam(kept);
  deleteROCParam(other);
}

TEST_F(PepKivoInterfaceTest, AdjustModuleChecksItsArgument) {
  ROCAlgo module;
  // An instrument serves below as an object of the wrong kind: it passes the object type check and
  // fails the ROCAlgo check.
  ROCParam* instrument = nullptr;
  {
    ROCParams args;
    args.AddTail(newROCParam(0));
    wrapper_->CallFunctionIndirect("KivoByIndex", &args, &instrument);
  }
  const char* label = "PepKivoInterface::AdjustModule";
  struct Case {
    std::vector<ROCParam*> args;
    std::string expected;
  } cases[] = {
      // A host algorithm without a host module: nothing to convert, no value.
      {{new ROCParam(&module, nullptr)}, ValueText(nullptr)},
      {{newROCParam(ROC_OBJECT)}, std::string("error: PepArgValueException ") + label + " ModuleToAdjust 1"},
      {{newROCParam(instrument)}, std::string("error: PepArgPTypeException ") + label + " CInstrument ROCAlgo 1"},
      {{newROCParam(3)}, std::string("error: PepArgTypeException ") + label + " ModuleToAdjust 11 1"},
      {{}, std::string("error: PepArgTypeException ") + label + " ModuleToAdjust 11 1"},
  };
  for (Case& c : cases) EXPECT_EQ(Call("AdjustModule", c.args), c.expected);
  deleteROCParam(instrument);
}

TEST_F(PepKivoInterfaceTest, TwoInterfacesHoldSeparateInstruments) {
  PepDispatch* other = PepMakeWrapper("PepKivoInterface", nullptr);
  auto& a = Interface().Instruments();
  auto& b = static_cast<PepKivoInterface*>(other)->Instruments();
  EXPECT_EQ(a.Count(), b.Count());
  // Equal counts alone would not show separate lists; the first instruments must be different
  // objects.
  EXPECT_NE(a.At(0), b.At(0));
  other->DropHostRef();
}
