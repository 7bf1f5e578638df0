/*
 * Keeps a word array with a capacity, a length and a position, and serves the raw calls of
 * WordStream from it. Writes start at the position and may overwrite, extend or move the buffer to
 * a larger one. Attach and Detach pass ownership in and out, and ReopenRaw uses Attach to swap in
 * a file's contents. The position stays between 0 and the length.
 */
#include "plugin/core/streams/MemoryWordStream.h"

#include <algorithm>
#include <cstring>

#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/values/WordMemory.h"

namespace {

// Copies in blocks of 4 KiB: one large copy to a destination that is not
// aligned like its source is several times slower on some machines.
void CopyWords(uint32_t* to, const uint32_t* from, int32_t n) {
  constexpr int32_t kBlockWords = 1024;
  while (n > 0) {
    const int32_t count = std::min(n, kBlockWords);
    std::memcpy(to, from, sizeof(uint32_t) * static_cast<size_t>(count));
    to += count;
    from += count;
    n -= count;
  }
}

}  // namespace

MemoryWordStream::~MemoryWordStream() { FreeWords(buffer_); }

void MemoryWordStream::Attach(uint32_t* buffer, int32_t wordCount) {
  // Attaching the buffer already held only resets the stream; freeing it here would leave buffer_
  // pointing at released memory.
  if (buffer_ != buffer) FreeWords(buffer_);
  DropReadAhead();
  buffer_ = buffer;
  capacity_ = length_ = buffer ? std::max<int32_t>(wordCount, 0) : 0;
  position_ = 0;
}

uint32_t* MemoryWordStream::Detach() {
  uint32_t* buffer = buffer_;
  // Once this is null the destructor can no longer free what the caller now owns.
  buffer_ = nullptr;
  capacity_ = length_ = position_ = 0;
  DropReadAhead();
  return buffer;
}

int32_t MemoryWordStream::ReadRaw(uint32_t* buffer, int32_t n) {
  if (n <= 0) return 0;
  // With 10 words and position 8, a read of 5 copies 2, clears the other 3 and answers 2.
  const int32_t count = std::max<int32_t>(0, std::min(n, length_ - position_));
  if (count > 0)
    std::memcpy(buffer, buffer_ + position_, sizeof(uint32_t) * static_cast<size_t>(count));
  std::memset(buffer + count, 0, sizeof(uint32_t) * static_cast<size_t>(n - count));
  position_ += count;
  return count;
}

int32_t MemoryWordStream::WriteRaw(const uint32_t* buffer, int32_t n) {
  if (n <= 0) return 0;
  // Summed in 64 bits, so that a position near the limit cannot overflow before the check against
  // INT32_MAX.
  const int64_t end = static_cast<int64_t>(position_) + n;
  if (end > capacity_) {
    const int64_t excess = end - capacity_;
    // An excess of 99 adds 100 words, but an excess of exactly 100 adds 200.
    const int64_t capacity = capacity_ + (excess / 100 + 1) * 100;
    if (capacity > INT32_MAX) return 0;
    uint32_t* grown = AllocWords(static_cast<size_t>(capacity));
    if (!grown) {
      ReportOutOfMemory();
      return 0;
    }
    // The old buffer is freed only after this copy, so a failed allocation leaves the data as it
    // was.
    if (length_ > 0) std::memcpy(grown, buffer_, sizeof(uint32_t) * static_cast<size_t>(length_));
    FreeWords(buffer_);
    buffer_ = grown;
    capacity_ = static_cast<int32_t>(capacity);
  }
  CopyWords(buffer_ + position_, buffer, n);
  position_ = static_cast<int32_t>(end);
  length_ = std::max(length_, position_);
  return n;
}

int32_t MemoryWordStream::SeekRaw(int32_t offset, int whence) {
  int64_t target;
  switch (whence) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(position_) + offset; break;
    case 2: target = static_cast<int64_t>(length_) + offset; break;
    default:
      if (position_ > length_) {
        position_ = length_;
        return -1;
      }
      return 0;
  }
  if (target < 0) return -1;
  // A target past the end moves to the end and still answers -1, while one before the start leaves
  // the position alone.
  if (target > length_) {
    position_ = length_;
    return -1;
  }
  position_ = static_cast<int32_t>(target);
  return 0;
}

bool MemoryWordStream::ReopenRaw() {
  FileWordStream* file = OpenDeviceFile(wxString::FromUTF8(GetName()), "rb");
  if (!file) return false;
  const int32_t words = file->GetLength();
  uint32_t* data = AllocWords(static_cast<size_t>(words));
  if (!data) {
    ReportOutOfMemory();
    delete file;
    return false;
  }
  const int32_t got = file->ReadWords(data, words);
  delete file;
  // A short read makes the stream only as long as the words that arrived.
  Attach(data, got < words ? got : words);
  return true;
}
