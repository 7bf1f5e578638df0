/*
 * Puts a read-ahead buffer and an optional scrambling step between callers and the raw calls that
 * a derived stream supplies. After a refill the store's own position is ahead of the caller's by
 * buffered_ - readIndex_ words, and Tell, Seek and the writes correct for that. The scrambling
 * counter follows the raw position, not the caller's, so whatever moves the store must bring the
 * counter back in step. Reads treat a raw error as no words and clear what they could not fill.
 */
#include "plugin/core/streams/WordStream.h"

#include <algorithm>
#include <cstring>

WordStream::WordStream() { std::memset(readBuffer_, 0, sizeof readBuffer_); }

WordStream::~WordStream() = default;

bool WordStream::IsFailed() const { return !IsOpen(); }
int32_t WordStream::SeekRaw(int32_t, int) { return -1; }
int32_t WordStream::TellRaw() const { return -1; }
int32_t WordStream::LengthRaw() const { return 0; }
void WordStream::FlushRaw() {}
int WordStream::CloseRaw() { return 0; }
bool WordStream::ReopenRaw() { return false; }
bool WordStream::TruncateRaw(int32_t) { return false; }
void WordStream::RunCloseHook() {
  if (closeHook_) closeHook_(this);
}

// The word at position p is mixed with a value made from the key and p + 1 alone. As this is an
// exclusive or, the same call both scrambles and restores. The & 7 keeps both indexes within the
// eight key words.
uint32_t WordStream::CombineAt(const uint32_t key[8], uint32_t p, uint32_t word) {
  const uint32_t c = p + 1;
  return word ^ ((key[c & 7] + c) * key[(kScrambleMultiplier * c) & 7]);
}

uint32_t WordStream::Combine(uint32_t word) {
  // Slots 0 to 7 hold the key and slot 8 the counter, which is raised before use. A counter equal
  // to p thus gives the same result as CombineAt for p.
  const uint32_t c = ++scramble_[8];
  return word ^ ((scramble_[c & 7] + c) * scramble_[(kScrambleMultiplier * c) & 7]);
}

void WordStream::ResetCounter() {
  if (scramble_) scramble_[8] = static_cast<uint32_t>(TellRaw());
}

int32_t WordStream::Refill() {
  int32_t got = ReadRaw(readBuffer_, kReadAhead);
  if (got < 0) got = 0;
  if (got > kReadAhead) got = kReadAhead;
  if (scramble_)
    for (int32_t i = 0; i < got; ++i) readBuffer_[i] = Combine(readBuffer_[i]);
  buffered_ = got;
  readIndex_ = 0;
  return got;
}

int32_t WordStream::ReadWords(uint32_t* buffer, int32_t n) {
  if (n <= 0) return 0;
  const int32_t waiting = buffered_ - readIndex_;
  if (waiting >= n) {
    std::memcpy(buffer, readBuffer_ + readIndex_, sizeof(uint32_t) * static_cast<size_t>(n));
    readIndex_ += n;
    return n;
  }
  if (waiting > 0)
    std::memcpy(buffer, readBuffer_ + readIndex_, sizeof(uint32_t) * static_cast<size_t>(waiting));
  DropReadAhead();
  const int32_t rest = n - waiting;
  int32_t got;
  // A large remainder goes straight into the caller's buffer, a small one through the read-ahead.
  // With 3 words waiting and 5 asked for, the remainder is 2, and after the refill readIndex_
  // starts at 2.
  if (rest >= kReadAhead) {
    got = ReadRaw(buffer + waiting, rest);
    if (got < 0) got = 0;
    if (got > rest) got = rest;
    if (scramble_)
      for (int32_t i = 0; i < got; ++i) buffer[waiting + i] = Combine(buffer[waiting + i]);
  } else {
    const int32_t count = Refill();
    got = std::min(count, rest);
    std::memcpy(buffer + waiting, readBuffer_, sizeof(uint32_t) * static_cast<size_t>(got));
    readIndex_ = got;
  }
  if (waiting + got < n)
    std::memset(buffer + waiting + got, 0, sizeof(uint32_t) * static_cast<size_t>(n - waiting - got));
  return waiting + got;
}

