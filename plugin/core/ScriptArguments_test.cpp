/*
 * Tests the argument checks through tables of cases. Each outcome is flattened by Outcome into one
 * line of text, so a single comparison covers the exception's kind, its arguments and their order.
 * The last test runs ScriptArgs::Check, where the order of the two passes decides which exception
 * appears.
 */
#include "plugin/core/ScriptArguments.h"

#include <gtest/gtest.h>

#include "platform/base/PepDispatch.h"
#include "plugin/core/ScriptArgs.h"

namespace {

// An answer of 0 gives "ok" without touching result, which is still null then. A failure gives the
// kind and its arguments, as in "PepArgTypeException L Arg 5 1": label, argument name, wanted type
// code, position.
std::string Outcome(int answer, ROCParam* result) {
  if (answer == 0) return "ok";
  std::string text = result->ExceptionKind();
  for (const std::string& arg : result->ExceptionArgs()) text += " " + arg;
  return text;
}

}  // namespace

// Two arguments are present, an integer at 1 and a string at 2, so position 3 is the absent one.
// There the required check fails and the optional one passes with no value.
TEST(ScriptArguments, RequiredAndOptionalByPositionAndType) {
  ROCParams args;
  args.AddTail(newROCParam(7));
  args.AddTail(newROCParam("s"));
  struct Case {
    bool optional;
    int32_t type;
    uint32_t position;
    std::string expected;
    bool present;
  } cases[] = {
      {false, ROC_INT, 1, "ok", true},
      {false, ROC_STRING, 1, "PepArgTypeException L Arg 5 1", false},
      {false, ROC_INT, 3, "PepArgTypeException L Arg 1 3", false},
      {true, ROC_INT, 3, "ok", false},
      {true, ROC_INT, 2, "PepArgTypeException L Arg 1 2", false},
      {true, ROC_STRING, 2, "ok", true},
  };
  for (const Case& c : cases) {
    ROCParam* result = nullptr;
    // Starts as a non-null dummy that is never dereferenced, so a check that forgot to clear *out
    // would fail the comparison below.
    ROCParam* out = reinterpret_cast<ROCParam*>(1);
    int answer = c.optional ? OptionalArgument(&args, &result, "L", "Arg", c.type, c.position, &out)
                            : RequiredArgument(&args, &result, "L", "Arg", c.type, c.position, &out);
    EXPECT_EQ(Outcome(answer, result), c.expected) << c.position;
    EXPECT_EQ(out != nullptr, c.present);
    deleteROCParam(result);
  }
}

// Each object goes through both checks. The ROCAlgo passes the kind test yet fails the class test,
// which shows that the two are independent.
TEST(ScriptArguments, ObjectArgumentsAreTestedForNullKindAndClass) {
  ROCAlgo module;
  RIOObject other;
  ROCParam nullObject(nullptr, nullptr);
  ROCParam moduleArg(&module, nullptr);
  ROCParam otherArg(&other, nullptr);
  struct Case {
    const ROCParam* arg;
    std::string kindOutcome;
    std::string classOutcome;
  } cases[] = {
      {&nullObject, "PepArgValueException L M 1", "PepArgValueException L M 1"},
      {&moduleArg, "ok", "PepArgDispatchException L ROCAlgo PepKivo 1"},
      {&otherArg, "PepArgPTypeException L RIOObject ROCAlgo 1", "PepArgDispatchException L RIOObject PepKivo 1"},
  };
  for (const Case& c : cases) {
    ROCParam* result = nullptr;
    RIOObject* object = nullptr;
    int answer = CheckHostObjectKind(c.arg, &result, "L", "M", 1, &RIOObject::isROCAlgo, "ROCAlgo", &object);
    EXPECT_EQ(Outcome(answer, result), c.kindOutcome);
    // The object comes back exactly when the check passed.
    EXPECT_EQ(object != nullptr, answer == 0);
    PepDispatch* wrapper = nullptr;
    answer = CheckWrapperClass(c.arg, &result, "L", "M", 1, "PepKivo", &wrapper);
    EXPECT_EQ(Outcome(answer, result), c.classOutcome);
    deleteROCParam(result);
  }
}

// Types of all arguments are tested before what any object argument holds.
TEST(ScriptArgs, TypesOfAllArgumentsComeBeforeObjectKinds) {
  // With Count missing, the wrong kind in argument 1 goes unreported and the type exception for
  // argument 2 wins. Once Count is there, the same object gives the kind exception.
  RIOObject notAPad;
  ROCPad pad;
  struct Case {
    RIOObject* first;
    bool withSecond;
    std::string expected;
  } cases[] = {
      {&notAPad, false, "PepArgTypeException L Count 1 2"},
      {&notAPad, true, "PepArgPTypeException L RIOObject ROCPad 1"},
      {&pad, true, "ok"},
  };
  for (const Case& c : cases) {
    ROCParams args;
    args.AddTail(new ROCParam(c.first, nullptr));
    if (c.withSecond) args.AddTail(newROCParam(3));
    ROCParam* result = nullptr;
    int answer = ScriptArgs::Check(&args, &result, "L", {{"Pad", ROC_OBJECT, false, "ROCPad"}, {"Count", ROC_INT}});
    EXPECT_EQ(Outcome(answer, result), c.expected);
    deleteROCParam(result);
  }
}
