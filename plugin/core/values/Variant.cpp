/*
 * Builds, copies, compares, formats and streams a tagged value whose header word alone decides how
 * the value word is read and what is freed. A nonzero size means an owned word buffer, the bare
 * array header an owned array; other values stand in the union itself. A change of kind therefore
 * releases the old content before the new header goes in, and text is built in a new buffer first,
 * then handed over by Adopt. Write chooses between a short, a plain and a packed form, and Read,
 * Skip and GetStreamSize must agree with it word for word.
 */
#include "plugin/core/values/Variant.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/VariantArray.h"
#include "plugin/core/values/VariantPacking.h"
#include "plugin/core/values/WordMemory.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/core/values/WordString.h"

namespace {

// Rounds up to whole words: 5 bytes take 2 words, 0 bytes take none.
uint32_t WordsFor(uint32_t sizeBytes) { return (sizeBytes + 3) / 4; }

// A payload buffer for sizeBytes whose bytes from `used` on are zero.
uint32_t* NewPayload(uint32_t sizeBytes, uint32_t used) {
  const uint32_t words = WordsFor(sizeBytes);
  uint32_t* payload = AllocWords(words);
  if (!payload) {
    ReportOutOfMemory();
    return nullptr;
  }
  // The first `used` bytes are left for the caller to fill. The rest must be zero, since Equals
  // compares whole words, padding included.
  const uint32_t keep = std::min(used, words * 4);
  std::memset(reinterpret_cast<char*>(payload) + keep, 0, words * 4 - keep);
  return payload;
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

float Variant::GetFloat() const {
  float value;
  std::memcpy(&value, &value_.word, sizeof value);
  return value;
}

const char* Variant::GetCString() const {
  return IsString() ? reinterpret_cast<const char*>(value_.payload) : "";
}

bool Variant::GetObjectKey(UuidRef& key) const {
  if (!IsObjectKey()) return false;
  std::memcpy(key.uuid, value_.payload, sizeof key.uuid);
  key.contextId = value_.payload[4];
  return true;
}

void Variant::Clear() {
  // The size is tested first: an array type code with a size is a word buffer, not a VariantArray.
  // A pointer is not owned and is only forgotten.
  if (HasPayload())
    FreeWords(value_.payload);
  else if (IsVariantArray())
    delete value_.array;
  header_ = 0;
  value_.payload = nullptr;
}

// Takes ownership of payload, which must not be the buffer already held, because Clear frees that
// one first.
void Variant::Adopt(uint32_t header, uint32_t* payload) {
  Clear();
  header_ = header;
  value_.payload = payload;
}

// Moves without allocating, so it cannot fail. other must not live inside this variant's own
// array: Clear would destroy it before it is read.
void Variant::TakeFrom(Variant& other) {
  if (&other == this) return;
  Clear();
  header_ = other.header_;
  value_ = other.value_;
  other.header_ = 0;
  other.value_.payload = nullptr;
}

void Variant::SetInteger(int32_t value) {
  Clear();
  header_ = kHeaderInteger;
  value_.word = static_cast<uint32_t>(value);
}

void Variant::SetPointer(void* object) {
  Clear();
  header_ = kHeaderPointer;
  value_.pointer = object;
}

void Variant::SetFloat(float value) {
  Clear();
  header_ = kHeaderFloat;
  value_.word = FloatBits(value);
}

bool Variant::SetString(const uint32_t* text, int32_t maxLength) {
  int32_t length = 0;
  if (text) length = maxLength >= 0 ? WordStrLenMax(text, maxLength) : WordStrLen(text);
  // One byte is kept for the terminator, so that length + 1 still fits the 20-bit size field.
  length = std::min<int32_t>(length, kMaxSize - 1);
  const uint32_t size = static_cast<uint32_t>(length) + 1;
  // Only the words that hold characters are read; the bytes from the
  // terminator on are zero. Built aside, since text may be this payload.
  uint32_t* payload = NewPayload(size, static_cast<uint32_t>(length));
  // A failure here empties the variant, whereas Concat leaves the old text in place.
  if (!payload) {
    Clear();
    return false;
  }
  const uint32_t fullWords = static_cast<uint32_t>(length) / 4;
  if (fullWords) std::memcpy(payload, text, fullWords * 4);
  // For length 6 one full word is copied and keepBits is 16, so the mask 0xFFFF keeps the last two
  // characters and drops whatever follows them in the source word.
  if (length % 4) {
    const uint32_t keepBits = static_cast<uint32_t>(length % 4) * 8;
    payload[fullWords] = text[fullWords] & ((1u << keepBits) - 1);
  }
  Adopt(kHeaderString | size, payload);
  return true;
}

bool Variant::SetCString(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  length = std::min<size_t>(length, kMaxSize - 1);
  const uint32_t size = static_cast<uint32_t>(length) + 1;
  uint32_t* payload = NewPayload(size, static_cast<uint32_t>(length));
  if (!payload) {
    Clear();
    return false;
  }
  if (length) std::memcpy(payload, text, length);
  Adopt(kHeaderString | size, payload);
  return true;
}

// The old content goes first, even when the arguments are then refused, so the caller must not
// fill the new payload from the old one. A larger size would spill into the packed flag at bit 20,
// a larger type into the short-integer flag at bit 31.
uint32_t* Variant::SetPayload(uint32_t type, uint32_t sizeBytes) {
  Clear();
  if (sizeBytes == 0 || sizeBytes > kMaxSize || type > 0x7F) return nullptr;
  uint32_t* payload = NewPayload(sizeBytes, 0);
  if (payload) Adopt((type << 24) | sizeBytes, payload);
  return payload;
}

bool Variant::SetObjectKey(const UuidRef& key) {
  uint32_t* payload = SetPayload(kTypeObjectKey, kObjectKeySize);
  if (!payload) return false;
  std::memcpy(payload, key.uuid, sizeof key.uuid);
  payload[4] = key.contextId;
  return true;
}

bool Variant::SetArray(int32_t n) {
  if (!IsVariantArray() || !value_.array) {
    Clear();
    VariantArray* array = new (std::nothrow) VariantArray;
    if (!array) {
      ReportOutOfMemory();
      return false;
    }
    header_ = kHeaderArray;
    value_.array = array;
  }
  // SetSize answers the count the array really has, so a different number means that memory ran
  // out and the old elements are still there. A negative n counts as 0.
  return value_.array->SetSize(n) == std::max<int32_t>(n, 0);
}

int32_t Variant::GetLength() const {
  return HasPayload() ? static_cast<int32_t>(GetSize()) - 1 : 0;
}

bool Variant::Concat(const Variant& other) {
  if (!IsString()) return false;
  const uint32_t length = static_cast<uint32_t>(GetLength());
  uint32_t otherLength = other.HasPayload() ? static_cast<uint32_t>(other.GetLength()) : 0;
  // length is at most kMaxSize - 1, so the subtraction cannot wrap. Text beyond the limit is cut
  // off without a failure.
  otherLength = std::min(otherLength, kMaxSize - 1 - length);
  const uint32_t size = length + otherLength + 1;
  // Both parts are copied into a new buffer before the old one is freed, so a string can be joined
  // to itself.
  uint32_t* payload = NewPayload(size, length + otherLength);
  if (!payload) return false;
  char* bytes = reinterpret_cast<char*>(payload);
  std::memcpy(bytes, value_.payload, length);
  if (otherLength) std::memcpy(bytes + length, other.value_.payload, otherLength);
  Adopt(kHeaderString | size, payload);
  return true;
}

bool Variant::Append(const uint32_t* text) {
  // The text is copied first, so it may point into this variant's own payload, and a failed copy
  // leaves this variant unchanged.
  Variant piece;
  return piece.SetString(text) && Concat(piece);
}

// Only the integer form always ends with a zero. A string gets one when there is room left: "abc"
// in a buffer of 3 fills it without a terminator. An object key never gets one, so callers must go
// by the answered length.
int Variant::Format(char* buffer, int bufferSize) const {
  if (!buffer || bufferSize <= 0) return 0;
  if (IsInteger()) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", GetInteger());
    const int written = std::min(length, bufferSize - 1);
    std::memcpy(buffer, text, static_cast<size_t>(written));
    buffer[written] = 0;
    return written;
  }
  if (IsString()) {
    const int length = GetLength();
    const int written = std::min(length, bufferSize);
    std::memcpy(buffer, value_.payload, static_cast<size_t>(written));
    if (written < bufferSize) buffer[written] = 0;
    return written;
  }
  if (IsObjectKey()) {
    int written = 0;
    // Each word is written in hex without leading zeros and followed by a dash, the last one too:
    // a context id of 95 ends the text with "5F-".
    for (int i = 0; i < 5; ++i) {
      char text[12];
      const int length = std::snprintf(text, sizeof text, "%X", value_.payload[i]);
      for (int j = 0; j < length && written < bufferSize; ++j) buffer[written++] = text[j];
      if (written < bufferSize) buffer[written++] = '-';
    }
    return written;
  }
  return 0;
}

bool Variant::Equals(const Variant& other) const {
  if (GetType() != other.GetType() || GetSize() != other.GetSize()) return false;
  if (HasPayload())
    return std::memcmp(value_.payload, other.value_.payload, GetWordCount() * 4) == 0;
  if (IsVariantArray()) {
    const VariantArray* a = value_.array;
    const VariantArray* b = other.value_.array;
    const int32_t count = a ? a->GetCount() : 0;
    if (count != (b ? b->GetCount() : 0)) return false;
    for (int32_t i = 0; i < count; ++i)
      if (!a->elements_[i].Equals(b->elements_[i])) return false;
    return true;
  }
  // Compared at full width, since word covers only 32 bits of the union.
  if (IsPointer()) return value_.pointer == other.value_.pointer;
  // Floats are compared by their bits: 0.0 and -0.0 differ, while two NaNs with the same bits are
  // equal.
  return value_.word == other.value_.word;
}

Variant& Variant::Assign(const Variant& other) {
  if (&other == this) return *this;
  if (IsVariantArray() || other.IsVariantArray()) {
    // Built aside: other may live inside this variant's array.
    Variant copy;
    if (other.IsVariantArray()) {
      if (!copy.SetArray(0)) {
        Clear();
        return *this;
      }
      const VariantArray* source = other.value_.array;
      const int32_t count = source ? source->GetCount() : 0;
      if (count && copy.value_.array->SetSize(count) != count) {
        Clear();
        return *this;
      }
      for (int32_t i = 0; i < count; ++i) {
        copy.value_.array->elements_[i].Assign(source->elements_[i]);
        // Assign reports no failure itself; an empty copy of an element that was not empty is the
        // sign of one.
        if (source->elements_[i].header_ && !copy.value_.array->elements_[i].header_) {
          Clear();  // an element ran out of memory
          return *this;
        }
      }
    } else {
      // copy is empty and other is no array, so this call takes the plain path below and goes no
      // deeper.
      copy.Assign(other);
    }
    TakeFrom(copy);
    return *this;
  }
  const uint32_t otherWords = other.GetWordCount();
  // The buffer in place is reused when the type matches and it has enough words, so a 3-word
  // string takes a 2-word one without allocating. The last condition covers an integer array that
  // receives a single integer: both have type 0x10, and without the Clear the value word would
  // overwrite the only pointer to the buffer.
  const bool keep = GetType() == other.GetType() && GetWordCount() >= otherWords &&
                    (!HasPayload() || other.HasPayload());
  if (!keep) Clear();
  if (other.HasPayload()) {
    if (!HasPayload()) {
      value_.payload = AllocWords(otherWords);
      if (!value_.payload) {
        ReportOutOfMemory();
        header_ = 0;
        return *this;
      }
    }
    std::memcpy(value_.payload, other.value_.payload, otherWords * 4);
  } else {
    // Clears the whole union first, because word may fill only part of it.
    value_.payload = nullptr;
    if (other.IsPointer())
      value_.pointer = other.value_.pointer;
    else
      value_.word = other.value_.word;
  }
  header_ = other.header_;
  return *this;
}

void Variant::Write(WordStream& stream) const {
  if (IsPointer()) {
    Variant().Write(stream);
    return;
  }
  // The integer 5 becomes the single word 0x80000005. A negative one already uses bit 31, so it
  // goes out as header and value at the end.
  if (IsInteger() && GetInteger() >= 0) {
    const uint32_t word = value_.word | kShortIntegerFlag;
    stream.WriteWord(&word);
    return;
  }
  if (HasPayload()) {
    const uint32_t n = GetWordCount();
    // The packed form needs a header, a count and at least one word, against 1 + n words for the
    // plain form, so it cannot be shorter before n is 3.
    if (GetType() != kTypeString && n >= 3) {
      // A small payload is packed in one walk into a buffer on the stack; a
      // large one is counted in one walk (reading only) and, when packing
      // pays, written packed in a second, so that no buffer of its size is
      // ever touched.
      uint32_t local[256];
      // Packing pays only when 2 + packed is less than 1 + n, that is, with at most n - 2 packed
      // words. The 256 words of local therefore serve payloads of up to 258 words.
      if (n - 2 <= 256) {
        const uint32_t packed = PackWordsInto(value_.payload, n, local);
        if (packed) {
          const uint32_t head[2] = {header_ | kPackedFlag, packed};
          stream.WriteWords(head, 2);
          stream.WriteWords(local, static_cast<int32_t>(packed));
          return;
        }
      } else if (LooksPacked(value_.payload, n) && stream.Tell() >= 0) {
        // Most likely shorter packed: written in one walk, its count put in
        // place afterwards; when it is not shorter after all, the plain
        // form is written over it.
        const int32_t at = stream.Tell();
        // The count is not known yet; the 0 holds its place at position at + 1.
        const uint32_t head[2] = {header_ | kPackedFlag, 0};
        stream.WriteWords(head, 2);
        const uint32_t packed = WritePackedWordsIfShorter(value_.payload, n, stream);
        if (packed) {
          stream.Seek(at + 1, 0);
          stream.WriteWord(&packed);
          // Moves past the packed words again, so that the next value follows them and does not
          // overwrite them.
          stream.Seek(at + 2 + static_cast<int32_t>(packed), 0);
          return;
        }
        stream.Seek(at, 0);
      } else {
        // This figure includes the count word but not the header, hence packed - 1 in the head and
        // the comparison with n alone.
        const uint32_t packed = PackedStreamWords(value_.payload, n);
        if (packed < n) {
          const uint32_t head[2] = {header_ | kPackedFlag, packed - 1};
          stream.WriteWords(head, 2);
          WritePackedWords(value_.payload, n, stream);
          return;
        }
      }
    }
    stream.WriteWord(&header_);
    stream.WriteWords(value_.payload, static_cast<int32_t>(n));
    return;
  }
  if (IsVariantArray()) {
    stream.WriteWord(&header_);
    if (value_.array) {
      value_.array->Write(stream);
    } else {
      // An array header is always followed by a count, so a missing array is written as one with 0
      // elements.
      const uint32_t none = 0;
      stream.WriteWord(&none);
    }
    return;
  }
  const uint32_t words[2] = {header_, value_.word};
  stream.WriteWords(words, 2);
}

int Variant::Read(WordStream& stream) { return ReadAtDepth(stream, 0, 0); }

// Reads one value, reusing a buffer or array of the same shape. depth is the number of arrays
// around this value. On failure the variant is empty, and the 0 passes up through the enclosing
// arrays, which are cleared in turn.
int Variant::ReadAtDepth(WordStream& stream, int depth, uint32_t reserve) {
  uint32_t word = 0;
  stream.ReadWord(&word);
  if (word & kShortIntegerFlag) {
    SetInteger(static_cast<int32_t>(word & ~kShortIntegerFlag));
    return 1;
  }
  // Takes the stream-only flags off, so that the header in memory compares equal to one made by a
  // setter.
  const uint32_t header = word & (kTypeMask | kSizeMask);
  const bool packed = (word & kPackedFlag) != 0;
  const uint32_t n = WordsFor(header & kSizeMask);
  if (((header & kTypeMask) >> 24) != GetType() || n != GetWordCount()) Clear();
  // Whatever was kept is a buffer of n words or the variant array.
  const bool hadPayload = HasPayload();
  header_ = header;

  if (n > 0) {
    // A stream's values announce no more payload than its budget, so that a
    // small damaged file never holds memory out of proportion to its size.
    if (!stream.TakePayloadWords(n)) {
      Clear();
      ReportOutOfMemory();
      return 0;
    }
    if (!hadPayload) {
      value_.payload = AllocWords(n);
      if (!value_.payload) {
        ReportOutOfMemory();
        header_ = 0;
        return 0;
      }
    }
    if (!packed) {
      stream.ReadWords(value_.payload, static_cast<int32_t>(n));
    } else {
      uint32_t count = 0;
      stream.ReadWord(&count);
      // The announced packed words are all consumed, but never more than the
      // stream holds, and never buffered whole.
      uint32_t left = std::min<uint32_t>(count, static_cast<uint32_t>(stream.GetWordsLeft()));
      WordUnpacker unpacker(value_.payload, n);
      uint32_t block[256];
      while (left > 0) {
        const int32_t chunk = static_cast<int32_t>(std::min<uint32_t>(left, 256));
        const int32_t got = stream.ReadWords(block, chunk);
        for (int32_t i = 0; i < got; ++i) unpacker.Feed(block[i]);
        // A short read means the stream has ended; going on would never bring left down to 0.
        if (got < chunk) break;
        left -= static_cast<uint32_t>(got);
      }
      unpacker.Finish();
    }
    // A stored string always ends within its size.
    if (GetType() == kTypeString) reinterpret_cast<char*>(value_.payload)[GetSize() - 1] = 0;
    return 1;
  }
  if (IsVariantArray()) {
    // Each nested array costs another round of recursion, so the limit bounds the stack a stream
    // can use.
    if (depth >= kMaxReadDepth) {
      Clear();
      return 0;
    }
    if (!value_.array) {
      value_.array = new (std::nothrow) VariantArray;
      if (!value_.array) {
        ReportOutOfMemory();
        header_ = 0;
        return 0;
      }
    }
    // The array adds its own later elements to reserve: in an outer array of 10, the first element
    // may claim all the words left but 9.
    if (!value_.array->ReadAtDepth(stream, depth + 1, reserve)) {
      Clear();
      return 0;
    }
    return 1;
  }
  uint32_t value = 0;
  stream.ReadWord(&value);
  value_.payload = nullptr;
  value_.word = value;
  return 1;
}

// Moves the stream on without allocating or drawing on the payload budget, and empties this
// variant. At an array header it stops just behind the header, with the element count as the next
// word.
bool Variant::Skip(WordStream& stream) {
  Clear();
  uint32_t word = 0;
  stream.ReadWord(&word);
  if (word & kShortIntegerFlag) return true;
  const uint32_t header = word & (kTypeMask | kSizeMask);
  if (header == kHeaderArray) return false;
  const uint32_t n = WordsFor(header & kSizeMask);
  // A value without a payload has one value word. A payload has n words or, when packed, as many
  // as its count says.
  uint32_t skip = 1;
  if (n > 0) {
    skip = n;
    if (word & kPackedFlag) {
      uint32_t count = 0;
      stream.ReadWord(&count);
      skip = count;
    }
  }
  skip = std::min<uint32_t>(skip, static_cast<uint32_t>(stream.GetWordsLeft()));
  if (skip) stream.Seek(static_cast<int32_t>(skip), 1);
  return true;
}

// Must follow the choices made in Write: a pointer counts 2 words like the empty value, and a
// missing array counts 2 for its header and its zero count.
int32_t Variant::GetStreamSize() const {
  if (IsInteger() && GetInteger() >= 0) return 1;
  if (HasPayload()) {
    const uint32_t n = GetWordCount();
    return 1 + static_cast<int32_t>(GetType() == kTypeString ? n
                                                              : PackedStreamWords(value_.payload, n));
  }
  if (IsVariantArray()) return 1 + (value_.array ? value_.array->GetStreamSize() : 1);
  return 2;
}
