/*
 * Turns a key and a value into payload words and back through a memory word stream, with the key
 * first in both directions. The command owns its payload and frees it when it is replaced or
 * destroyed.
 */
#include "plugin/core/instrument/DeviceCommand.h"

#include <climits>

#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/core/values/WordMemory.h"

DeviceCommand::~DeviceCommand() { FreeWords(payload); }

uint32_t* DeviceCommand::SetKeyAndValue(const UuidRef& key, const Variant& value) {
  FreeWords(payload);
  payload = nullptr;
  MemoryWordStream stream;
  key.Write(stream);
  value.Write(stream);
  wordCount = static_cast<uint32_t>(stream.GetLength());
  payload = stream.Detach();
  return payload;
}

bool ReadKeyAndValue(const uint32_t* data, uint32_t wordCount, UuidRef& key, Variant& value) {
  // Returning here leaves key and value as the caller had them.
  if (!data || wordCount == 0) return false;
  // Attach takes a signed count, so a larger one would turn negative in the cast.
  if (wordCount > INT32_MAX) wordCount = INT32_MAX;
  MemoryWordStream stream;
  // Only read from: the stream never writes to or frees the caller's words.
  stream.Attach(const_cast<uint32_t*>(data), static_cast<int32_t>(wordCount));
  key.Read(stream);
  value.Read(stream);
  stream.Detach();
  return true;
}

bool ReadKeyAndValue(const KivoUSBAckBuffer& message, UuidRef& key, Variant& value) {
  return ReadKeyAndValue(message.data, message.wordCount, key, value);
}
