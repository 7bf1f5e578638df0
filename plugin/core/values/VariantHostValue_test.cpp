/*
 * Checks how a Variant takes its content from a host value and gives it back, either into an
 * existing ROCParam or as a new one, and how type numbers map between the two sides. The longer
 * tests run over tables whose rows hold an input, the flag passed and the expected outcome. Host
 * values are raw pointers made while a table is built, and the loop that reaches a row hands its
 * pointer to HostValue for deletion. The tests share no state and may run in any order.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/objects/ROCParam.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/core/values/VariantArray.h"
#include "plugin/core/values/VariantTestValues.h"

namespace {

// Owns one host value and deletes it at the end of the scope, also when an ASSERT leaves the test
// early. It must not be copied, since both copies would delete the same pointer.
struct HostValue {
  ROCParam* p;
  explicit HostValue(ROCParam* value) : p(value) {}
  ~HostValue() { deleteROCParam(p); }
  ROCParam& operator*() const { return *p; }
  ROCParam* operator->() const { return p; }
};

// Appends the elements in the order given. Callers delete the array alone and keep no pointer to
// an element.
ROCParam* HostArray(std::initializer_list<ROCParam*> elements) {
  ROCParam* array = newROCParam(ROC_ARRAY);
  for (ROCParam* e : elements) array->AppendElement(e);
  return array;
}

TEST(VariantFromHost, ScalarsAndStrings) {
  struct Case {
    const char* name;
    ROCParam* host;
    Variant start;
    // With false the starting value must already be of a fitting kind. For a number array a
    // payload of the other number type fits too, so the 0x20 value in the last row becomes 0x10.
    bool convert;
    bool result;
    Variant expected;
  } cases[] = {
      {"int", newROCParam(7), Variant(), true, true, IntValue(7)},
      {"int needs an integer", newROCParam(7), Variant(), false, false, Variant()},
      {"int into an integer", newROCParam(7), IntValue(1), false, true, IntValue(7)},
      {"bool", newROCParam(true), StringValue("x"), true, true, IntValue(1)},
      {"float", newROCParam(2.5f), Variant(), true, true, FloatValue(2.5f)},
      {"float needs a float", newROCParam(2.5f), IntValue(3), false, false, IntValue(3)},
      {"string", newROCParam("hello world"), Variant(), true, true, StringValue("hello world")},
      {"string needs a string", newROCParam("hi"), IntValue(3), false, false, IntValue(3)},
      {"string into a string", newROCParam("hi"), StringValue("old"), false, true,
       StringValue("hi")},
      {"double is not taken", newROCParam(1.0), IntValue(3), true, false, IntValue(3)},
      {"empty host array", newROCParam(ROC_ARRAY), IntValue(3), true, false, IntValue(3)},
      {"integer array", HostArray({newROCParam(1), newROCParam(-2), newROCParam(3)}), Variant(),
       true, true, WordsValue(0x10, {1, 0xFFFFFFFE, 3})},
      {"float array", HostArray({newROCParam(1.0f)}), Variant(), true, true,
       WordsValue(0x20, {0x3F800000})},
      {"array needs a payload", HostArray({newROCParam(1)}), IntValue(3), false, false,
       IntValue(3)},
      {"array into a shorter payload", HostArray({newROCParam(4), newROCParam(5)}),
       WordsValue(0x20, {9}), false, true, WordsValue(0x10, {4, 5})},
  };
  for (Case& c : cases) {
    HostValue host(c.host);
    Variant v = c.start;
    EXPECT_EQ(v.SetFromROCParam(*host, c.convert), c.result) << c.name;
    // Compared after a refusal as well: those rows expect their starting value, so a failed call
    // must leave the variant unchanged.
    EXPECT_TRUE(v.Equals(c.expected)) << c.name;
  }
}

TEST(VariantFromHost, AnArrayReusesOnlyARoomyPayload) {
  HostValue host(HostArray({newROCParam(4), newROCParam(5)}));
  // Three words are 12 bytes, enough for the 8 bytes of the two host integers, so the buffer stays
  // while the size shrinks.
  Variant roomy = WordsValue(0x10, {1, 2, 3});
  const uint32_t* buffer = roomy.GetPayload();
  ASSERT_TRUE(roomy.SetFromROCParam(*host, false));
  EXPECT_EQ(roomy.GetPayload(), buffer);
  EXPECT_TRUE(roomy.Equals(WordsValue(0x10, {4, 5})));
}

TEST(VariantFromHost, StringArraysFillOnlyElementsThatHoldStrings) {
  HostValue host(HostArray({newROCParam("a"), newROCParam("bc")}));
  Variant fresh;
  EXPECT_FALSE(fresh.SetFromROCParam(*host, false));
  ASSERT_TRUE(fresh.SetFromROCParam(*host, true));
  // Two host strings give two elements, but both are new and empty. Neither holds a string, so no
  // text is copied although the call succeeds.
  EXPECT_TRUE(fresh.Equals(ArrayValue({Variant(), Variant()})));
  Variant strings = ArrayValue({StringValue("x"), IntValue(1)});
  ASSERT_TRUE(strings.SetFromROCParam(*host, false));
  // The second element is an integer and stays 1; the host's "bc" is passed over without making
  // the call fail.
  EXPECT_TRUE(strings.Equals(ArrayValue({StringValue("a"), IntValue(1)})));
}

TEST(VariantToHost, FillsAnExistingValueOfTheRightType) {
  struct Case {
    const char* name;
    Variant value;
    ROCParam* host;
    // True lets a string or number change the type of the host value. It does not turn a host
    // value into an array, which must be ROC_ARRAY beforehand.
    bool setType;
    bool result;
    // The host type after the call; in the refused rows it is the type the host value was made
    // with.
    int type;
  } cases[] = {
      {"string", StringValue("abc"), newROCParam(""), false, true, ROC_STRING},
      {"string needs a string", StringValue("abc"), newROCParam(1), false, false, ROC_INT},
      {"string sets the type", StringValue("abc"), newROCParam(1), true, true, ROC_STRING},
      {"integer", IntValue(-9), newROCParam(0), false, true, ROC_INT},
      {"integer needs an integer", IntValue(-9), newROCParam("s"), false, false, ROC_STRING},
      {"integer sets the type", IntValue(-9), newROCParam("s"), true, true, ROC_INT},
      {"float", FloatValue(0.5f), newROCParam(1), true, true, ROC_FLOAT},
      {"integer array", WordsValue(0x10, {1, 2}), newROCParam(ROC_ARRAY), false, true, ROC_ARRAY},
      {"array needs an array", WordsValue(0x10, {1, 2}), newROCParam(1), true, false, ROC_INT},
      {"raw block", WordsValue(0x00, {1, 2}), newROCParam(ROC_ARRAY), false, false, ROC_ARRAY},
      {"empty", Variant(), newROCParam(1), true, false, ROC_INT},
  };
  for (Case& c : cases) {
    HostValue host(c.host);
    EXPECT_EQ(c.value.ToROCParam(*host, c.setType), c.result) << c.name;
    EXPECT_EQ(host->Type(), c.type) << c.name;
    if (!c.result) continue;
    // The expected contents are fixed by type, not taken from the row, so a new row that succeeds
    // must use "abc", -9, 0.5f or the words {1, 2}.
    if (c.type == ROC_STRING) { EXPECT_STREQ(host->String(), "abc") << c.name; }
    if (c.type == ROC_INT) { EXPECT_EQ(host->Int(), -9) << c.name; }
    if (c.type == ROC_FLOAT) { EXPECT_EQ(host->Float(), 0.5f) << c.name; }
    if (c.type == ROC_ARRAY) {
      ASSERT_EQ(host->ElementCount(), 2u);
      EXPECT_EQ(host->Element(1)->Type(), ROC_INT);
      EXPECT_EQ(host->Element(1)->Int(), 2);
    }
  }
}

TEST(VariantToHost, VariantArraysConvertEachElement) {
  Variant v = ArrayValue({IntValue(3), StringValue("s"), WordsValue(0x20, {0x40000000})});
  HostValue host(newROCParam(ROC_ARRAY));
  // The false applies to the outer host value only: the elements are made by the call and still
  // take the types of the integer and the string. An element that can't be converted does not turn
  // the result into false.
  ASSERT_TRUE(v.ToROCParam(*host, false));
  ASSERT_EQ(host->ElementCount(), 3u);
  EXPECT_EQ(host->Element(0)->Int(), 3);
  EXPECT_STREQ(host->Element(1)->String(), "s");
  // An element array needs a host array, which a fresh element is not.
  EXPECT_EQ(host->Element(2)->Type(), ROC_NONE);
}

TEST(VariantNewHost, EachKind) {
  const Variant keyValue = KeyValue({0xA139A11D, 0x4181C316, 0xBA04CCAB, 0x7528B989}, 0);

  HostValue i(IntValue(-5).NewROCParam());
  EXPECT_EQ(i->Type(), ROC_INT);
  EXPECT_EQ(i->Int(), -5);
  HostValue f(FloatValue(0.25f).NewROCParam());
  EXPECT_EQ(f->Type(), ROC_FLOAT);
  EXPECT_EQ(f->Float(), 0.25f);
  HostValue s(StringValue("text").NewROCParam());
  EXPECT_STREQ(s->String(), "text");
  HostValue k(keyValue.NewROCParam());
  // The first word is printed whole and the second with its low half first, so 0x4181C316 gives
  // C316-4181. The last two go byte by byte from the lowest, so 0xBA04CCAB gives AB CC 04 BA. The
  // context id has no place in the text.
  EXPECT_STREQ(k->String(), "{A139A11D-C316-4181-ABCC-04BA89B92875}");
  HostValue a(ArrayValue({IntValue(1), Variant(), StringValue("z")}).NewROCParam());
  ASSERT_EQ(a->ElementCount(), 3u);
  EXPECT_EQ(a->Element(0)->Int(), 1);
  EXPECT_EQ(a->Element(1)->Type(), ROC_NONE);  // left as the host made it
  EXPECT_STREQ(a->Element(2)->String(), "z");
  HostValue ints(WordsValue(0x10, {7, 0xFFFFFFFF}).NewROCParam());
  ASSERT_EQ(ints->ElementCount(), 2u);
  // Payload words are unsigned, and the host reads the same bits as a signed integer.
  EXPECT_EQ(ints->Element(1)->Int(), -1);
  HostValue floats(WordsValue(0x20, {0x3F800000}).NewROCParam());
  EXPECT_EQ(floats->Element(0)->Float(), 1.0f);
  // Neither block has a form of its own on the host side. The second has the type byte of an
  // object key but 12 bytes instead of 20, so it is not written as key text.
  for (const Variant& block : {WordsValue(0x00, {1, 2}), WordsValue(0x03, {1, 2, 3})}) {
    HostValue b(block.NewROCParam());
    ASSERT_NE(b.p, nullptr);
    EXPECT_EQ(b->Type(), ROC_NONE);
    EXPECT_EQ(b->GetSize(), block.GetSize());
  }
  // An empty value alone gives no host value at all, whereas inside an array it keeps its place as
  // an element of type ROC_NONE.
  EXPECT_EQ(Variant().NewROCParam(), nullptr);
}

TEST(VariantHostTypes, Tables) {
  struct {
    int host;
    uint32_t bits;
  } toBits[] = {{1, 0x10000000}, {2, 0x20000000}, {5, 0x01000000}, {10, 0x02000000},
                {4, 0},          {8, 0},          {0, 0}};
  // A host type without a counterpart gives 0, as the last three rows show.
  for (auto& c : toBits) EXPECT_EQ(Variant::TypeOfHostType(c.host), c.bits) << c.host;
  // The answer depends on the value as well as on the bits: 0x10000000 gives 1 for an empty value,
  // 10 for one holding an integer payload and 0 for a raw block.
  struct {
    Variant value;
    uint32_t bits;
    int host;
  } toHost[] = {
      {Variant(), 0x01000000, 5},  {Variant(), 0x02000000, 10},
      {Variant(), 0x10000000, 1},  {Variant(), 0x20000000, 2},
      {Variant(), 0x03000000, 0},  {WordsValue(0x10, {1}), 0x10000000, 10},
      {WordsValue(0x00, {1}), 0x10000000, 0},
  };
  for (auto& c : toHost) EXPECT_EQ(c.value.HostType(c.bits), c.host) << std::hex << c.bits;
}

}  // namespace
