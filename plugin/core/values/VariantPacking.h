#pragma once
// The run-length packed form of a variant payload. In the packed words a word
// 0x2424nnnn stands for nnnn further copies of the data word before it, and a
// data word whose upper half is 0x2424 is written twice, except the first word
// of the payload, which is never doubled. A run of more than 65535 copies is
// split by writing the data word once more and starting a new run.

#include <cstdint>

class WordStream;

constexpr uint32_t kPackMarkerHigh = 0x2424;

// The words of the packed form with its count word, when that is shorter than
// the n plain words; n otherwise. Also n for the one packed form that would
// not read back as written (a run marker followed by a doubled data word equal
// to it), so such a payload goes out unpacked.
uint32_t PackedStreamWords(const uint32_t* words, uint32_t n);

// Packs the n words into out (room for n - 2 words) in one walk and answers
// how many packed words it wrote; 0 when the packed form would not be shorter
// or would not read back (the cases in which PackedStreamWords answers n).
uint32_t PackWordsInto(const uint32_t* words, uint32_t n, uint32_t* out);

// Writes the packed words (without their count) to the stream; answers how
// many were written. Meant for payloads that PackedStreamWords says to pack.
uint32_t WritePackedWords(const uint32_t* words, uint32_t n, WordStream& stream);

// Writes the packed words (without their count) to the stream in one walk
// while they stay within n - 2 words; answers how many, or 0 when the packed
// form would not be shorter or would not read back (then some words may have
// been written, which the caller writes over).
uint32_t WritePackedWordsIfShorter(const uint32_t* words, uint32_t n, WordStream& stream);

// Whether the first words of a payload pack well: a guess of which way of
// writing it is quicker, never of its form.
bool LooksPacked(const uint32_t* words, uint32_t n);

// Turns packed words back into n data words, a packed word at a time, so that
// the packed words never need a buffer of their own.
class WordUnpacker {
 public:
  WordUnpacker(uint32_t* out, uint32_t n) : out_(out), n_(n) {}
  void Feed(uint32_t packed);
  // Ends the packed words: a pending marker is applied and every word not
  // filled becomes zero.
  void Finish();
  bool IsFull() const { return filled_ >= n_; }

 private:
  void Data(uint32_t word);
  void Run(uint32_t copies);

  uint32_t* out_;
  uint32_t n_;
  uint32_t filled_ = 0;
  bool first_ = true;
  bool pending_ = false;
  uint32_t pendingWord_ = 0;
};
