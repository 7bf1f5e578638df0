#pragma once
// The key rows of the menu items (module items, external parameter items,
// preset bank items): getter-setters of a key's ContextID and of its UUID as
// text. A key of null (the wrapper's item is gone) answers 0 or "".
#include "plugin/core/script/ScriptArgs.h"
#include "plugin/core/values/UuidRef.h"

namespace MenuKeyRows {

int ContextID(ROCParams* args, ROCParam** result, const char* label, const char* name, UuidRef* key);
// A text that is no UUID keeps the key as it was.
int Uuid(ROCParams* args, ROCParam** result, const char* label, const char* name, UuidRef* key);

}  // namespace MenuKeyRows
