/*
 * Treats the words as a chain of tag, size and payload, and closes its gaps in one forward pass.
 * Compact carries a single hole, with its header at h and hs payload words, that ends exactly
 * where the walk position c stands. Free chunks widen the hole and live ones move to its front.
 * The image can grow before it shrinks, so the caller needs memory beyond the file's own size.
 */
#include "plugin/model/presets/PresetChunkCompaction.h"

#include <algorithm>
#include <cstring>

#include "plugin/model/presets/CPresetFile.h"

using namespace PresetFileFormat;

namespace PresetChunkCompaction {

namespace {

bool RenumbersBankWord(uint32_t tag) { return tag == kTagPreset || tag == kTagRelative; }

}  // namespace

bool IsFreeTag(uint32_t tag) { return tag == kTagDeleted || tag == kTagFree; }

void Walk(const std::vector<uint32_t>& image, uint32_t chunkStart,
          const std::function<bool(uint32_t, uint32_t, uint32_t)>& visit) {
  // 64 bits, so that adding a size near 0xFFFFFFFF cannot wrap past the bounds check.
  uint64_t c = chunkStart;
  while (c + 2 <= image.size()) {
    const uint32_t size = image[c + 1];
    if (c + 2 + static_cast<uint64_t>(size) > image.size()) return;
    if (!visit(static_cast<uint32_t>(c), image[c], size)) return;
    c += 2 + static_cast<uint64_t>(size);
  }
}

bool HasFreeChunk(const std::vector<uint32_t>& image, uint32_t chunkStart) {
  bool found = false;
  Walk(image, chunkStart, [&](uint32_t, uint32_t tag, uint32_t) {
    found = IsFreeTag(tag);
    return !found;
  });
  return found;
}

void Compact(std::vector<uint32_t>& image, uint32_t chunkStart, int32_t deletedBank, const Progress& progress) {
  // A start beyond the end would wrap the unsigned subtraction below.
  if (chunkStart > image.size()) return;
  uint64_t total = image.size() - chunkStart;
  uint64_t remaining = total;
  bool hole = false;
  uint64_t h = 0;
  uint64_t hs = 0;
  if (progress) progress(static_cast<uint32_t>(total), 0);
  uint64_t c = chunkStart;
  // With bank 1 deleted, bank word 2 becomes 1 while 0 and 1 stay.
  const auto lowers = [&](uint32_t tag, uint32_t word) {
    return deletedBank >= 0 && RenumbersBankWord(tag) && static_cast<int32_t>(word) > deletedBank;
  };
  for (;;) {
    if (remaining == 0) {
      // Every chunk walked: what is left of the hole goes.
      if (hole) image.resize(h);
      return;
    }
    const uint32_t tag = image[c];
    const uint64_t s = remaining >= 2 ? image[c + 1] : 0;
    if (remaining < 2 || 2 + s > remaining) {
      // A size the file does not back ends the walk; the hole becomes one
      // free chunk, so the chain up to the damage stays walkable.
      if (hole) {
        image[h] = kTagDeleted;
        image[h + 1] = static_cast<uint32_t>(hs);
      }
      return;
    }
    remaining -= 2 + s;
    const uint32_t w = s >= 1 ? image[c + 2] : 0;
    if (IsFreeTag(tag)) {
      if (!hole) {
        hole = true;
        h = c;
        hs = s;
      } else {
        hs += s + 2;
      }
    } else if (!hole) {
      if (s >= 1 && lowers(tag, w)) image[c + 2] = w - 1;
    } else if (s <= hs) {
      image[h + 1] = static_cast<uint32_t>(hs);
      uint64_t a = 0;
      if (s >= 1 && lowers(tag, w)) {
        image[h + 2] = w - 1;
        a = 1;
      }
      std::memmove(&image[h + 2 + a], &image[c + 2 + a], (s - a) * sizeof(uint32_t));
      // Payload words the old hole keeps after the moved chunk and a new free header; negative
      // when that header does not fit. Hole 5 and chunk 1 leave 2, so the chunk is padded to 3 and
      // the hole shrinks to 3.
      const int64_t left = static_cast<int64_t>(hs) - static_cast<int64_t>(s) - 2;
      uint64_t moved = s;
      if (left > 2) {
        image[h + 2 + s] = kTagDeleted;
        image[h + 3 + s] = static_cast<uint32_t>(left);
      } else if (left == 1 || left == 2) {
        moved = s + static_cast<uint64_t>(left);
        hs -= static_cast<uint64_t>(left);
      }
      image[h] = tag;
      image[h + 1] = static_cast<uint32_t>(moved);
      // The place the chunk left joins the hole, so its size is hs again, not left.
      if (left > 2) image[h + 3 + s] = static_cast<uint32_t>(hs);
      h += 2 + moved;
    } else {
      // Larger than the hole: to the end now, into the grown hole later.
      const uint64_t end = image.size();
      // The bank word is copied unlowered: the walk meets this copy again and lowers it then, and
      // doing both would subtract 2.
      image.resize(end + 2 + s);
      image[end] = tag;
      image[end + 1] = static_cast<uint32_t>(s);
      std::memmove(&image[end + 2], &image[c + 2], s * sizeof(uint32_t));
      hs += s + 2;
      remaining += s + 2;
      total += s + 2;
    }
    c += 2 + s;
    if (progress) progress(static_cast<uint32_t>(total), static_cast<uint32_t>(c - chunkStart));
  }
}

}  // namespace PresetChunkCompaction
