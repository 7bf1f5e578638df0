#pragma once
// The chunk tree of a RIFF ("RIFF", little-endian sizes) or IFF ("FORM",
// big-endian sizes) image, walked before the image goes to the sound library,
// which can loop without end on some damaged trees.
#include <cstddef>
#include <cstdint>

// False when a chunk header does not fit in its parent, or a LIST's
// sub-chunks run outside their LIST (or the LIST is too short for its type).
// The outer size and a last chunk that run past the end of the image are cut
// to the image, as the library reads them. An image of another kind passes.
bool ChunkTreeFits(const uint8_t* data, size_t length);
