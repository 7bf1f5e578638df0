// The host's atoms, as far as the plug-ins ask them about the machine.
#pragma once

#include <cstdint>
#include <vector>

class ROCAtom {
 public:
  // Fills buffer with the host's hardware table: the entry count in the word
  // at byte 0 and the type word of entry i at byte 60 + 64 x i (251 is an
  // instrument). Entries that do not fit in size bytes are left out; the
  // count still tells them all. Answers 0 on failure, else non-zero.
  static int HardwareInfo(void* buffer, uint32_t size);

  // What the host's table holds (default: two instruments) and whether asking
  // for it fails.
  static void SetHardwareTable(std::vector<uint32_t> entryTypes);
  static std::vector<uint32_t> HardwareTable();
  static void SetHardwareInfoFails(bool fails);

  // The host's simulation call around device commands; recorded (HostSignals.cpp).
  static void SimCall(int code);
};
