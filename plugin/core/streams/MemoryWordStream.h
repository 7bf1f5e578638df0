#pragma once
// A word stream on a growable word buffer in memory: the payload of device
// commands and replies, and the scratch store for copying objects. The stream
// owns its buffer (from AllocWords) unless it is detached.

#include "plugin/core/streams/WordStream.h"

class MemoryWordStream : public WordStream {
 public:
  MemoryWordStream() = default;
  ~MemoryWordStream() override;

  // Takes the buffer (from AllocWords) as the stream's data, positioned at 0.
  void Attach(uint32_t* buffer, int32_t wordCount);
  // Hands the buffer to the caller and leaves the stream without one.
  uint32_t* Detach();

  const uint32_t* GetBuffer() const { return buffer_; }
  int32_t GetCapacity() const { return capacity_; }

  bool IsOpen() const override { return buffer_ != nullptr; }
  int32_t ReadRaw(uint32_t* buffer, int32_t n) override;
  // Grows the buffer in whole hundreds of words as needed.
  int32_t WriteRaw(const uint32_t* buffer, int32_t n) override;
  int32_t SeekRaw(int32_t offset, int whence) override;
  int32_t TellRaw() const override { return position_; }
  int32_t LengthRaw() const override { return length_; }
  // Loads the whole device file named by the stream's name as its data.
  bool ReopenRaw() override;

 private:
  uint32_t* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
  int32_t position_ = 0;
};
