/*
 * Checks Variant values in memory: how strings are stored and joined, how values are formatted and
 * compared, and how assignment and arrays copy or reuse storage. Expected values come from the
 * builders in VariantTestValues.h, while Payload exposes the stored words where unused bytes
 * matter. Several tests pass a value to its own method, because the source must stay readable
 * while the target changes.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/core/values/VariantArray.h"
#include "plugin/core/values/VariantTestValues.h"

namespace {

// Copies whole words, so the unused bytes of the last one are compared too; the five bytes of
// "abcd" give two words.
std::vector<uint32_t> Payload(const Variant& v) {
  return std::vector<uint32_t>(v.GetPayload(), v.GetPayload() + v.GetWordCount());
}

TEST(VariantStrings, BytesAfterTheTerminatorAreZero) {
  // "abcde", then a terminator followed by stray bytes in the same word.
  const uint32_t text[3] = {0x64636261, 0xFFFF0065, 0xFFFFFFFF};
  Variant a;
  ASSERT_TRUE(a.SetString(text));
  // The top byte is the string type and the rest the size in bytes, terminator included: five
  // characters give 6.
  EXPECT_EQ(a.GetHeader(), 0x01000006u);
  EXPECT_EQ(Payload(a), (std::vector<uint32_t>{0x64636261, 0x00000065}));
  EXPECT_TRUE(a.Equals(StringValue("abcde")));

  Variant bounded;
  bounded.SetString(text, 2);
  EXPECT_EQ(bounded.GetHeader(), 0x01000003u);
  EXPECT_EQ(Payload(bounded), (std::vector<uint32_t>{0x00006261}));

  // A full field of four characters without a terminator: the word after it
  // is not read.
  const uint32_t field[1] = {0x44434241};
  Variant f;
  f.SetString(field, 4);
  // Four characters and the terminator are 5 bytes, so a second word is added and must be zero.
  EXPECT_EQ(Payload(f), (std::vector<uint32_t>{0x44434241, 0}));

  Variant none;
  // A null source gives the empty string of size 1, not an empty variant.
  none.SetString(nullptr);
  EXPECT_EQ(none.GetHeader(), 0x01000001u);
  EXPECT_EQ(Payload(none), (std::vector<uint32_t>{0}));
}

TEST(VariantStrings, CStringCopiesNoWordPastTheSource) {
  // Exactly six bytes are allocated, so copying the source as two whole words would read two bytes
  // past its end.
  std::unique_ptr<char[]> heap(new char[6]);
  std::memcpy(heap.get(), "abcde", 6);
  Variant v;
  v.SetCString(heap.get());
  EXPECT_EQ(v.GetLength(), 5);
  EXPECT_EQ(Payload(v), (std::vector<uint32_t>{0x64636261, 0x00000065}));
  EXPECT_STREQ(v.GetCString(), "abcde");
}

TEST(VariantStrings, ConcatAndAppend) {
  Variant s = StringValue("ab");
  ASSERT_TRUE(s.Concat(StringValue("cd")));
  EXPECT_EQ(s.GetSize(), 5u);
  EXPECT_EQ(Payload(s), (std::vector<uint32_t>{0x64636261, 0}));
  // Where char is signed this byte is negative; it must be stored as 0x80 without spreading its
  // sign over the bytes after it.
  ASSERT_TRUE(s.Concat(StringValue("\x80")));
  EXPECT_EQ(s.GetSize(), 6u);
  EXPECT_EQ(Payload(s)[1], 0x00000080u);
  const uint32_t more[2] = {0x00006766, 0};
  ASSERT_TRUE(s.Append(more));
  // The literal is split because the f would otherwise be read as part of the hex escape.
  EXPECT_STREQ(s.GetCString(), "abcd\x80" "fg");
  // Source and target are the same object, so the seven characters must still be readable after
  // the payload has grown for fourteen.
  ASSERT_TRUE(s.Concat(s));
  EXPECT_STREQ(s.GetCString(), "abcd\x80" "fgabcd\x80" "fg");

  Variant number = IntValue(3);
  EXPECT_FALSE(number.Concat(StringValue("x")));
  EXPECT_TRUE(number.Equals(IntValue(3)));
}

TEST(VariantFormat, EachKind) {
  // Formatted as unpadded hex with a dash after each word, the context id last: 95 becomes 5F.
  const Variant keyValue = KeyValue({0xA139A11D, 0x4181C316, 1, 0}, 95);
  struct Case {
    Variant value;
    int bufferSize;
    // Counts the characters without a terminator. An integer gives up its last digits to fit one:
    // 123456 in 4 bytes leaves "123".
    int result;
    std::string text;  // the bytes written
  } cases[] = {
      {IntValue(-42), 10, 3, std::string("-42\0", 4)},
      {IntValue(123456), 4, 3, std::string("123\0", 4)},
      {StringValue("hello"), 10, 5, std::string("hello\0", 6)},
      {StringValue("hello"), 5, 5, "hello"},  // not terminated when it fills the buffer
      {StringValue("hello"), 3, 3, "hel"},
      {StringValue(""), 4, 0, std::string("\0", 1)},
      {keyValue, 40, 25, "A139A11D-4181C316-1-0-5F-"},
      {keyValue, 10, 10, "A139A11D-4"},
      {FloatValue(1.5f), 10, 0, ""},
      {WordsValue(0x03, {1, 2, 3}), 10, 0, ""},  // not 20 bytes: a block, no key
  };
  for (const Case& c : cases) {
    // The filler shows how far Format wrote: the byte right after the expected text must still be
    // '#'.
    std::string buffer(64, '#');
    EXPECT_EQ(c.value.Format(&buffer[0], c.bufferSize), c.result) << c.text;
    EXPECT_EQ(buffer.substr(0, c.text.size()), c.text);
    EXPECT_EQ(buffer[c.text.size()], '#') << "wrote past " << c.text;
  }
}

TEST(VariantCompare, TypeSizeAndContent) {
  // Both hold 32 zero bits, so only the type tells them apart.
  EXPECT_FALSE(IntValue(0).Equals(FloatValue(0.0f)));
  EXPECT_TRUE(Variant().Equals(Variant()));
  EXPECT_FALSE(StringValue("ab").Equals(StringValue("abc")));
  EXPECT_FALSE(WordsValue(0x10, {1, 2}).Equals(WordsValue(0x20, {1, 2})));
  EXPECT_TRUE(ArrayValue({IntValue(1), StringValue("x")})
                  .Equals(ArrayValue({IntValue(1), StringValue("x")})));
  EXPECT_FALSE(ArrayValue({IntValue(1)}).Equals(ArrayValue({IntValue(2)})));
  EXPECT_FALSE(ArrayValue({IntValue(1)}).Equals(ArrayValue({IntValue(1), IntValue(1)})));
}

TEST(VariantAssign, DeepCopiesAndReusesRoom) {
  Variant nested = ArrayValue({IntValue(1), ArrayValue({StringValue("deep")})});
  Variant copy;
  copy.Assign(nested);
  EXPECT_TRUE(copy.Equals(nested));
  EXPECT_NE(copy.GetArray(), nested.GetArray());
  // Changes the innermost string of the source; a copy that shared any level of the nesting would
  // show it.
  nested.GetArray()->GetAt(1)->GetArray()->GetAt(0)->SetCString("changed");
  EXPECT_STREQ(copy.GetArray()->GetAt(1)->GetArray()->GetAt(0)->GetCString(), "deep");

  // A longer payload of the same type keeps its buffer.
  Variant big = WordsValue(0x10, {1, 2, 3, 4});
  const uint32_t* buffer = big.GetPayload();
  big.Assign(WordsValue(0x10, {9, 8}));
  EXPECT_EQ(big.GetPayload(), buffer);
  EXPECT_EQ(big.GetSize(), 8u);
  // 20 bytes fit neither the current 8 nor the 16 the buffer was made for.
  big.Assign(WordsValue(0x10, {1, 2, 3, 4, 5}));
  EXPECT_EQ(big.GetSize(), 20u);
  big.Assign(IntValue(7));
  EXPECT_TRUE(big.IsInteger());

  // Assigning an element of itself.
  Variant self = ArrayValue({ArrayValue({IntValue(4), IntValue(5)}), IntValue(6)});
  // The source lives inside the array being replaced, so it must not be freed before its content
  // has been taken over.
  self.Assign(*self.GetArray()->GetAt(0));
  EXPECT_TRUE(self.Equals(ArrayValue({IntValue(4), IntValue(5)})));
}

TEST(VariantArrays, SizingAndAdding) {
  VariantArray a;
  EXPECT_EQ(a.SetSize(3), 3);
  EXPECT_TRUE(a.GetAt(2)->IsEmpty());
  a.GetAt(0)->SetCString("kept");
  EXPECT_EQ(a.SetSize(1), 1);
  EXPECT_STREQ(a.GetAt(0)->GetCString(), "kept");
  // The argument refers into the array itself, so its content must survive whatever the array does
  // to make room.
  EXPECT_TRUE(a.Add(*a.GetAt(0)));  // adding one of its own elements
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_STREQ(a.GetAt(1)->GetCString(), "kept");
  // A negative size empties the array just as zero does, and GetAt then answers null.
  for (int32_t n : {0, -5}) {
    VariantArray b;
    b.SetSize(2);
    EXPECT_EQ(b.SetSize(n), 0);
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_EQ(b.GetAt(0), nullptr);
  }
  Variant v;
  EXPECT_TRUE(v.SetArray(2));
  EXPECT_EQ(v.GetHeader(), Variant::kHeaderArray);
  VariantArray* kept = v.GetArray();
  EXPECT_TRUE(v.SetArray(4));
  // Setting an array on a value that already holds one resizes the same VariantArray, so pointers
  // to it stay valid.
  EXPECT_EQ(v.GetArray(), kept);
  EXPECT_EQ(kept->GetCount(), 4);
}

}  // namespace
