/*
 * Implements the tagged value that carries script arguments and results, and the list that owns
 * such values. Type and size together decide which part of m_value is in use and what must be
 * freed: heap bytes of long strings, the elements of an array, a reference to a wrapper or an
 * exception record. Clear gives all of that up before a new type is set, so input that may belong
 * to the old content has to be secured first.
 */
#include "platform/base/objects/ROCParam.h"

#include <cstring>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"

ROCParam::ROCParam() = default;

ROCParam::ROCParam(int32_t value) { SetInt(value); }

ROCParam::ROCParam(const char* text) { SetStr(text); }

ROCParam::ROCParam(RIOObject* object, PepDispatch* wrapper) { SetRIOPtr(object, wrapper); }

ROCParam::ROCParam(const ROCParam& other) { CopyFrom(other); }

ROCParam& ROCParam::operator=(const ROCParam& other) {
  if (this != &other) {
    // Copy first: other may be an element of this value.
    ROCParam copy(other);
    // The reference count is left alone, since it counts the holders of this value and not its
    // content.
    Clear();
    m_type = copy.m_type;
    m_size = copy.m_size;
    m_value = copy.m_value;
    // The storage now belongs to this value. Without emptying the copy, its destructor would free
    // the same storage again.
    copy.m_type = ROC_NONE;
    copy.m_size = 0;
    copy.m_value = Value{};
  }
  return *this;
}

ROCParam::~ROCParam() { Clear(); }

// The last holder deletes the value and gets 0. With two references the first call answers 1 and
// the second deletes, so a value released this way must have been made with new.
uint16_t ROCParam::ReleaseRef() {
  if (m_refs > 1) return --m_refs;
  delete this;
  return 0;
}

char* ROCParam::Bytes() {
  // The size alone tells where the bytes of a string lie, so it must not change across the inline
  // limit without moving them.
  return m_size <= sizeof(m_value.inlineBytes) ? m_value.inlineBytes : m_value.heapBytes;
}

void ROCParam::Clear() {
  switch (m_type) {
    case ROC_STRING:
      if (m_size > sizeof(m_value.inlineBytes)) delete[] m_value.heapBytes;
      break;
    case ROC_ARRAY:
      // Each element gives up one reference, so an element with another holder lives on.
      for (uint32_t i = 0; i < ElementCount(); ++i) deleteROCParam(m_value.elements[i]);
      delete[] m_value.elements;
      break;
    case ROC_OBJECT:
      if (m_value.object.wrapper) m_value.object.wrapper->DropHostRef();
      break;
    case ROC_EXCEPTION:
      delete m_value.exception;
      break;
    default:
      break;
  }
  // Back to an empty value, so a second Clear finds nothing to free.
  m_type = ROC_NONE;
  m_size = 0;
  m_value = Value{};
}

void ROCParam::CopyFrom(const ROCParam& other) {
  switch (other.m_type) {
    case ROC_STRING:
      SetData(ROC_STRING, other.Data(), other.m_size);
      break;
    case ROC_ARRAY:
      SetArray();
      // Elements are copied one by one through the copy constructor, nested arrays included, so
      // the two arrays share no element.
      for (uint32_t i = 0; i < other.ElementCount(); ++i) AppendElement(new ROCParam(*other.Element(i)));
      break;
    case ROC_OBJECT:
      // Never through the object itself: it may have gone, and a copy of a
      // gone object stays gone.
      SetObjectValue(other.m_value.object.object, other.m_value.object.wrapper, other.m_value.object.serial);
      break;
    case ROC_EXCEPTION:
      SetException(other.m_value.exception->kind.c_str(), other.m_value.exception->args);
      break;
    default:
      // Scalars own nothing and are copied as they are. Nothing is cleared on this path, so
      // CopyFrom needs a value that holds nothing yet, as in the copy constructor.
      m_type = other.m_type;
      m_size = other.m_size;
      m_value = other.m_value;
      break;
  }
}

int64_t ROCParam::Long() const {
  switch (m_type) {
    case ROC_INT:
      return m_value.integer;
    case ROC_BOOL:
      return m_value.boolean ? 1 : 0;
    case ROC_FLOAT:
      // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<int64_t>(m_value.single);
    case ROC_DOUBLE:
      return static_cast<int64_t>(m_value.real);
    default:
      return 0;
  }
}

double ROCParam::Double() const {
  switch (m_type) {
    case ROC_FLOAT:
      return m_value.single;
    case ROC_DOUBLE:
      return m_value.real;
    case ROC_INT:
    case ROC_BOOL:
      return static_cast<double>(Long());
    default:
      return 0.0;
  }
}

