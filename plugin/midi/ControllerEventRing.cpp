/*
 * A fixed circular buffer shared by Push and Pop through two indexes; equal indexes mean empty.
 */
#include "plugin/midi/ControllerEventRing.h"

namespace ControllerEventRing {
namespace {

struct Ring {
  uint32_t unused;
  uint32_t read;
  uint32_t write;
  Event entries[kEntries];
};

Ring g_ring = {};

}  // namespace

void Reset() { g_ring = Ring{}; }

bool Push(const Event& event) {
  const uint32_t next = (g_ring.write + 1) % kEntries;
  // One slot stays free to tell full from empty: with read 0 and write 31, the next index is 0.
  if (next == g_ring.read) return false;
  g_ring.entries[g_ring.write] = event;
  g_ring.write = next;
  return true;
}

bool Pop(Event* event) {
  if (g_ring.read == g_ring.write) return false;
  *event = g_ring.entries[g_ring.read];
  g_ring.read = (g_ring.read + 1) % kEntries;
  return true;
}

uint32_t Count() { return (g_ring.write + kEntries - g_ring.read) % kEntries; }

}  // namespace ControllerEventRing