int WordStream::ReadWord(uint32_t* word) {
  if (readIndex_ >= buffered_ && Refill() == 0) {
    *word = 0;
    return 0;
  }
  *word = readBuffer_[readIndex_++];
  return 1;
}

int32_t WordStream::WriteWords(const uint32_t* buffer, int32_t n) {
  if (n <= 0) return 0;
  // The store is past the caller's position after a read-ahead. Seeking by 0 brings it back, and
  // the counter with it, before anything is written.
  if (buffered_ != 0) Seek(0, 1);
  if (!scramble_) return WriteRaw(buffer, n);
  // The scrambled words go through a local block, because the caller's buffer must not change.
  uint32_t block[64];
  int32_t done = 0;
  while (done < n) {
    const int32_t count = std::min<int32_t>(64, n - done);
    for (int32_t i = 0; i < count; ++i) block[i] = Combine(buffer[done + i]);
    const int32_t written = WriteRaw(block, count);
    if (written < count) {
      // The words that did not reach the store did not advance the position.
      scramble_[8] -= static_cast<uint32_t>(count - std::max<int32_t>(written, 0));
      return done + std::max<int32_t>(written, 0);
    }
    done += count;
  }
  return done;
}

int32_t WordStream::WriteWord(const uint32_t* word) {
  if (buffered_ != 0) Seek(0, 1);
  uint32_t w = scramble_ ? Combine(*word) : *word;
  return WriteRaw(&w, 1);
}

int32_t WordStream::Seek(int32_t offset, int whence) {
  // With 16 words buffered and 2 of them read, an offset of 0 becomes -14 for the store.
  if (whence == 1) offset -= buffered_ - readIndex_;
  DropReadAhead();
  const int32_t result = SeekRaw(offset, whence);
  ResetCounter();
  // Back at the start, a new pass over the stream begins with a new budget.
  if (whence == 0 && offset == 0 && result == 0) payloadWordsTaken_ = 0;
  return result;
}

int32_t WordStream::Tell() const {
  const int32_t raw = TellRaw();
  return raw < 0 ? raw : raw - (buffered_ - readIndex_);
}

int32_t WordStream::GetWordsLeft() const {
  const int32_t at = Tell();
  const int32_t length = GetLength();
  return at < 0 || length <= at ? 0 : length - at;
}

bool WordStream::TakePayloadWords(uint32_t n) {
  const uint64_t length = static_cast<uint64_t>(std::max(GetLength(), 0));
  // The minimum gives short and empty streams a budget too. A refused request is not added to the
  // total, so a smaller one may still fit.
  const uint64_t budget = std::max(kPayloadWordsPerWord * length, kMinPayloadBudget);
  if (payloadWordsTaken_ + n > budget) return false;
  payloadWordsTaken_ += n;
  return true;
}

int WordStream::Close() {
  // The hook runs before CloseRaw, so it still finds the store open.
  RunCloseHook();
  DropReadAhead();
  return CloseRaw();
}

bool WordStream::Truncate(int32_t n) {
  // TruncateRaw runs before the read-ahead is dropped, because it may call Tell, which needs the
  // count of unread words to find the caller's position.
  const bool result = TruncateRaw(n);
  DropReadAhead();
  ResetCounter();
  return result;
}

bool WordStream::EnableScrambling() {
  if (scramble_) return false;
  uint32_t key[8];
  // Scrambling is still off here, so the key is read as plain words from the current position.
  const int32_t got = ReadWords(key, 8);
  scramble_.reset(new uint32_t[9]);
  std::memcpy(scramble_.get(), key, sizeof key);
  scramble_[8] = 0;
  // Drops words that were read ahead unscrambled and sets the counter to the position after the
  // key. If the key was words 0 to 7, the counter becomes 8 and the next word uses 9.
  Seek(0, 1);
  return got == 8;
}
