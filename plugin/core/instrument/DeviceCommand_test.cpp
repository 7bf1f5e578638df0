/*
 * Checks the exact words of a key and value payload, reads them back through a message, and reads
 * from absent and from short data.
 */
#include "plugin/core/instrument/DeviceCommand.h"

#include <vector>

#include <gtest/gtest.h>

#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/VariantTestValues.h"

namespace {

TEST(DeviceCommand, KeyAndValueRoundTrip) {
  UuidRef key;
  key.uuid[0] = 0x11111111;
  key.uuid[3] = 0x44444444;
  key.contextId = 3;
  DeviceCommand command(152);
  command.SetKeyAndValue(key, IntValue(-1));
  // Five key words, the last being contextId 3, and two for the integer, which ends in 0xFFFFFFFF
  // for -1.
  ASSERT_EQ(command.wordCount, 7u);
  const std::vector<uint32_t> words(command.payload, command.payload + 7);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x11111111, 0, 0, 0x44444444, 3, 0x10000000,
                                          0xFFFFFFFF}));
  // Setting again replaces the payload.
  uint32_t* payload = command.SetKeyAndValue(key, StringValue("ab"));
  // The first payload is freed by the second call, which is why its words were copied to a vector
  // above.
  EXPECT_EQ(payload, command.payload);
  EXPECT_EQ(command.wordCount, 7u);

  KivoUSBAckBuffer message{152, command.wordCount, command.payload};
  UuidRef readKey;
  Variant value;
  ASSERT_TRUE(ReadKeyAndValue(message, readKey, value));
  EXPECT_EQ(readKey, key);
  EXPECT_STREQ(value.GetCString(), "ab");
  EXPECT_EQ(message.data, command.payload);  // the data stays the caller's
}

TEST(DeviceCommand, ReadKeyAndValueOfMissingOrShortData) {
  UuidRef key;
  Variant value = IntValue(4);
  KivoUSBAckBuffer empty{152, 0, nullptr};
  EXPECT_FALSE(ReadKeyAndValue(empty, key, value));
  EXPECT_TRUE(value.Equals(IntValue(4)));
  const uint32_t shortData[2] = {1, 2};
  // Only uuid[0] and uuid[1] are present. The rest reads as zeros, so the value becomes a default
  // Variant instead of keeping its 4.
  ASSERT_TRUE(ReadKeyAndValue(shortData, 2, key, value));
  EXPECT_EQ(key.uuid[1], 2u);
  EXPECT_EQ(key.contextId, 0u);
  EXPECT_TRUE(value.Equals(Variant()));
}

}  // namespace
