#pragma once
#include <cstdint>

class CParameter;

// The global ring of pending value changes that PostValue fills. Nothing in
// the plug-in takes entries out; a parameter's destructor purges its entries.
// Indexes run modulo 1024; the ring holds at most 1023 entries.
class ParameterChangeQueue {
 public:
  static constexpr uint32_t kEntries = 1024;

  struct Entry {
    CParameter* parameter;
    uint32_t value;
  };

  // Empties the ring (at load).
  static void Reset();
  static bool Push(CParameter* parameter, uint32_t value);
  // Index of the first pending entry of the parameter, or -1.
  static int Find(const CParameter* parameter);
  static void Purge(CParameter* parameter);

  static uint32_t ReadIndex();
  static uint32_t WriteIndex();
  static uint32_t PendingCount();
  static const Entry& EntryAt(uint32_t index);
};