const void* ROCParam::Data() const {
  // For an array this is the block of element pointers, not the values themselves.
  if (m_type == ROC_ARRAY) return m_value.elements;
  if (m_type != ROC_STRING) return nullptr;
  return m_size <= sizeof(m_value.inlineBytes) ? m_value.inlineBytes : m_value.heapBytes;
}

const char* ROCParam::String() const {
  // A string of size 0 has no stored byte, not even a terminator, so a literal is answered.
  if (m_type != ROC_STRING || m_size == 0) return "";
  return static_cast<const char*>(Data());
}

ROCParam* ROCParam::Element(uint32_t index) const {
  return index < ElementCount() ? m_value.elements[index] : nullptr;
}

// Takes over the caller's reference to the element. Each call moves the pointers to a block one
// longer, and a value of another type first becomes an empty array.
void ROCParam::AppendElement(ROCParam* element) {
  if (m_type != ROC_ARRAY) SetArray();
  uint32_t count = ElementCount();
  auto** grown = new ROCParam*[count + 1];
  for (uint32_t i = 0; i < count; ++i) grown[i] = m_value.elements[i];
  grown[count] = element ? element : new ROCParam();
  delete[] m_value.elements;
  m_value.elements = grown;
  // An array's size counts 4 for each element, whatever the width of a pointer: three elements
  // make 12. SetSize divides by the same 4.
  m_size = (count + 1) * 4;
}

const char* ROCParam::ExceptionKind() const {
  return m_type == ROC_EXCEPTION ? m_value.exception->kind.c_str() : "";
}

const std::vector<std::string>& ROCParam::ExceptionArgs() const {
  static const std::vector<std::string> none;
  return m_type == ROC_EXCEPTION ? m_value.exception->args : none;
}

void ROCParam::SetNone() { Clear(); }

void ROCParam::SetInt(int64_t value) {
  Clear();
  m_type = ROC_INT;
  m_size = 4;
  m_value.integer = value;
}

void ROCParam::SetFloat(float value) {
  Clear();
  m_type = ROC_FLOAT;
  m_size = 4;
  m_value.single = value;
}

void ROCParam::SetDouble(double value) {
  Clear();
  m_type = ROC_DOUBLE;
  m_size = 8;
  m_value.real = value;
}

void ROCParam::SetBool(bool value) {
  Clear();
  m_type = ROC_BOOL;
  m_size = 4;
  m_value.boolean = value;
}

void ROCParam::SetStr(const char* text) {
  if (!text) text = "";
  SetStr(text, std::strlen(text));
}

void ROCParam::SetStr(const char* bytes, size_t length) {
  // The size includes the terminator, which comes from the zero filling in SetBytes: "abc" copies
  // 3 bytes and has size 4.
  SetBytes(bytes, static_cast<uint32_t>(length), static_cast<uint32_t>(length + 1));
}

void ROCParam::SetBytes(const void* bytes, uint32_t copied, uint32_t size) {
  // Build the new storage before letting go of the old: bytes may lie in it.
  char small[sizeof(m_value.inlineBytes)] = {};
  // Both kinds of storage start as zeros, so bytes from copied up to size read zero. The copied
  // count must not exceed size.
  char* heap = size > sizeof(small) ? new char[size]() : nullptr;
  char* target = heap ? heap : small;
  if (bytes && copied) std::memcpy(target, bytes, copied);
  Clear();
  m_type = ROC_STRING;
  m_size = size;
  if (heap)
    m_value.heapBytes = heap;
  else
    std::memcpy(m_value.inlineBytes, small, sizeof(small));
}

void ROCParam::SetData(int32_t type, const void* bytes, uint32_t size) {
  if (type == ROC_STRING) {
    SetBytes(bytes, size, size);
    return;
  }
  if (type == ROC_ARRAY || type == ROC_OBJECT || type == ROC_EXCEPTION) {
    // Their data are owned values and references, never raw bytes.
    Clear();
    return;
  }
  // Only strings carry raw bytes; the scalar types take their value.
  Value value{};
  // No more than the union holds is copied, and the rest stays zero. Null bytes give a zero value
  // of the type.
  if (bytes) std::memcpy(&value, bytes, size < sizeof(value) ? size : sizeof(value));
  Clear();
  m_type = type;
  m_size = size;
  m_value = value;
}

void ROCParam::SetSize(uint32_t size) {
  if (m_type == ROC_ARRAY) {
    // Rounded down, so a size of 10 means two elements. Surplus elements are let go from the end,
    // and new ones are empty values.
    uint32_t wanted = size / 4;
    while (ElementCount() > wanted) {
      deleteROCParam(m_value.elements[ElementCount() - 1]);
      m_size -= 4;
    }
    while (ElementCount() < wanted) AppendElement(new ROCParam());
    return;
  }
  if (m_type != ROC_STRING) {
    m_size = size;
    return;
  }
  // The source is this value's own storage, which SetBytes allows. Growing "abc" from size 4 to 6
  // copies 4 bytes and adds two zeros; shrinking it to 2 copies "ab".
  SetBytes(Bytes(), size < m_size ? size : m_size, size);
}

