/*
 * Converts a host value by its type code: scalars and strings directly, string arrays element by
 * element through recursion, other arrays as one block of words.
 */
#include "plugin/model/conversion/ROCParamToVariant.h"

#include <cstring>

#include "plugin/core/values/VariantArray.h"

namespace {

// The value word of an array element; 0 for what holds no number.
uint32_t ElementWord(const ROCParam* element) {
  if (!element) return 0;
  switch (element->Type()) {
    case ROC_INT:
    case ROC_BOOL:
      return static_cast<uint32_t>(element->Int());
    case ROC_FLOAT: {
      const float f = element->Float();
      uint32_t bits;
      // Keeps the float's bits, not its rounded number: 1.0f gives 0x3F800000.
      std::memcpy(&bits, &f, sizeof bits);
      return bits;
    }
    default:
      return 0;
  }
}

}  // namespace

void ROCParamToVariant(const ROCParam& value, Variant& variant) {
  switch (value.Type()) {
    case 1: case 3: case 4: case 14:
      variant.Clear();
      variant.SetInteger(value.Int());
      return;
    case 2:
      variant.Clear();
      variant.SetFloat(value.Float());
      return;
    case 5:
      variant.SetCString(value.String());
      return;
    case 10: {
      // A size of 12 gives k = 3 elements.
      const uint32_t k = value.GetSize() / 4;
      if (k == 0) return;
      const ROCParam* first = value.Element(0);
      const int firstType = first ? first->Type() : ROC_NONE;
      if (firstType == ROC_STRING) {
        if (!variant.SetArray(static_cast<int32_t>(k))) return;
        VariantArray* array = variant.GetArray();
        for (uint32_t i = 0; i < k; ++i) {
          const ROCParam* element = value.Element(i);
          // Each element converts by its own type, not by that of the first.
          if (element) ROCParamToVariant(*element, *array->GetAt(static_cast<int32_t>(i)));
        }
        return;
      }
      // Bounding k first keeps 4 * k within kMaxSize, so the product cannot wrap.
      if (k > Variant::kMaxSize / 4) return;
      // Filled apart and assigned last, so a refused payload leaves variant as it was.
      Variant block;
      uint32_t* words = block.SetPayload(Variant::TypeOfHostType(firstType) >> 24, 4 * k);
      if (!words) return;
      for (uint32_t i = 0; i < k; ++i) words[i] = ElementWord(value.Element(i));
      variant.Assign(block);
      return;
    }
    default:
      return;
  }
}
