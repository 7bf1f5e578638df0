// Script values of the host: the arguments and results of every script method.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RIOObject;
class PepDispatch;

// Type codes of script values, as scripts and argument checks see them.
enum ROCType : int32_t {
  ROC_NONE = 0,
  ROC_INT = 1,
  ROC_FLOAT = 2,
  ROC_BOOL = 4,
  ROC_STRING = 5,
  ROC_DOUBLE = 8,
  ROC_ARRAY = 10,
  ROC_OBJECT = 11,
  // What an argument exception leaves in the result slot; never an argument.
  ROC_EXCEPTION = 64,
};

// A tagged script value with a reference count. Strings and other byte data
// are held inline up to 8 bytes and on the heap beyond; an array's size is 4
// bytes per element at any pointer width, its elements are values of their own.
// An object value holds a host object and the script wrapper the host made
// for it (either may be null).
class ROCParam {
 public:
  ROCParam();                       // none
  explicit ROCParam(int32_t value);  // integer
  explicit ROCParam(const char* text);
  ROCParam(RIOObject* object, PepDispatch* wrapper);
  ROCParam(const ROCParam& other);
  ROCParam& operator=(const ROCParam& other);
  ~ROCParam();

  int32_t Type() const { return m_type; }
  bool IsType(int32_t code) const { return m_type == code; }
  uint32_t GetSize() const { return m_size; }

  // Numeric readers convert between the numeric types; other types read 0.
  int32_t Int() const { return static_cast<int32_t>(Long()); }
  int64_t Long() const;
  double Double() const;
  float Float() const { return static_cast<float>(Double()); }
  bool Bool() const { return Long() != 0 || Double() != 0.0; }

  // The bytes of a string (zero-terminated, size counts the zero) or other
  // byte data; null for values that hold none.
  const void* Data() const;
  const char* String() const;  // "" for a non-string

  uint32_t ElementCount() const { return m_type == ROC_ARRAY ? m_size / 4 : 0; }
  ROCParam* Element(uint32_t index) const;  // null beyond the end
  void AppendElement(ROCParam* element);    // takes the caller's reference

  // The object, while it lives; a value whose object has gone holds none.
  RIOObject* Object() const;
  PepDispatch* Dispatch() const { return m_type == ROC_OBJECT ? m_value.object.wrapper : nullptr; }

  // Exception values: the exception's name and its arguments as text.
  const char* ExceptionKind() const;
  const std::vector<std::string>& ExceptionArgs() const;

  // Rewriting a value in place (out-arguments and setters).
  void SetNone();
  void SetInt(int64_t value);
  void SetLong(int64_t value) { SetInt(value); }
  void SetFloat(float value);
  void SetDouble(double value);
  void SetBool(bool value);
  void SetStr(const char* text);
  void SetStr(const char* bytes, size_t length);  // adds the terminating zero
  void SetData(int32_t type, const void* bytes, uint32_t size);
  void SetSize(uint32_t size);  // bytes (4 per element of an array); keeps the head of the data
  void SetRIOPtr(RIOObject* object, PepDispatch* wrapper = nullptr);
  void SetArray();  // an empty array
  void SetException(const char* kind, std::vector<std::string> args);

  // True for an object value without an object, which is what a script sees
  // as an empty object.
  bool IsNullObject() const { return m_type == ROC_OBJECT && Object() == nullptr; }

  uint16_t RefCount() const { return m_refs; }
  void AddRef() { ++m_refs; }
  // Drops one reference; frees the value at 0. Answers the count left.
  uint16_t ReleaseRef();

 private:
  struct ExceptionValue {
    std::string kind;
    std::vector<std::string> args;
  };
  void Clear();
  void CopyFrom(const ROCParam& other);
  void SetObjectValue(RIOObject* object, PepDispatch* wrapper, uint64_t serial);
  void SetBytes(const void* bytes, uint32_t copied, uint32_t size);
  char* Bytes();

  int32_t m_type = ROC_NONE;
  uint32_t m_size = 0;
  union Value {
    int64_t integer;
    float single;
    double real;
    bool boolean;
    char inlineBytes[8];
    char* heapBytes;
    ROCParam** elements;
    struct {
      RIOObject* object;
      PepDispatch* wrapper;
      uint64_t serial;  // the object's, when the value took it
    } object;
    ExceptionValue* exception;
  } m_value{};
  uint16_t m_refs = 1;
};

// The argument list of a script method: a count and the arguments by position.
// The list owns one reference to each argument. A method may rewrite an
// argument in place (an out-argument); the caller sees the rewritten value.
class ROCParams {
 public:
  ROCParams() = default;
  ROCParams(const ROCParams&) = delete;
  ROCParams& operator=(const ROCParams&) = delete;
  ~ROCParams();

  uint32_t Count() const { return static_cast<uint32_t>(m_items.size()); }
  // Position counts from 1; a position beyond the count is absent (null).
  bool Has(uint32_t position) const { return position >= 1 && position <= Count(); }
  ROCParam* Arg(uint32_t position) const { return Has(position) ? m_items[position - 1] : nullptr; }

  void AddTail(ROCParam* value);  // takes the caller's reference
  void AddTailCopy(const ROCParam& value) { AddTail(new ROCParam(value)); }
  void RemoveAll();

 private:
  std::vector<ROCParam*> m_items;
};

// The results of script methods. Each form answers a new value with one
// reference; deleteROCParam gives a reference back (and accepts null).
ROCParam* newROCParam();
ROCParam* newROCParam(bool value);
ROCParam* newROCParam(int value);
ROCParam* newROCParam(long value);
ROCParam* newROCParam(float value);
ROCParam* newROCParam(double value);
ROCParam* newROCParam(const char* text);     // copied; null makes ""
ROCParam* newROCParam(ROCType type);         // an empty value of that type
ROCParam* newROCParam(const ROCParam* other);  // copied
// The object form: the host wraps the object in the script class that the
// object names (GetTempDispatchName) through that class's registered factory.
// Persistent wrappers are made once per object; a null object, or one whose
// class the host does not know, gives an object value without a wrapper.
ROCParam* newROCParam(RIOObject* object);
void deleteROCParam(ROCParam* value);
