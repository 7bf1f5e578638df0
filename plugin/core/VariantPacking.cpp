#include "plugin/core/VariantPacking.h"

#include <algorithm>

#include "plugin/core/WordStream.h"

namespace {

inline bool HasMarkerHigh(uint32_t word) { return (word >> 16) == kPackMarkerHigh; }

// Walks the packed form, handing each packed word to sink; answers false when
// sink asks to stop or the form would be ambiguous.
template <typename Sink>
bool Pack(const uint32_t* words, uint32_t n, Sink& sink) {
  if (n == 0) return true;
  if (!sink(words[0])) return false;
  uint32_t previous = words[0];
  uint32_t run = 0;
  bool afterMarker = false;
  uint32_t marker = 0;

  auto data = [&](uint32_t word) {
    if (HasMarkerHigh(word)) {
      // A marker equal to the doubled word after it would read as that word.
      if (afterMarker && marker == word) return false;
      if (!sink(word)) return false;
    }
    afterMarker = false;
    return sink(word);
  };
  auto flushRun = [&]() {
    marker = (kPackMarkerHigh << 16) | run;
    afterMarker = true;
    run = 0;
    return sink(marker);
  };

  for (uint32_t i = 1; i < n; ++i) {
    const uint32_t word = words[i];
    if (word == previous) {
      if (run < 0xFFFF) {
        ++run;
        continue;
      }
      if (!flushRun() || !data(word)) return false;
      continue;
    }
    if (run && !flushRun()) return false;
    if (!data(word)) return false;
    previous = word;
  }
  return !run || flushRun();
}

}  // namespace

uint32_t PackedStreamWords(const uint32_t* words, uint32_t n) {
  uint32_t count = 1;  // the count word
  auto counter = [&](uint32_t) { return ++count < n; };
  if (n < 3 || !Pack(words, n, counter)) return n;
  return count < n ? count : n;
}

uint32_t WritePackedWords(const uint32_t* words, uint32_t n, WordStream& stream) {
  uint32_t block[256];
  uint32_t used = 0;
  uint32_t written = 0;
  auto sink = [&](uint32_t word) {
    block[used++] = word;
    if (used == 256) {
      written += static_cast<uint32_t>(std::max(0, stream.WriteWords(block, 256)));
      used = 0;
    }
    return true;
  };
  Pack(words, n, sink);
  if (used) written += static_cast<uint32_t>(std::max(0, stream.WriteWords(block, used)));
  return written;
}

void WordUnpacker::Data(uint32_t word) {
  if (filled_ < n_) out_[filled_++] = word;
}

void WordUnpacker::Run(uint32_t copies) {
  if (filled_ == 0) return;  // nothing to copy yet
  const uint32_t last = out_[filled_ - 1];
  const uint32_t room = n_ - filled_;
  const uint32_t count = std::min(copies, room);
  std::fill(out_ + filled_, out_ + filled_ + count, last);
  filled_ += count;
  if (copies > room) filled_ = n_;  // a run past the end ends the unpacking
}

void WordUnpacker::Feed(uint32_t packed) {
  if (IsFull()) return;
  if (first_) {
    first_ = false;
    Data(packed);
    return;
  }
  if (pending_) {
    pending_ = false;
    if (packed == pendingWord_) {  // a doubled data word
      Data(packed);
      return;
    }
    Run(pendingWord_ & 0xFFFF);
    if (IsFull()) return;
  }
  if (HasMarkerHigh(packed)) {
    pending_ = true;
    pendingWord_ = packed;
  } else {
    Data(packed);
  }
}

void WordUnpacker::Finish() {
  if (pending_ && !IsFull()) Run(pendingWord_ & 0xFFFF);
  pending_ = false;
  if (filled_ < n_) std::fill(out_ + filled_, out_ + n_, 0u);
  filled_ = n_;
}
