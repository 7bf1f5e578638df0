#include "plugin/core/VariantPacking.h"

#include <algorithm>
#include <cstring>

#include "plugin/core/WordStream.h"

namespace {

inline bool HasMarkerHigh(uint32_t word) { return (word >> 16) == kPackMarkerHigh; }

// Sixteen words at a time, in vector registers where the machine has them.
constexpr uint32_t kBlock = 16;
typedef uint32_t Words4 __attribute__((vector_size(16)));

inline Words4 Load4(const uint32_t* p) {
  Words4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline bool AnyLane(Words4 v) {
  uint64_t halves[2];
  std::memcpy(halves, &v, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// No word equals the one before it and none has the marker's upper half.
inline bool BlockIsPlain(const uint32_t* p) {
  Words4 events = {0, 0, 0, 0};
  for (uint32_t k = 0; k < kBlock; k += 4) {
    const Words4 a = Load4(p + k);
    events |= (Words4)(a == Load4(p + k - 1)) | (Words4)((a >> 16) == kPackMarkerHigh);
  }
  return !AnyLane(events);
}

// Every word equals value.
inline bool BlockRepeats(const uint32_t* p, uint32_t value) {
  Words4 differs = {0, 0, 0, 0};
  for (uint32_t k = 0; k < kBlock; k += 4) differs |= Load4(p + k) ^ value;
  return !AnyLane(differs);
}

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
  uint32_t retryAt = 0;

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
    // Whole blocks that only extend a run, or that are all new plain data
    // words, skip the word-by-word decisions.
    // After a block that did not qualify, the next try waits a block's length.
    while (i >= retryAt && i + kBlock <= n) {
      if (run) {
        if (run > 0xFFFF - kBlock || !BlockRepeats(words + i, previous)) {
          retryAt = i + kBlock;
          break;
        }
        run += kBlock;
      } else {
        if (!BlockIsPlain(words + i)) {
          retryAt = i + kBlock;
          break;
        }
        if (!sink.Plain(words + i, kBlock)) return false;
        afterMarker = false;
        previous = words[i + kBlock - 1];
      }
      i += kBlock;
    }
    if (i >= n) break;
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

namespace {

struct PackedCounter {
  uint32_t count;  // the count word included
  uint32_t limit;  // counting stops here: the packed form is not shorter
  bool operator()(uint32_t) { return ++count < limit; }
  bool Plain(const uint32_t*, uint32_t k) { return (count += k) < limit; }
};

class PackedWriter {
 public:
  explicit PackedWriter(WordStream& stream) : stream_(stream) {}
  bool operator()(uint32_t word) {
    block_[used_++] = word;
    if (used_ == kSize) Flush();
    return true;
  }
  bool Plain(const uint32_t* words, uint32_t k) {
    for (uint32_t i = 0; i < k; ++i) (*this)(words[i]);
    return true;
  }
  uint32_t Finish() {
    Flush();
    return written_;
  }

 private:
  static constexpr uint32_t kSize = 256;
  void Flush() {
    if (used_) written_ += static_cast<uint32_t>(std::max(0, stream_.WriteWords(block_, static_cast<int32_t>(used_))));
    used_ = 0;
  }
  WordStream& stream_;
  uint32_t block_[kSize];
  uint32_t used_ = 0;
  uint32_t written_ = 0;
};

class BufferPacker {
 public:
  BufferPacker(uint32_t* out, uint32_t limit) : out_(out), limit_(limit) {}
  bool operator()(uint32_t word) {
    if (used_ >= limit_) return false;
    out_[used_++] = word;
    return true;
  }
  bool Plain(const uint32_t* words, uint32_t k) {
    if (limit_ - used_ < k) return false;
    std::memcpy(out_ + used_, words, k * sizeof(uint32_t));
    used_ += k;
    return true;
  }
  uint32_t Used() const { return used_; }

 private:
  uint32_t* out_;
  uint32_t limit_;
  uint32_t used_ = 0;
};

}  // namespace

uint32_t PackWordsInto(const uint32_t* words, uint32_t n, uint32_t* out) {
  if (n < 3) return 0;
  BufferPacker packer(out, n - 2);
  return Pack(words, n, packer) ? packer.Used() : 0;
}

uint32_t PackedStreamWords(const uint32_t* words, uint32_t n) {
  PackedCounter counter{1, n};
  if (n < 3 || !Pack(words, n, counter)) return n;
  return counter.count < n ? counter.count : n;
}

uint32_t WritePackedWords(const uint32_t* words, uint32_t n, WordStream& stream) {
  PackedWriter writer(stream);
  Pack(words, n, writer);
  return writer.Finish();
}

void WordUnpacker::Data(uint32_t word) {
  if (filled_ < n_) out_[filled_++] = word;
}

void WordUnpacker::Run(uint32_t copies) {
  if (filled_ == 0) return;  // nothing to copy yet
  const uint32_t last = out_[filled_ - 1];
  const uint32_t room = n_ - filled_;
  const uint32_t count = std::min(copies, room);
  uint32_t* to = out_ + filled_;
  for (uint32_t k = 0; k < count; ++k) to[k] = last;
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
