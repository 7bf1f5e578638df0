/*
 * Stores an event as a single word, its code; Step and Arguments are not written, and Read leaves
 * them as they were.
 */
#include "plugin/menu/commands/CMenuEvent.h"

#include <new>

#include "plugin/core/streams/WordStream.h"

int CMenuEvent::Read(WordStream& stream) {
  uint32_t word = 0;
  stream.ReadWord(&word);
  Code = static_cast<int32_t>(word);
  return 1;
}

void CMenuEvent::Write(WordStream& stream) {
  const uint32_t word = static_cast<uint32_t>(Code);
  stream.WriteWord(&word);
}

CPersistent* CMenuEvent::Create() { return new (std::nothrow) CMenuEvent(); }
