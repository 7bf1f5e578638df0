#pragma once
#include <cstdint>

// The global ring of program changes that the parts push: {ContextID of the
// part's synth module, bank (MSB << 7 | LSB), program}. It holds at most 31
// events; a push into a full ring is refused.
namespace ControllerEventRing {

constexpr uint32_t kEntries = 32;

struct Event {
  int32_t contextID;
  uint32_t bank;
  uint32_t program;
};

// Empties the ring (at load).
void Reset();
bool Push(const Event& event);
// Takes the oldest event (the consumer outside the engine).
bool Pop(Event* event);
uint32_t Count();

}  // namespace ControllerEventRing
