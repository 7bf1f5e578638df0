/*
 * Checks script values from creation to release: each test makes them through newROCParam or on
 * the stack, reads them back, and gives each heap value up through deleteROCParam unless an array
 * or argument list has taken its reference. The middle tests cover what a copy shares with its
 * source and where the bytes live. The last two follow a method call from the host's side, with
 * arguments read and rewritten by position, then the exceptions that fill the result slot.
 */
#include "platform/base/objects/ROCParam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/RIOObject.h"

TEST(ROCParam, ScalarFormsCarryTypeCodeAndSize) {
  // Size and value are checked separately because they need not agree: the integer 5000000000
  // reads back whole through Long() although its size is reported as 4. Long() on a fraction cuts
  // towards zero, so 2.5 gives 2 and -1.5 gives -1.
  struct Case {
    ROCParam* value;
    int32_t type;
    uint32_t size;
    int64_t asLong;
  } cases[] = {
      {newROCParam(true), ROC_BOOL, 4, 1},
      {newROCParam(-7), ROC_INT, 4, -7},
      {newROCParam(5000000000L), ROC_INT, 4, 5000000000L},
      {newROCParam(2.5f), ROC_FLOAT, 4, 2},
      {newROCParam(-1.5), ROC_DOUBLE, 8, -1},
      {newROCParam(ROC_ARRAY), ROC_ARRAY, 0, 0},
      {newROCParam(), ROC_NONE, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value->Type(), c.type);
    EXPECT_EQ(c.value->GetSize(), c.size);
    EXPECT_EQ(c.value->Long(), c.asLong);
    deleteROCParam(c.value);
  }
}

TEST(ROCParam, StringsAreCopiedInlineUpToEightBytesElseOnTheHeap) {
  char text[] = "1234567";  // 8 bytes with its zero: still inline
  ROCParam* small = newROCParam(text);
  // Changing the source after the call shows that the value holds its own copy of the text.
  text[0] = 'X';
  EXPECT_STREQ(small->String(), "1234567");
  EXPECT_EQ(small->GetSize(), 8u);
  ROCParam* large = newROCParam("a longer string");
  EXPECT_EQ(large->GetSize(), 16u);
  // Tells inline from heap storage by address: inline bytes lie within the ROCParam itself, heap
  // bytes outside it.
  auto inside = [](const ROCParam* p) {
    auto* bytes = static_cast<const char*>(p->Data());
    auto* self = reinterpret_cast<const char*>(p);
    return bytes >= self && bytes < self + sizeof(ROCParam);
  };
  EXPECT_TRUE(inside(small));
  EXPECT_FALSE(inside(large));
  ROCParam* copy = newROCParam(large);
  EXPECT_NE(copy->Data(), large->Data());
  EXPECT_STREQ(copy->String(), "a longer string");
  // A value rewritten from its own bytes keeps them.
  large->SetStr(large->String() + 2);
  EXPECT_STREQ(large->String(), "longer string");
  large->SetSize(3);
  // Compared by length, since cutting the size to 3 leaves "lon" without a terminating zero.
  EXPECT_EQ(std::memcmp(large->Data(), "lon", 3), 0);
  for (ROCParam* p : {small, large, copy}) deleteROCParam(p);
}

TEST(ROCParam, ArraysCountFourBytesPerElementAndCopyDeeply) {
  ROCParam* array = newROCParam(ROC_ARRAY);
  // The array takes over the reference of each new element, so the elements are not released here;
  // they go with the array.
  array->AppendElement(newROCParam(1));
  array->AppendElement(newROCParam("two"));
  EXPECT_EQ(array->GetSize(), 8u);
  EXPECT_EQ(array->ElementCount(), 2u);
  ROCParam* copy = newROCParam(array);
  // Rewriting the element in the source must not show in the copy, which has its own element
  // values rather than further references to the same ones.
  array->Element(1)->SetStr("changed");
  EXPECT_STREQ(copy->Element(1)->String(), "two");
  EXPECT_EQ(copy->Element(2), nullptr);
  // An array's size is given in bytes, so 4 keeps one element of the two.
  copy->SetSize(4);
  EXPECT_EQ(copy->ElementCount(), 1u);
  deleteROCParam(array);
  deleteROCParam(copy);
}

