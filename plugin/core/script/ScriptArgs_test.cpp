/*
 * Runs the argument checks and answers against hand-built argument lists. Most tests are tables of
 * cases whose expected outcome is one string, either "ok" or the exception's kind followed by its
 * arguments, so a row pins down both which check failed and what it reported. L stands in as the
 * method label throughout. The last test covers the answers and what becomes of the slot's old
 * value.
 */
#include "plugin/core/script/ScriptArgs.h"

#include <gtest/gtest.h>

#include "platform/base/objects/PepDispatch.h"

namespace {

using namespace ScriptArgs;

// The result is read only after a failure, because a check that passes leaves the slot null.
std::string Outcome(int answer, ROCParam* result) {
  if (answer == 0) return "ok";
  std::string text = result->ExceptionKind();
  for (const std::string& arg : result->ExceptionArgs()) text += " " + arg;
  return text;
}

}  // namespace

TEST(ScriptArgs, RequiredAndOptionalByPositionAndType) {
  ROCParams args;
  args.AddTail(newROCParam(7));
  args.AddTail(newROCParam("s"));
  // The exception carries label, argument name, wanted type and position. Asking for ROC_STRING at
  // position 1, where an integer stands, gives "L Arg 5 1": the 5 is the type asked for, not the
  // one found.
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
    // Starts as a non-null dummy that is never followed, so a check that forgot to clear out on
    // failure or absence would show up in the present column.
    ROCParam* out = reinterpret_cast<ROCParam*>(1);
    int answer = c.optional ? OptionalArgument(&args, &result, "L", "Arg", c.type, c.position, &out)
                            : RequiredArgument(&args, &result, "L", "Arg", c.type, c.position, &out);
    EXPECT_EQ(Outcome(answer, result), c.expected) << c.position;
    EXPECT_EQ(out != nullptr, c.present);
    deleteROCParam(result);
  }
}

TEST(ScriptArgs, ObjectArgumentsAreTestedForNullKindAndClass) {
  ROCAlgo module;
  RIOObject other;
  // An argument that exists but holds no object, which is a value error here and not a type error.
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
    // The object is handed out exactly when the check passes; on failure the caller gets null.
    EXPECT_EQ(object != nullptr, answer == 0);
    PepDispatch* wrapper = nullptr;
    answer = CheckWrapperClass(c.arg, &result, "L", "M", 1, "PepKivo", &wrapper);
    EXPECT_EQ(Outcome(answer, result), c.classOutcome);
    deleteROCParam(result);
  }
}

// Types of all arguments are tested before what any object argument holds.
TEST(ScriptArgs, TypesOfAllArgumentsComeBeforeObjectKinds) {
  RIOObject notAPad;
  ROCPad pad;
  // In the first row both arguments are wrong: the first holds no pad and Count is missing. The
  // outcome names position 2, because types are settled first. Once Count is there, the second row
  // reports the kind at position 1.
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

// The forms where an empty entry counts as absent: a required one is still a
// type error, and an object argument holding no object passes.
TEST(ScriptArgs, EmptyEntriesCountAsAbsentInCheckTypeAndCheckAlgo) {
  ROCAlgo module;
  RIOObject other;
  ROCParams args;
  // Position 1 is there but empty, 2 holds a module, 3 an object of another kind, 4 an object
  // argument without an object, and 5 does not exist.
  args.AddTail(newROCParam(ROC_NONE));
  args.AddTail(new ROCParam(&module, nullptr));
  args.AddTail(new ROCParam(&other, nullptr));
  args.AddTail(new ROCParam(nullptr, nullptr));
  EXPECT_EQ(Present(&args, 1), nullptr);
  EXPECT_NE(Present(&args, 2), nullptr);
  // The last row fails inside CheckAlgo's call to CheckType, so it reports the type code of
  // ROC_OBJECT, 11, and not a kind. Row four passes although required, because an empty entry is
  // refused only by its type and position 4 has the right one.
  struct Case {
    bool algo;
    uint32_t position;
    bool required;
    std::string expected;
  } cases[] = {
      {false, 1, false, "ok"},
      {false, 1, true, "PepArgTypeException L A 1 1"},
      {false, 2, true, "PepArgTypeException L A 1 2"},
      {true, 1, false, "ok"},
      {true, 2, true, "ok"},
      {true, 3, true, "PepArgPTypeException L RIOObject ROCAlgo 3"},
      {true, 4, true, "ok"},
      {true, 5, true, "PepArgTypeException L A 11 5"},
  };
  for (const Case& c : cases) {
    ROCParam* result = nullptr;
    int answer = c.algo ? CheckAlgo(&args, c.position, c.required, "L", "A", &result)
                        : CheckType(&args, c.position, ROC_INT, c.required, "L", "A", &result);
    EXPECT_EQ(Outcome(answer, result), c.expected) << c.position;
    deleteROCParam(result);
  }
}

// An answer takes the place of what the slot held; with no slot it is let go of.
TEST(ScriptArgs, AnswersReplaceWhatTheSlotHeld) {
  // The slot starts out filled, so the first answer already has an old value to replace.
  ROCParam* result = newROCParam(7);
  EXPECT_EQ(AnswerLong(&result, 9), 0);
  EXPECT_EQ(result->Long(), 9);
  EXPECT_EQ(Answer(&result, true), 0);
  EXPECT_TRUE(result->Bool());
  EXPECT_EQ(AnswerNothing(&result), 0);
  EXPECT_EQ(result, nullptr);
  // With no slot nothing can be read back, so only the 0 is checked.
  EXPECT_EQ(Answer(nullptr, newROCParam("let go")), 0);
}
