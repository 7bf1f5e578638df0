/*
 * Checks the compaction on plain word vectors, without a preset file. Hand-written layouts pin the
 * exact words for each way a chunk can meet a hole, and one test pins the progress calls. A
 * randomized test then checks the rules that hold for whole layouts: no free chunk remains, the
 * chain reaches the last word, and the live chunks survive with the right bank.
 */
#include "plugin/model/presets/PresetChunkCompaction.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "plugin/model/presets/CPresetFile.h"

using namespace PresetFileFormat;
using Words = std::vector<uint32_t>;

namespace {

constexpr uint32_t P = kTagPreset;
constexpr uint32_t R = kTagRelative;
constexpr uint32_t B = kTagBank;
constexpr uint32_t D = kTagDeleted;
constexpr uint32_t F = kTagFree;

// Takes the image by value, so a case's before words stay intact; the null progress becomes an
// empty function, which Compact skips.
Words Compacted(Words image, int32_t deletedBank = -1) {
  PresetChunkCompaction::Compact(image, 0, deletedBank, nullptr);
  return image;
}

struct Case {
  const char* what;
  Words before;
  // -1 renumbers nothing.
  int32_t deletedBank;
  Words after;
};

}  // namespace

TEST(PresetChunkCompaction, LayoutsCompactToTheWalksResult) {
  // The order of live chunks may change. In the case with two live chunks, the one of size 3 is
  // copied to word 16 and the hole grows from 0 to 5, then to 11 with the next free chunk. The
  // size 1 chunk moves to word 0 first, the copy follows at word 3, and the image is cut at 8.
  const Case cases[] = {
      {"no free chunk: unchanged", {P, 2, 0, 1, B, 1, 0}, -1, {P, 2, 0, 1, B, 1, 0}},
      {"hole at the end is cut", {P, 1, 5, D, 2, 7, 7}, -1, {P, 1, 5}},
      {"deleted and free runs merge", {D, 1, 0, F, 0, P, 2, 7, 8}, -1, {P, 2, 7, 8}},
      // left = hole - size - 2; 1 or 2 words left over join the moved chunk.
      {"left 2", {D, 5, 0, 0, 0, 0, 0, P, 1, 9}, -1, {P, 3, 9, 0, 0}},
      {"left 1", {D, 4, 0, 0, 0, 0, P, 1, 9}, -1, {P, 2, 9, 0}},
      {"left 0", {D, 3, 0, 0, 0, P, 1, 9}, -1, {P, 1, 9}},
      {"left -1", {D, 2, 0, 0, P, 1, 9}, -1, {P, 1, 9}},
      {"left -2", {D, 1, 0, P, 1, 9}, -1, {P, 1, 9}},
      // Larger than its hole: to the end, then back into the grown hole.
      {"moved to the end and back", {D, 0, P, 3, 1, 2, 3}, -1, {P, 3, 1, 2, 3}},
      {"a chunk sent to the end comes back after the later ones",
       {D, 0, P, 3, 1, 2, 3, D, 4, 0, 0, 0, 0, P, 1, 4},
       -1,
       {P, 1, 4, P, 3, 1, 2, 3}},
      {"banks above the deleted one come down",
       {P, 2, 2, 0, D, 2, 0, 0, P, 2, 1, 5, R, 2, 3, 6, B, 1, 4},
       1,
       {P, 2, 1, 0, P, 2, 1, 5, R, 2, 2, 6, B, 1, 4}},
      // Left above 2: a free chunk behind the moved one; a size running past
      // the end stops the walk with that hole as one walkable free chunk.
      {"damaged size stops with a free chunk",
       {D, 6, 0, 0, 0, 0, 0, 0, P, 1, 9, P, 99},
       -1,
       {P, 1, 9, D, 6, 0, 0, 0, P, 1, 9, P, 99}},
      {"a size far above the words left stops at once", {D, 0, P, 0xFFFFFFFF, 1}, -1, {D, 0, P, 0xFFFFFFFF, 1}},
      {"one stray word after a hole", {P, 0, D, 0, 7}, -1, {P, 0, D, 0, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(Compacted(c.before, c.deletedBank), c.after) << c.what;
}

TEST(PresetChunkCompaction, ProgressCountsTheGrownTotal) {
  Words image{D, 0, P, 3, 1, 2, 3};
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  PresetChunkCompaction::Compact(image, 0, -1, [&](uint32_t total, uint32_t walked) { seen.emplace_back(total, walked); });
  // The free chunk accounts for 2 words. Sending the size 3 chunk to the end adds 5 to the total,
  // 7 to 12, and its copy is walked last.
  const std::vector<std::pair<uint32_t, uint32_t>> expected{{7, 0}, {7, 2}, {12, 7}, {12, 12}};
  EXPECT_EQ(seen, expected);
}

TEST(PresetChunkCompaction, AnyLayoutBecomesAChainOfExactlyTheLiveChunks) {
  // A fixed seed gives the same layouts on each run, so a reported round can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 400; ++round) {
    // Up to 3 words stand before the chunks, so image positions and offsets in the chunk area
    // differ.
    const uint32_t start = random() % 4;
    Words image(start, 0xAAAAAAAAu);
    const int32_t deletedBank = static_cast<int32_t>(random() % 5) - 1;
    // Live chunks carry their bank and an id of their own.
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> live;  // id -> bank, size
    const int chunks = static_cast<int>(random() % 12);
    for (int i = 0; i < chunks; ++i) {
      const uint32_t kind = random() % 4;
      // Live chunks need at least 2 payload words, for the bank and the id read back below; free
      // ones may be empty.
      const uint32_t size = kind < 2 ? 2 + random() % 9 : random() % 9;
      const uint32_t tag = kind == 0 ? P : kind == 1 ? R : kind == 2 ? D : F;
      image.push_back(tag);
      image.push_back(size);
      const uint32_t bank = random() % 4;
      const uint32_t id = 1000 + static_cast<uint32_t>(i);
      for (uint32_t w = 0; w < size; ++w) image.push_back(w == 0 ? bank : w == 1 ? id : 0x5555);
      if (kind < 2) live[id] = {bank, size};
    }
    PresetChunkCompaction::Compact(image, start, deletedBank, nullptr);
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> found;
    // Starting here lets a round without live chunks pass: the image must then be cut back to
    // start.
    uint64_t end = start;
    PresetChunkCompaction::Walk(image, start, [&](uint32_t position, uint32_t tag, uint32_t size) {
      EXPECT_FALSE(PresetChunkCompaction::IsFreeTag(tag)) << "round " << round;
      found[image[position + 3]] = {image[position + 2], size};
      end = position + 2 + static_cast<uint64_t>(size);
      return true;
    });
    // Walk stops silently at a size that does not fit, so only reaching the last word proves the
    // chain whole.
    ASSERT_EQ(end, image.size()) << "round " << round;
    ASSERT_EQ(found.size(), live.size()) << "round " << round;
    for (const auto& [id, was] : live) {
      const auto& now = found[id];
      // Chunks of the deleted bank itself keep their word and stay live, since Compact drops
      // chunks by tag alone.
      const uint32_t bank = deletedBank >= 0 && was.first > static_cast<uint32_t>(deletedBank) ? was.first - 1 : was.first;
      EXPECT_EQ(now.first, bank) << "round " << round;
      EXPECT_GE(now.second, was.second);
      // A moved chunk may have taken in 1 or 2 leftover words of the hole.
      EXPECT_LE(now.second, was.second + 2);
    }
  }
}
