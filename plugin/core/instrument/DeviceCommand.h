#pragma once
// A device command as the plug-in builds it: {code, word count, payload}.
// The payload comes from AllocWords and belongs to the command.

#include <cstdint>

#include "platform/kivodrv/KivoUSBAckBuffer.h"

class Variant;
struct UuidRef;

struct DeviceCommand {
  uint32_t code = 0;
  uint32_t wordCount = 0;
  uint32_t* payload = nullptr;

  DeviceCommand() = default;
  explicit DeviceCommand(uint32_t commandCode) : code(commandCode) {}
  ~DeviceCommand();
  DeviceCommand(const DeviceCommand&) = delete;
  DeviceCommand& operator=(const DeviceCommand&) = delete;

  // Frees the payload and makes a new one of the key's five words and the
  // value in stream form; answers the payload.
  uint32_t* SetKeyAndValue(const UuidRef& key, const Variant& value);
};

// Reads a key and a value from data words (which stay the caller's). False
// when there is no data; words missing at the end read as zeros.
bool ReadKeyAndValue(const uint32_t* data, uint32_t wordCount, UuidRef& key, Variant& value);
bool ReadKeyAndValue(const KivoUSBAckBuffer& message, UuidRef& key, Variant& value);
