#pragma once
// A host value as a model value.
#include "platform/base/objects/ROCParam.h"
#include "plugin/core/values/Variant.h"

// By the host value's type code: integers (1, 3, 4, 14) and floats (2) become
// scalars, a string (5) a string value, an array (10) of k elements a variant
// array (when its first element is a string) or a block of k value words typed
// by its first element, where an element that is not an integer, float or
// boolean gives 0. An empty array and any other type leave the variant as it is.
void ROCParamToVariant(const ROCParam& value, Variant& variant);
