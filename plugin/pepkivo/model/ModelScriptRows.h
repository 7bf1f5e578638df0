// What the script classes of the data model share: their getter-setter rows
// (the old value answered, a given argument stored), word-packed names and
// UUID texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/core/script/ScriptArgs.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/model/parameters/FieldBits.h"
#include "plugin/model/presets/PackedText.h"

using ScriptArgs::Answer;
using ScriptArgs::AnswerLong;
using ScriptArgs::AnswerNothing;
using ScriptArgs::AnswerObject;

namespace ModelRows {

// Getter-setters by the argument's type code: the old value is answered;
// when the optional argument at position 1 is present, set receives it. An
// argument of another type answers PepArgTypeException and stores nothing.
int IntField(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t old,
             const std::function<void(int32_t)>& set);
int BoolField(ROCParams* args, ROCParam** result, const char* label, const char* name, bool old,
              const std::function<void(bool)>& set);
int FloatField(ROCParams* args, ROCParam** result, const char* label, const char* name, float old,
               const std::function<void(float)>& set);
int TextField(ROCParams* args, ROCParam** result, const char* label, const char* name, const std::string& old,
              const std::function<void(const char*)>& set);

// The required integer argument name at position; its value in *value.
int IntArgument(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t* value,
                uint32_t position = 1);

// A key's UUID as text, and a text parsed into a key's UUID words (its
// context id stays); false, changing nothing, for a text that is no UUID.
std::string UuidText(const UuidRef& key);
bool SetUuidFromText(UuidRef& key, const char* text);

}  // namespace ModelRows
