#pragma once
#include <cstdint>

// The 32-bit form of a MIDI event inside the engine, also used for a
// parameter's controller assignment: value in bits 0-6, key or controller
// number in bits 8-14, channel in bits 16-19, event kind (status high nibble
// masked with 7; 7 for system messages) in bits 20-22. 0 means no controller.
namespace MidiEventWord {

constexpr uint32_t Value(uint32_t word) { return word & 0x7F; }
constexpr uint32_t Number(uint32_t word) { return (word >> 8) & 0x7F; }
constexpr uint32_t Channel(uint32_t word) { return (word >> 16) & 0x0F; }
constexpr uint32_t Kind(uint32_t word) { return (word >> 20) & 0x07; }

constexpr uint32_t Make(uint32_t kind, uint32_t channel, uint32_t number, uint32_t value) {
  return ((kind & 0x07) << 20) | ((channel & 0x0F) << 16) | ((number & 0x7F) << 8) | (value & 0x7F);
}

}  // namespace MidiEventWord
