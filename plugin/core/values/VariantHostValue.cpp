// Conversions between variants and the host's script values.

#include <cstring>

#include "platform/base/objects/ROCParam.h"
#include "platform/hvwindows/Uuid.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/core/values/VariantArray.h"
#include "plugin/core/values/WordMemory.h"

namespace {

// A host element that takes payload word `word` as a value of the type.
void SetHostElement(ROCParam& element, int type, uint32_t word) {
  if (type == ROC_INT) {
    element.SetInt(static_cast<int32_t>(word));
  } else if (type == ROC_FLOAT) {
    float f;
    std::memcpy(&f, &word, sizeof f);
    element.SetFloat(f);
  } else {
    // Any other type gets the four bytes as raw data, without conversion.
    element.SetData(ROC_NONE, &word, 4);
  }
}

// Gives the 32 bits a payload stores for one host value: 1.0 gives 0x3F800000, a double is first
// narrowed to a float, and other types go through Int.
uint32_t HostValueWord(const ROCParam& value) {
  if (value.Type() == ROC_FLOAT || value.Type() == ROC_DOUBLE) {
    const float f = value.Float();
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }
  return static_cast<uint32_t>(value.Int());
}

}  // namespace

uint32_t Variant::TypeOfHostType(int hostType) {
  switch (hostType) {
    case ROC_INT: return kHeaderInteger;
    case ROC_FLOAT: return kHeaderFloat;
    case ROC_STRING: return kHeaderString;
    case ROC_ARRAY: return kHeaderArray;
    // Type bits of 0 together with a size make a raw block, which is how arrays of other element
    // types are stored.
    default: return 0;
  }
}

int Variant::HostType(uint32_t typeBits) const {
  // A payload decides before typeBits is looked at.
  if (HasPayload()) return GetType() != 0 ? ROC_ARRAY : ROC_NONE;
  switch (typeBits) {
    case kHeaderString: return ROC_STRING;
    case kHeaderArray: return ROC_ARRAY;
    case kHeaderInteger: return ROC_INT;
    case kHeaderFloat: return ROC_FLOAT;
    default: return ROC_NONE;
  }
}

// Without convert, the variant takes only a value of the kind it already holds and otherwise stays
// as it is. With convert, it changes its kind to suit the host value.
bool Variant::SetFromROCParam(const ROCParam& value, bool convert) {
  switch (value.Type()) {
    case 1: case 3: case 4: case 14:
      if (!convert && !IsInteger()) return false;
      SetInteger(value.Int());
      return true;
    case ROC_FLOAT:
      if (!convert && !IsFloat()) return false;
      SetFloat(value.Float());
      return true;
    case ROC_STRING:
      if (!convert && !IsString()) return false;
      // The host's text is a byte string: copied as bytes, never read as words.
      return SetCString(value.String());
    case ROC_ARRAY: {
      // The host gives an array's size in bytes, four per element: 12 means 3 elements. An empty
      // array is refused and changes nothing.
      const uint32_t k = value.GetSize() / 4;
      if (k == 0) return false;
      const ROCParam* first = value.Element(0);
      // The first element stands for the whole array: a string leads to an array of variants,
      // anything else to one block of words.
      const int firstType = first ? first->Type() : ROC_NONE;
      if (firstType == ROC_STRING) {
        if (!convert && !IsVariantArray()) return false;
        if (!SetArray(static_cast<int32_t>(k))) return false;
        VariantArray* array = GetArray();
        for (uint32_t i = 0; i < k; ++i) {
          const ROCParam* element = value.Element(i);
          if (element) array->GetAt(static_cast<int32_t>(i))->SetFromROCParam(*element, false);
        }
        return true;
      }
      if (!convert && !HasPayload()) return false;
      // Keeps 4 * k within the 20-bit size field, which allows 262143 elements.
      if (k > kMaxSize / 4) return false;
      // Three integers give 0x1000000C: the integer type with a size of 12 bytes.
      const uint32_t header = TypeOfHostType(firstType) | (4 * k);
      // The payload in place is reused only when it has room for the k words.
      uint32_t* payload = HasPayload() && GetWordCount() >= k ? value_.payload : AllocWords(k);
      if (!payload) {
        ReportOutOfMemory();
        return false;
      }
      for (uint32_t i = 0; i < k; ++i) {
        const ROCParam* element = value.Element(i);
        payload[i] = element ? HostValueWord(*element) : 0;
      }
      // Adopt frees the content it replaces, so it runs only for a new buffer. A reused one just
      // needs its new header.
      if (payload != value_.payload) Adopt(header, payload);
      header_ = header;
      return true;
    }
    default:
      return false;
  }
}

