/*
 * Holds pending parameter values in one global ring. Push appends at the write index or, unless
 * the parameter has kQueueDuplicates, overwrites the value of its waiting entry. Purge blanks a
 * parameter's entries in place and bars it from further queuing.
 */
#include "plugin/model/parameters/ParameterChangeQueue.h"

#include "plugin/model/parameters/CParameter.h"

namespace {

// Equal indexes mean empty, which is why one slot always stays free.
struct Ring {
  uint32_t reserved = 0;
  uint32_t readIndex = 0;
  uint32_t writeIndex = 0;
  ParameterChangeQueue::Entry entries[ParameterChangeQueue::kEntries] = {};
};

Ring g_ring;

uint32_t Next(uint32_t index) { return (index + 1) % ParameterChangeQueue::kEntries; }

}  // namespace

void ParameterChangeQueue::Reset() { g_ring = Ring(); }

uint32_t ParameterChangeQueue::ReadIndex() { return g_ring.readIndex; }
uint32_t ParameterChangeQueue::WriteIndex() { return g_ring.writeIndex; }

uint32_t ParameterChangeQueue::PendingCount() {
  // Adding kEntries first keeps the difference from going below zero: read 1020 and write 3 give
  // 7.
  return (g_ring.writeIndex + kEntries - g_ring.readIndex) % kEntries;
}

const ParameterChangeQueue::Entry& ParameterChangeQueue::EntryAt(uint32_t index) {
  return g_ring.entries[index % kEntries];
}

int ParameterChangeQueue::Find(const CParameter* parameter) {
  for (uint32_t i = g_ring.readIndex; i != g_ring.writeIndex; i = Next(i)) {
    if (g_ring.entries[i].parameter == parameter) return static_cast<int>(i);
  }
  return -1;
}

bool ParameterChangeQueue::Push(CParameter* parameter, uint32_t value) {
  if (parameter == nullptr) return false;
  // A purged parameter is reported as accepted, though nothing is stored.
  if ((parameter->Flags & CParameter::kPurged) != 0) return true;
  if (Next(g_ring.writeIndex) == g_ring.readIndex) return false;
  if ((parameter->Flags & CParameter::kQueueDuplicates) == 0) {
    const int pending = Find(parameter);
    if (pending >= 0) {
      g_ring.entries[pending].value = value;
      return true;
    }
  }
  g_ring.entries[g_ring.writeIndex] = Entry{parameter, value};
  g_ring.writeIndex = Next(g_ring.writeIndex);
  return true;
}

void ParameterChangeQueue::Purge(CParameter* parameter) {
  if (parameter == nullptr) return;
  parameter->Flags |= CParameter::kPurged;
  const bool all = (parameter->Flags & CParameter::kQueueDuplicates) != 0;
  for (uint32_t i = g_ring.readIndex; i != g_ring.writeIndex; i = Next(i)) {
    if (g_ring.entries[i].parameter == parameter) {
      // The slot stays in the ring and still counts as pending; readers meet a null parameter
      // there.
      g_ring.entries[i].parameter = nullptr;
      if (!all) return;
    }
  }
}
