/*
 * Holds a command's arguments and moves the command to and from a word stream. Bits 16 to 23 of
 * the command word carry the argument count: Read sizes the list from them, and Write sets them
 * from the list. In between, adding an argument changes the list alone.
 */
#include "plugin/menu/commands/CMenuCommand.h"

#include <algorithm>
#include <new>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/streams/WordStream.h"

bool CMenuCommand::HasIntArgument(int32_t n) const {
  const Variant* argument = Arguments.GetAt(n);
  return argument != nullptr && argument->IsInteger();
}

int32_t CMenuCommand::IntArgument(int32_t n, int32_t fallback) const {
  return HasIntArgument(n) ? Arguments.GetAt(n)->GetInteger() : fallback;
}

bool CMenuCommand::AddIntArgument(int32_t value) {
  Variant argument;
  argument.SetInteger(value);
  return AddArgument(argument);
}

bool CMenuCommand::AddArgument(const Variant& value) {
  if (Arguments.GetCount() >= kMaxArguments) return false;
  return Arguments.Add(value);
}

int CMenuCommand::Read(WordStream& stream) {
  stream.ReadWord(&Word);
  // Every stored value takes at least one word: a count beyond the words
  // left cannot be sized and ends the list.
  const uint32_t stored = (Word & kCountMask) >> kCountShift;
  const uint32_t left = static_cast<uint32_t>(std::max<int32_t>(stream.GetWordsLeft(), 0));
  Arguments.SetSize(0);
  if (stored == 0) return 1;
  // With 3 arguments stored and 2 words left the list stays empty and no error is reported; only a
  // count that could fit is reported as out of memory.
  if (stored > left || Arguments.SetSize(static_cast<int32_t>(stored)) != static_cast<int32_t>(stored)) {
    if (stored <= left) ReportCoreError(kErrorOutOfMemory);
    Arguments.SetSize(0);
    return 1;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(stored); ++i) {
    if (Arguments.GetAt(i)->Read(stream) == 0) {
      // Argument i could not be read, so the i arguments before it are kept.
      Arguments.SetSize(i);
      break;
    }
  }
  return 1;
}

void CMenuCommand::Write(WordStream& stream) {
  const int32_t count = std::min(Arguments.GetCount(), kMaxArguments);
  const uint32_t word = (Word & ~kCountMask) | (static_cast<uint32_t>(count) << kCountShift);
  Word = word;
  stream.WriteWord(&word);
  for (int32_t i = 0; i < count; ++i) Arguments.GetAt(i)->Write(stream);
}

CPersistent* CMenuCommand::Create() { return new (std::nothrow) CMenuCommand(); }