TEST(ROCParam, ReferenceCountFreesOnLastRelease) {
  ROCParam* value = newROCParam(3);
  // A new value starts with one reference; this makes two, ReleaseRef leaves one, and
  // deleteROCParam drops the last.
  value->AddRef();
  EXPECT_EQ(value->ReleaseRef(), 1);
  EXPECT_EQ(value->Int(), 3);
  deleteROCParam(value);
  deleteROCParam(nullptr);
}

TEST(ROCParam, AValueWhoseObjectHasGoneHoldsNoneAndSoDoItsCopies) {
  auto* object = new RIOObject;
  ROCParam value(object, nullptr);
  ROCParam copy(value);
  EXPECT_EQ(value.Object(), object);
  EXPECT_EQ(copy.Object(), object);
  delete object;
  EXPECT_EQ(value.Object(), nullptr);
  EXPECT_TRUE(value.IsNullObject());
  // Copying a value whose object is gone must not bring the object back to life in the copy.
  ROCParam later(value);  // copied after the object went
  EXPECT_EQ(later.Object(), nullptr);
  // A new object at whatever address is not the one the value took.
  std::vector<RIOObject*> fresh;
  // With this many allocations the freed address is likely to be used again. A value that compared
  // addresses alone would then take the newcomer for its old object; the serial it keeps tells
  // them apart.
  for (int i = 0; i < 64; ++i) fresh.push_back(new RIOObject);
  EXPECT_EQ(value.Object(), nullptr);
  EXPECT_EQ(copy.Object(), nullptr);
  for (RIOObject* o : fresh) delete o;
}

TEST(ROCParams, PositionsCountFromOneAndArgumentsCanBeRewritten) {
  ROCParams args;
  args.AddTail(newROCParam(10));
  args.AddTail(newROCParam("x"));
  EXPECT_EQ(args.Count(), 2u);
  EXPECT_EQ(args.Arg(0), nullptr);
  EXPECT_EQ(args.Arg(1)->Int(), 10);
  EXPECT_EQ(args.Arg(3), nullptr);
  // Rewriting in place also changes the type, here from string to integer, while the list keeps
  // the same value object at that position.
  args.Arg(2)->SetInt(42);  // an out-argument
  EXPECT_EQ(args.Arg(2)->Type(), ROC_INT);
  EXPECT_EQ(args.Arg(2)->Int(), 42);
}

TEST(PepExceptions, FillTheSlotWithKindAndArgumentsAndAnswerNonZero) {
  struct Case {
    int answer;
    const char* kind;
    std::vector<std::string> args;
  };
  // The first slot already holds a value and the others are null, so both a result being replaced
  // and an empty slot are covered.
  ROCParam* slots[6] = {newROCParam(1), nullptr, nullptr, nullptr, nullptr, nullptr};
  // The exception calls run while this table is being built, so every slot is filled before the
  // loop reads it. Numeric arguments are expected as text, position 1 as "1".
  Case cases[] = {
      {PepArgTypeException(&slots[0], "C::M", "Index", 1, 2), "PepArgTypeException", {"C::M", "Index", "1", "2"}},
      {PepArgPTypeException(&slots[1], "C::M", "CInstrument", "ROCAlgo", 1), "PepArgPTypeException",
       {"C::M", "CInstrument", "ROCAlgo", "1"}},
      {PepArgDispatchException(&slots[2], "C::M", "CModule", "PepKivo", 3), "PepArgDispatchException",
       {"C::M", "CModule", "PepKivo", "3"}},
      {PepArgValueException(&slots[3], "C::M", "Index", 1), "PepArgValueException", {"C::M", "Index", "1"}},
      {PepArgUserException(&slots[4], "C::M", "too long", 5), "PepArgUserException", {"C::M", "too long", "5"}},
      {PepException(&slots[5], "%s: No program loaded.", "C::M"), "PepException", {"C::M: No program loaded."}},
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NE(cases[i].answer, 0);
    ASSERT_NE(slots[i], nullptr);
    EXPECT_EQ(slots[i]->Type(), ROC_EXCEPTION);
    EXPECT_STREQ(slots[i]->ExceptionKind(), cases[i].kind);
    EXPECT_EQ(slots[i]->ExceptionArgs(), cases[i].args);
    deleteROCParam(slots[i]);
  }
}
