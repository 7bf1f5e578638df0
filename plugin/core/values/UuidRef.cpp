/*
 * Stores the reference as five stream words, the four UUID words and then the context id, and
 * converts the UUID by copying bytes unchanged.
 */
#include "plugin/core/values/UuidRef.h"

#include <cstring>

#include "plugin/core/streams/WordStream.h"

void UuidRef::Write(WordStream& stream) const {
  const uint32_t words[kWords] = {uuid[0], uuid[1], uuid[2], uuid[3], contextId};
  stream.WriteWords(words, kWords);
}

int UuidRef::Read(WordStream& stream) {
  uint32_t words[kWords];
  // ReadWords fills words past the end with zeros, so every word is set even on a short stream,
  // and the answer is 1 regardless.
  stream.ReadWords(words, kWords);
  std::memcpy(uuid, words, sizeof uuid);
  contextId = words[4];
  return 1;
}

hvUuid UuidRef::GetUuid() const {
  hvUuid value;
  std::memcpy(value.bytes, uuid, sizeof value.bytes);
  return value;
}

void UuidRef::SetUuid(const hvUuid& value) { std::memcpy(uuid, value.bytes, sizeof uuid); }

bool UuidRef::operator==(const UuidRef& other) const {
  return std::memcmp(uuid, other.uuid, sizeof uuid) == 0 && contextId == other.contextId;
}
