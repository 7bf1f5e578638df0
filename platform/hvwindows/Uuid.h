#pragma once
// UUIDs as the maker's library keeps them: 16 bytes laid out as a Windows GUID
// (the first 32-bit field and the two 16-bit fields little-endian, the last
// eight bytes in text order). Text form: upper-case hex with braces,
// "{A139A11D-C316-4181-ABCC-04BA89B92875}".

#include <cstdint>

#include <wx/string.h>

struct hvUuid {
  uint8_t bytes[16];
};
static_assert(sizeof(hvUuid) == 16, "a UUID is 16 bytes");

// The text form of a UUID.
wxString hvUuidToString(const hvUuid& uuid);

// Parses the text form (braces optional, hex digits of either case). Answers
// false, leaving uuid unchanged, for any other text.
bool hvStringToUuid(const wxString& text, hvUuid& uuid);

// A new random UUID (version 4, variant 1).
hvUuid hvCreateUUID();
