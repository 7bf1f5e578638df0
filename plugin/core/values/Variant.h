#pragma once
// The one value type of the instrument model: a tagged value of a header word
// and a value word that holds an integer, a float, a word-packed string, a
// block of words, an array of integers or floats, an object key, or an array
// of variants. Its stream form is fixed word for word, since values stand in
// this form in every model file and on the wire.
//
// Header: bits 0-19 the payload size in bytes, bits 24-30 the type code. In the
// stream form only, bit 20 marks a packed payload and bit 31 a non-negative
// integer written as one word.

#include <cstdint>

class VariantArray;
class WordStream;
class ROCParam;
struct UuidRef;

class Variant {
 public:
  static constexpr uint32_t kTypeEmpty = 0x00;  // with a size: a block of raw words
  static constexpr uint32_t kTypeString = 0x01;
  static constexpr uint32_t kTypeArray = 0x02;
  static constexpr uint32_t kTypeObjectKey = 0x03;
  // An object of the running plug-in (a parameter handed along with a menu
  // event): in memory only, never owned; it is written as the empty value.
  static constexpr uint32_t kTypePointer = 0x04;
  static constexpr uint32_t kTypeInteger = 0x10;  // with a size: an integer array
  static constexpr uint32_t kTypeFloat = 0x20;    // with a size: a float array

  static constexpr uint32_t kHeaderString = 0x01000000;
  static constexpr uint32_t kHeaderArray = 0x02000000;
  static constexpr uint32_t kHeaderObjectKey = 0x03000000;
  static constexpr uint32_t kHeaderPointer = 0x04000000;
  static constexpr uint32_t kHeaderInteger = 0x10000000;
  static constexpr uint32_t kHeaderFloat = 0x20000000;

  static constexpr uint32_t kSizeMask = 0x000FFFFF;
  static constexpr uint32_t kTypeMask = 0x7F000000;
  static constexpr uint32_t kPackedFlag = 0x00100000;
  static constexpr uint32_t kShortIntegerFlag = 0x80000000;
  static constexpr uint32_t kMaxSize = 0xFFFFF;
  static constexpr uint32_t kObjectKeySize = 20;
  // Variant arrays nested deeper than this are not read.
  static constexpr int kMaxReadDepth = 64;

  Variant() { value_.payload = nullptr; }
  ~Variant() { Clear(); }
  Variant(const Variant& other) : Variant() { Assign(other); }
  Variant& operator=(const Variant& other) { return Assign(other); }

  uint32_t GetHeader() const { return header_; }
  uint32_t GetType() const { return (header_ & kTypeMask) >> 24; }
  uint32_t GetSize() const { return header_ & kSizeMask; }
  uint32_t GetWordCount() const { return (GetSize() + 3) / 4; }
  bool HasPayload() const { return GetSize() != 0; }

  bool IsEmpty() const { return header_ == 0; }
  bool IsInteger() const { return header_ == kHeaderInteger; }
  bool IsFloat() const { return header_ == kHeaderFloat; }
  bool IsString() const { return GetType() == kTypeString && HasPayload(); }
  bool IsVariantArray() const { return header_ == kHeaderArray; }
  // Only a key of exactly five words is an object key; other sizes are blocks.
  bool IsObjectKey() const { return header_ == (kHeaderObjectKey | kObjectKeySize); }
  bool IsPointer() const { return header_ == kHeaderPointer; }

  int32_t GetInteger() const { return static_cast<int32_t>(value_.word); }
  float GetFloat() const;
  uint32_t GetValueWord() const { return HasPayload() ? 0 : value_.word; }
  const uint32_t* GetPayload() const { return HasPayload() ? value_.payload : nullptr; }
  uint32_t* GetPayload() { return HasPayload() ? value_.payload : nullptr; }
  VariantArray* GetArray() const { return IsVariantArray() ? value_.array : nullptr; }
  // The characters of a string (an empty text for any other kind).
  const char* GetCString() const;
  bool GetObjectKey(UuidRef& key) const;
  void* GetPointer() const { return IsPointer() ? value_.pointer : nullptr; }

  // Frees the payload or the variant array and makes the variant empty.
  void Clear();
  void SetInteger(int32_t value);
  void SetFloat(float value);
  // A copy of a word-packed string, bounded by maxLength when it is 0 or more;
  // null gives the empty string. False when memory ran out.
  bool SetString(const uint32_t* text, int32_t maxLength = -1);
  // A copy of a byte string (null gives the empty string).
  bool SetCString(const char* text);
  // Makes a zeroed payload of sizeBytes (1 to 0xFFFFF) with the type code and
  // answers it; null (and the variant empty) when memory ran out or the size
  // does not fit.
  uint32_t* SetPayload(uint32_t type, uint32_t sizeBytes);
  bool SetObjectKey(const UuidRef& key);
  void SetPointer(void* object);
  // Makes this a variant array of n elements (keeping the array it has).
  bool SetArray(int32_t n);

  // Size - 1 (0 without a payload). Meant for strings.
  int32_t GetLength() const;
  // A string followed by the first other-size - 1 characters of other; a
  // variant that is not a string stays as it is.
  bool Concat(const Variant& other);
  bool Append(const uint32_t* text);

  // Writes the value as text (see the definition for each kind); answers the
  // characters written, never more than bufferSize.
  int Format(char* buffer, int bufferSize) const;
  bool Equals(const Variant& other) const;
  // A deep copy; a failed allocation leaves this empty.
  Variant& Assign(const Variant& other);

  void Write(WordStream& stream) const;
  // 1, or 0 (the variant empty) when memory ran out or the stream holds a
  // variant array that cannot be read.
  int Read(WordStream& stream);
  // Passes over one stored value; false at a variant-array header.
  bool Skip(WordStream& stream);
  // The number of words that Write writes.
  int32_t GetStreamSize() const;

  // Host script values.
  bool SetFromROCParam(const ROCParam& value, bool convert);
  bool ToROCParam(ROCParam& value, bool setType) const;
  ROCParam* NewROCParam() const;
  static uint32_t TypeOfHostType(int hostType);
  int HostType(uint32_t typeBits) const;

 private:
  friend class VariantArray;
  // reserve: words that must be left after this value for the elements still
  // to come in the arrays around it, so that no count claims them twice.
  int ReadAtDepth(WordStream& stream, int depth, uint32_t reserve);
  void TakeFrom(Variant& other);  // moves other's value here, leaving it empty
  void Adopt(uint32_t header, uint32_t* payload);

  uint32_t header_ = 0;
  union {
    uint32_t word;
    uint32_t* payload;
    VariantArray* array;
    void* pointer;
  } value_;
};
