/*
 * Checks both conversions against one known UUID, given as text and as stored bytes, then
 * malformed texts and freshly created values. The known bytes differ in order from the text in the
 * first three fields, so a conversion that skipped the reordering would fail.
 */
#include "platform/hvwindows/Uuid.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// {A139A11D-C316-4181-ABCC-04BA89B92875} as the four little-endian words
// 0xA139A11D, 0x4181C316, 0xBA04CCAB, 0x7528B989.
const uint8_t kVectorBytes[16] = {0x1D, 0xA1, 0x39, 0xA1, 0x16, 0xC3, 0x81, 0x41,
                                  0xAB, 0xCC, 0x04, 0xBA, 0x89, 0xB9, 0x28, 0x75};

TEST(Uuid, TextOfTheGuidLayout) {
  hvUuid uuid;
  std::memcpy(uuid.bytes, kVectorBytes, 16);
  EXPECT_EQ(hvUuidToString(uuid), "{A139A11D-C316-4181-ABCC-04BA89B92875}");
}

TEST(Uuid, ParsesTextWithOrWithoutBracesInEitherCase) {
  for (const char* text : {"{A139A11D-C316-4181-ABCC-04BA89B92875}",
                           "a139a11d-c316-4181-abcc-04ba89b92875"}) {
    hvUuid uuid{};
    ASSERT_TRUE(hvStringToUuid(text, uuid)) << text;
    EXPECT_EQ(0, std::memcmp(uuid.bytes, kVectorBytes, 16)) << text;
  }
}

TEST(Uuid, RefusesMalformedTextAndKeepsTheValue) {
  // In order: empty, braces alone, one digit short, one digit too many, a letter in place of a
  // hyphen, a non-hex digit, and the wrong brackets. The last three have the right length, so they
  // get past the size check.
  for (const char* text : {"", "{}", "{A139A11D-C316-4181-ABCC-04BA89B9287}",
                           "{A139A11D-C316-4181-ABCC-04BA89B928750}",
                           "{A139A11DXC316-4181-ABCC-04BA89B92875}",
                           "{G139A11D-C316-4181-ABCC-04BA89B92875}",
                           "(A139A11D-C316-4181-ABCC-04BA89B92875)"}) {
    hvUuid uuid;
    // A known fill pattern exposes even a partial write by a failed parse.
    std::memset(uuid.bytes, 0x5A, 16);
    EXPECT_FALSE(hvStringToUuid(text, uuid)) << text;
    for (uint8_t b : uuid.bytes) EXPECT_EQ(b, 0x5A) << text;
  }
}

TEST(Uuid, CreatedUuidsAreVersionFourDistinctAndRoundTrip) {
  hvUuid a = hvCreateUUID();
  hvUuid b = hvCreateUUID();
  EXPECT_NE(0, std::memcmp(a.bytes, b.bytes, 16));
  wxString text = hvUuidToString(a);
  // Counting the brace, index 15 is the first digit of the third group and index 20 the first of
  // the fourth.
  EXPECT_EQ(text[15], '4');
  EXPECT_TRUE(wxString("89AB").Contains(text.Mid(20, 1)));
  hvUuid back{};
  ASSERT_TRUE(hvStringToUuid(text, back));
  EXPECT_EQ(0, std::memcmp(a.bytes, back.bytes, 16));
}

}  // namespace
