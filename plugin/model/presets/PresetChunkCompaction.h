#pragma once
// The compaction of a preset file's chunks, run over the file's words in
// memory: live chunks move down over the free ones (deleted or never-reused
// free chunks), a chunk larger than the hole before it goes to the end first
// and comes back into the grown hole, preset chunks of banks above a deleted
// bank get their bank word lowered, and a hole left at the end is cut. The
// result is the one the same walk gives when it runs inside the file; the
// caller writes it beside the file and renames it over it, so a failure
// never leaves a half-moved file.
#include <cstdint>
#include <functional>
#include <vector>

namespace PresetChunkCompaction {

// Words of the chunk area in all and walked so far, after every chunk.
using Progress = std::function<void(uint32_t total, uint32_t walked)>;

// True when a chunk of that tag is free space.
bool IsFreeTag(uint32_t tag);

// Compacts image from chunkStart on; deletedBank < 0 renumbers nothing.
void Compact(std::vector<uint32_t>& image, uint32_t chunkStart, int32_t deletedBank, const Progress& progress);

// True when a free chunk stands in the walkable chain from chunkStart.
bool HasFreeChunk(const std::vector<uint32_t>& image, uint32_t chunkStart);

// Visits the walkable chain: position, tag, size; false from visit stops.
void Walk(const std::vector<uint32_t>& image, uint32_t chunkStart,
          const std::function<bool(uint32_t position, uint32_t tag, uint32_t size)>& visit);

}  // namespace PresetChunkCompaction
