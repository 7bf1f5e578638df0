#include "plugin/core/values/VariantPacking.h"

#include <algorithm>
#include <cstring>

#include "plugin/core/streams/WordStream.h"

namespace {

inline bool HasMarkerHigh(uint32_t word) { return (word >> 16) == kPackMarkerHigh; }

// Four words at a time, in vector registers where the machine has them.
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

// The first k in [i, n) at which words[k] equals words[k - 1] or has the
// marker's upper half (n when there is none); i >= 1. Four words at a time.
inline Words4 Events4(const uint32_t* p) {
  const Words4 a = Load4(p);
  return (Words4)(a == Load4(p - 1)) | (Words4)((a >> 16) == kPackMarkerHigh);
}

inline uint32_t NextEvent(const uint32_t* words, uint32_t i, uint32_t n) {
  while (i + 16 <= n) {
    const uint32_t* p = words + i;
    if (AnyLane(Events4(p) | Events4(p + 4) | Events4(p + 8) | Events4(p + 12))) break;
    i += 16;
  }
  while (i + 4 <= n && !AnyLane(Events4(words + i))) i += 4;
  while (i < n && words[i] != words[i - 1] && !HasMarkerHigh(words[i])) ++i;
  return i;
}

// The first k in [i, limit) at which words[k] differs from value (limit when
// there is none).
inline uint32_t RunEnd(const uint32_t* words, uint32_t i, uint32_t limit, uint32_t value) {
  while (i + 8 <= limit && !AnyLane((Load4(words + i) ^ value) | (Load4(words + i + 4) ^ value))) i += 8;
  while (i + 4 <= limit && !AnyLane(Load4(words + i) ^ value)) i += 4;
  while (i < limit && words[i] == value) ++i;
  return i;
}

// Walks the packed form, handing each packed word to sink (and runs of plain
// data words to sink.Plain); answers false when sink asks to stop or the form
// would be ambiguous.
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

  // Here previous is always words[i - 1].
  uint32_t i = 1;
  while (i < n) {
    if (run) {
      const uint32_t limit = n - i < 0xFFFF - run ? n : i + (0xFFFF - run);
      const uint32_t end = RunEnd(words, i, limit, previous);
      run += end - i;
      i = end;
      if (i >= n) break;
      const uint32_t word = words[i];
      // A full run ends with the word written once more as data.
      if (!flushRun() || !data(word)) return false;
      previous = word;
      ++i;
      continue;
    }
    // A run most often starts right after the data word before it.
    if (words[i] == previous) {
      run = 1;
      ++i;
      continue;
    }
    const uint32_t event = NextEvent(words, i, n);
    if (event > i) {
      if (!sink.Plain(words + i, event - i)) return false;
      afterMarker = false;
      previous = words[event - 1];
      i = event;
      if (i >= n) break;
    }
    const uint32_t word = words[i];
    if (word == previous) {
      run = 1;
    } else {
      if (!data(word)) return false;  // a data word with the marker's upper half
      previous = word;
    }
    ++i;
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
  // Stops (answers false) rather than write more than limit words.
  explicit PackedWriter(WordStream& stream, uint32_t limit = UINT32_MAX) : stream_(stream), limit_(limit) {}
  bool operator()(uint32_t word) {
    if (total_ >= limit_) return false;
    ++total_;
    block_[used_++] = word;
    if (used_ == kSize) Flush();
    return true;
  }
  bool Plain(const uint32_t* words, uint32_t k) {
    if (limit_ - total_ < k) return false;
    total_ += k;
    if (k < kSize - used_) {
      std::memcpy(block_ + used_, words, k * sizeof(uint32_t));
      used_ += k;
      return true;
    }
    Flush();
    written_ += static_cast<uint32_t>(std::max(0, stream_.WriteWords(words, static_cast<int32_t>(k))));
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
  uint32_t limit_;
  uint32_t total_ = 0;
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

uint32_t WritePackedWordsIfShorter(const uint32_t* words, uint32_t n, WordStream& stream) {
  if (n < 3) return 0;
  PackedWriter writer(stream, n - 2);
  const bool packed = Pack(words, n, writer);
  const uint32_t written = writer.Finish();
  return packed ? written : 0;
}

bool LooksPacked(const uint32_t* words, uint32_t n) {
  const uint32_t head = n < 1024 ? n : 1024;
  return PackedStreamWords(words, head) < head / 4 * 3;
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
  const Words4 four = {last, last, last, last};
  uint32_t k = 0;
  for (; k + 4 <= count; k += 4) std::memcpy(to + k, &four, sizeof four);
  for (; k < count; ++k) to[k] = last;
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
