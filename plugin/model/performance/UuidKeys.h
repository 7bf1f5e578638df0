/*
 * Compares and builds keys of four uuid words and a context ID; SameUuid and IsZeroUuid ignore the
 * context ID, while IsZeroKey needs it to be zero too.
 */
#pragma once
#include <cstdint>

#include "plugin/core/values/UuidRef.h"

// Small questions about parameter and module keys.
inline bool SameUuid(const UuidRef& key, const uint32_t* uuid) {
  // A null uuid matches no key, not even a zero one.
  return uuid != nullptr && key.uuid[0] == uuid[0] && key.uuid[1] == uuid[1] && key.uuid[2] == uuid[2] &&
         key.uuid[3] == uuid[3];
}

inline bool IsZeroUuid(const UuidRef& key) {
  return key.uuid[0] == 0 && key.uuid[1] == 0 && key.uuid[2] == 0 && key.uuid[3] == 0;
}

inline bool IsZeroKey(const UuidRef& key) {
  return key.uuid[0] == 0 && key.uuid[1] == 0 && key.uuid[2] == 0 && key.uuid[3] == 0 && key.contextId == 0;
}

inline int32_t KeyContextID(const UuidRef& key) { return static_cast<int32_t>(key.contextId); }

// uuid must point to four readable words.
inline UuidRef MakeKey(const uint32_t* uuid, int32_t contextID) {
  UuidRef key;
  for (int i = 0; i < 4; ++i) key.uuid[i] = uuid[i];
  key.contextId = static_cast<uint32_t>(contextID);
  return key;
}
