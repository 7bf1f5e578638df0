#pragma once
// Setting one field of a word of flags and bit fields, the other bits kept.
#include <cstdint>

// A bit field: only the field's bits of the value are stored.
inline uint32_t WithField(uint32_t word, uint32_t mask, uint32_t shift, int32_t value) {
  return (word & ~mask) | ((static_cast<uint32_t>(value) << shift) & mask);
}
// A one-bit flag: on sets it, off clears it.
inline uint32_t WithFlag(uint32_t word, uint32_t flag, bool on) { return on ? word | flag : word & ~flag; }