void ROCParam::SetRIOPtr(RIOObject* object, PepDispatch* wrapper) {
  // Reads the serial from the object, which must therefore still be alive at this call.
  SetObjectValue(object, wrapper, object ? object->Serial() : 0);
}

void ROCParam::SetObjectValue(RIOObject* object, PepDispatch* wrapper, uint64_t serial) {
  if (wrapper) wrapper->AddHostRef();  // before Clear: it may drop the same wrapper
  Clear();
  m_type = ROC_OBJECT;
  m_size = sizeof(void*);
  m_value.object.object = object;
  m_value.object.wrapper = wrapper;
  m_value.object.serial = serial;
}

RIOObject* ROCParam::Object() const {
  if (m_type != ROC_OBJECT || !m_value.object.object) return nullptr;
  // Checked by address and serial without touching the object. Once it has gone this answers null,
  // though the value keeps its object type.
  return RIOObject::IsLive(m_value.object.object, m_value.object.serial) ? m_value.object.object : nullptr;
}

void ROCParam::SetArray() {
  Clear();
  m_type = ROC_ARRAY;
  m_size = 0;
  m_value.elements = nullptr;
}

void ROCParam::SetException(const char* kind, std::vector<std::string> args) {
  // Built before Clear, because kind may point into the exception that this value holds now.
  auto* value = new ExceptionValue{kind ? kind : "", std::move(args)};
  Clear();
  m_type = ROC_EXCEPTION;
  m_size = sizeof(void*);
  m_value.exception = value;
}

ROCParams::~ROCParams() { RemoveAll(); }

// The list takes over the reference. A null becomes an empty value, so the arguments after it keep
// their positions.
void ROCParams::AddTail(ROCParam* value) { m_items.push_back(value ? value : new ROCParam()); }

void ROCParams::RemoveAll() {
  std::vector<ROCParam*> items;
  // The list is empty before the first value is let go, so code reached from there does not meet
  // values already freed.
  items.swap(m_items);
  for (ROCParam* item : items) deleteROCParam(item);
}

ROCParam* newROCParam() { return new ROCParam(); }

namespace {
// A new value with one reference, set by one of its setters.
template <class T>
ROCParam* Made(void (ROCParam::*set)(T), T value) {
  auto* p = new ROCParam();
  (p->*set)(value);
  return p;
}
}  // namespace

ROCParam* newROCParam(bool value) { return Made(&ROCParam::SetBool, value); }
// The type is named because an int argument and a setter taking int64_t would give two different
// answers for T.
ROCParam* newROCParam(int value) { return Made<int64_t>(&ROCParam::SetInt, value); }
ROCParam* newROCParam(long value) { return Made<int64_t>(&ROCParam::SetInt, value); }
ROCParam* newROCParam(float value) { return Made(&ROCParam::SetFloat, value); }
ROCParam* newROCParam(double value) { return Made(&ROCParam::SetDouble, value); }

ROCParam* newROCParam(const char* text) { return new ROCParam(text ? text : ""); }

ROCParam* newROCParam(ROCType type) {
  auto* p = new ROCParam();
  switch (type) {
    case ROC_INT: p->SetInt(0); break;
    case ROC_FLOAT: p->SetFloat(0.0f); break;
    case ROC_BOOL: p->SetBool(false); break;
    case ROC_STRING: p->SetStr(""); break;
    case ROC_DOUBLE: p->SetDouble(0.0); break;
    case ROC_ARRAY: p->SetArray(); break;
    case ROC_OBJECT: p->SetRIOPtr(nullptr); break;
    // A type without a case above gives an empty value.
    default: break;
  }
  return p;
}

ROCParam* newROCParam(const ROCParam* other) { return other ? new ROCParam(*other) : new ROCParam(); }

ROCParam* newROCParam(RIOObject* object) {
  auto* p = new ROCParam();
  PepDispatch* wrapper = PepWrapperFor(object);
  p->SetRIOPtr(object, wrapper);
  // A new temporary wrapper goes from one reference to two in SetRIOPtr and back to one here.
  // Dropping it earlier could release the wrapper before the value holds it.
  if (wrapper) wrapper->DropHostRef();  // the value holds its own reference now
  return p;
}

// Gives up one reference, which frees the value only when no other holder is left; null is
// ignored.
void deleteROCParam(ROCParam* value) {
  if (value) value->ReleaseRef();
}
