#pragma once
// A stream of 32-bit words: the form of every model file and of every device
// command payload. Reads go through a 16-word read-ahead buffer (reads of 16
// words or more bypass it), writes go straight through, and positions are in
// words. A data file may switch on descrambling: every later word is combined
// with a key stream built from eight key words that the file carries.

#include <cstdint>
#include <memory>
#include <string>

class WordStream {
 public:
  using CloseHook = void (*)(WordStream* stream);
  static constexpr int kReadAhead = 16;
  static constexpr uint32_t kNoVersion = 0xFFFFFFFF;

  WordStream();
  virtual ~WordStream();
  WordStream(const WordStream&) = delete;
  WordStream& operator=(const WordStream&) = delete;

  // What each kind of stream supplies (in this slot order).
  virtual bool IsOpen() const = 0;
  virtual bool IsFailed() const;                                   // not open
  virtual int32_t ReadRaw(uint32_t* buffer, int32_t n) = 0;        // words read
  virtual int32_t WriteRaw(const uint32_t* buffer, int32_t n) = 0;  // words written
  // whence: 0 from the start, 1 from the current position, 2 from the end.
  virtual int32_t SeekRaw(int32_t offset, int whence);  // 0 on success; base -1
  virtual int32_t TellRaw() const;                      // base -1
  virtual int32_t LengthRaw() const;                    // in words; base 0
  virtual void FlushRaw();
  virtual int CloseRaw();
  virtual bool ReopenRaw();
  virtual bool TruncateRaw(int32_t n);
  virtual void RunCloseHook();

  // Reads up to n words; answers the number read. Words asked for beyond the
  // end of the stream are filled with zeros.
  int32_t ReadWords(uint32_t* buffer, int32_t n);
  // 1 with the next word, or 0 when nothing more can be read.
  int ReadWord(uint32_t* word);
  // A write after reads lands at the logical position: the read-ahead is
  // dropped first.
  int32_t WriteWords(const uint32_t* buffer, int32_t n);
  int32_t WriteWord(const uint32_t* word);

  int32_t Seek(int32_t offset, int whence);
  // The logical position: the raw one less the words read ahead, not consumed.
  int32_t Tell() const;
  int32_t GetLength() const { return LengthRaw(); }
  // Words between the logical position and the end (0 when unknown); readers
  // bound every count they read by it.
  int32_t GetWordsLeft() const;

  // The payload words that the values read from this stream may announce,
  // across all its reads in one pass (a seek to the start or a reopen begins
  // a new one): 256 for each word of the stream, and at least
  // kMinPayloadBudget. Takes n more and answers true, or takes nothing and
  // answers false when n more would pass it.
  static constexpr uint64_t kPayloadWordsPerWord = 256;
  static constexpr uint64_t kMinPayloadBudget = 4u << 20;
  bool TakePayloadWords(uint32_t n);

  void Flush() { FlushRaw(); }
  int Close();
  bool Reopen() {
    payloadWordsTaken_ = 0;
    return ReopenRaw();
  }
  bool Truncate(int32_t n);

  // The name's text (the file name; empty for memory streams).
  const char* GetName() const { return name_.c_str(); }
  void SetName(const std::string& name) { name_ = name; }

  void SetCloseHook(CloseHook hook) { closeHook_ = hook; }
  uint32_t GetVersion() const { return version_; }
  void SetVersion(uint32_t version) { version_ = version; }

  // Reads the next eight words as the key and switches descrambling on for
  // the rest of the stream's life. False at once when it is on already;
  // otherwise answers whether all eight key words came.
  bool EnableScrambling();
  bool IsScrambling() const { return scramble_ != nullptr; }

  // The fixed multiplier of the key stream, the same for every stream.
  static constexpr uint32_t kScrambleMultiplier = 3;
  // The combination applied to the word at raw position p, for writers of
  // scrambled data: key is the eight key words.
  static uint32_t CombineAt(const uint32_t key[8], uint32_t p, uint32_t word);

 protected:
  void DropReadAhead() { buffered_ = readIndex_ = 0; }

 private:
  uint32_t Combine(uint32_t word);
  void ResetCounter();
  int32_t Refill();

  std::unique_ptr<uint32_t[]> scramble_;  // eight key words, then the counter
  uint32_t readBuffer_[kReadAhead];
  int32_t buffered_ = 0;
  int32_t readIndex_ = 0;
  std::string name_;
  CloseHook closeHook_ = nullptr;
  uint32_t version_ = kNoVersion;
  uint64_t payloadWordsTaken_ = 0;
};