// setType lets a string, an integer or a float change the host value's type. Arrays need a host
// value that is an array already, whatever setType says.
bool Variant::ToROCParam(ROCParam& value, bool setType) const {
  if (IsString()) {
    if (setType && value.Type() != ROC_STRING) value.SetStr("");
    if (value.Type() != ROC_STRING) return false;
    value.SetStr(GetCString());
    return true;
  }
  if (HasPayload()) {
    if (GetType() == 0 || value.Type() != ROC_ARRAY) return false;
    const uint32_t n = GetWordCount();
    // SetSize takes bytes, so n elements need 4 * n. It must come before Element is asked for
    // them.
    value.SetSize(4 * n);
    const int type = GetType() == kTypeInteger ? ROC_INT
                     : GetType() == kTypeFloat ? ROC_FLOAT
                                               : ROC_NONE;
    for (uint32_t i = 0; i < n; ++i) {
      ROCParam* element = value.Element(i);
      if (!element) continue;
      SetHostElement(*element, type, value_.payload[i]);
    }
    return true;
  }
  if (IsVariantArray()) {
    if (value.Type() != ROC_ARRAY) return false;
    const VariantArray* array = value_.array;
    const int32_t count = array ? array->GetCount() : 0;
    value.SetSize(4 * static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      ROCParam* element = value.Element(static_cast<uint32_t>(i));
      if (element) array->GetAt(i)->ToROCParam(*element, true);
    }
    return true;
  }
  if (IsInteger() || IsFloat()) {
    const int type = IsInteger() ? ROC_INT : ROC_FLOAT;
    if (!setType && value.Type() != type) return false;
    if (IsInteger())
      value.SetInt(GetInteger());
    else
      value.SetFloat(GetFloat());
    return true;
  }
  return false;
}

// The caller owns the result and releases it with deleteROCParam, as the array branch does with
// its elements. Null comes back for an empty value, a pointer and payload types without a host
// form, so callers must check.
ROCParam* Variant::NewROCParam() const {
  if (IsInteger()) return newROCParam(static_cast<long>(GetInteger()));
  if (IsFloat()) return newROCParam(GetFloat());
  if (IsString()) return newROCParam(GetCString());
  // Tested before the general payload branch, which would hand out the key as raw bytes instead of
  // UUID text. The context id is not part of that text.
  if (IsObjectKey()) {
    UuidRef key;
    GetObjectKey(key);
    // The temporary string lives until the end of this statement, so its characters stay valid
    // while newROCParam runs.
    return newROCParam(static_cast<const char*>(hvUuidToString(key.GetUuid()).utf8_str()));
  }
  if (IsVariantArray()) {
    ROCParam* result = newROCParam(ROC_ARRAY);
    const VariantArray* array = value_.array;
    const int32_t count = array ? array->GetCount() : 0;
    result->SetSize(4 * static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      ROCParam* made = array->GetAt(i)->NewROCParam();
      if (!made) continue;  // the element stays as the host made it
      ROCParam* slot = result->Element(static_cast<uint32_t>(i));
      // The slot receives its value by assignment, so the separately made one must still be
      // deleted.
      if (slot) *slot = *made;
      deleteROCParam(made);
    }
    return result;
  }
  if (HasPayload()) {
    const uint32_t type = GetType();
    const uint32_t n = GetWordCount();
    if (type == kTypeInteger || type == kTypeFloat) {
      ROCParam* result = newROCParam(ROC_ARRAY);
      result->SetSize(4 * n);
      for (uint32_t i = 0; i < n; ++i)
        SetHostElement(*result->Element(i), type == kTypeInteger ? ROC_INT : ROC_FLOAT,
                       value_.payload[i]);
      return result;
    }
    // A raw block, which a type-0x03 value of any size but 20 bytes is too.
    if (type == kTypeEmpty || type == kTypeObjectKey) {
      ROCParam* result = newROCParam(ROC_NONE);
      result->SetData(ROC_NONE, value_.payload, GetSize());
      return result;
    }
  }
  return nullptr;
}
