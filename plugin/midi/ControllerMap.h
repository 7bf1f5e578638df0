#pragma once
#include <cstdint>

class CParameter;

// One entry of a controller map: the link to the partner of a 14-bit pair,
// the parameter that the controller sets (not owned) and the last 7-bit value
// received.
struct ControllerMapEntry {
  static constexpr uint32_t kHighHalf = 0x80000000u;  // first entry of a pair
  static constexpr uint32_t kLowHalf = 0x40000000u;   // second entry of a pair
  static constexpr uint32_t kPartnerMask = 0x3FFFFFFFu;

  uint32_t link = 0;
  CParameter* parameter = nullptr;
  uint32_t lastValue = 0;
};

// 256 entries: controllers 0 to 127, then 128 to 255 for assignments of kind
// 2 (polyphonic key pressure).
struct ControllerMap {
  static constexpr int kEntries = 256;

  // Entry index of an assignment word: the controller number, + 128 for kind 2.
  static int IndexOf(uint32_t assignmentWord) {
    return static_cast<int>((assignmentWord >> 8) & 0x7F) + (((assignmentWord >> 20) & 7) == 2 ? 128 : 0);
  }
  // Empties entries first to last (both included): all three words.
  void Empty(int first, int last) {
    for (int i = first; i <= last && i < kEntries; ++i) entries[i] = ControllerMapEntry{};
  }
  void EmptyAll() { Empty(0, kEntries - 1); }

  ControllerMapEntry entries[kEntries];
};
