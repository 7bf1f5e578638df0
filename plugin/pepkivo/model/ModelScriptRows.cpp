/*
 * Carries out the getter-setter rows that script classes build their methods from, along with UUID
 * texts for keys. The caller reads the old value first and passes it in; the row then checks the
 * optional argument, runs the caller's setter if one was given, and answers the old value. A
 * script thus reads by calling without an argument and swaps by passing one.
 */
#include "plugin/pepkivo/model/ModelScriptRows.h"


namespace ModelRows {

namespace {

// The optional argument at position 1 of the type; *given tells whether it is there.
int Optional(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t type,
             ROCParam** given) {
  return ScriptArgs::OptionalArgument(args, result, label, name, type, 1, given);
}

}  // namespace

int IntArgument(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t* value,
                uint32_t position) {
  ROCParam* arg = nullptr;
  // On an error *value keeps what it held, so callers must test the returned code before using it.
  if (int error = ScriptArgs::RequiredArgument(args, result, label, name, ROC_INT, position, &arg)) return error;
  *value = arg->Int();
  return 0;
}

int IntField(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t old,
             const std::function<void(int32_t)>& set) {
  ROCParam* given = nullptr;
  if (int error = Optional(args, result, label, name, ROC_INT, &given)) return error;
  if (given) set(given->Int());
  return AnswerLong(result, old);
}

int BoolField(ROCParams* args, ROCParam** result, const char* label, const char* name, bool old,
              const std::function<void(bool)>& set) {
  ROCParam* given = nullptr;
  if (int error = Optional(args, result, label, name, ROC_BOOL, &given)) return error;
  if (given) set(given->Bool());
  return Answer(result, old);
}

int FloatField(ROCParams* args, ROCParam** result, const char* label, const char* name, float old,
               const std::function<void(float)>& set) {
  ROCParam* given = nullptr;
  if (int error = Optional(args, result, label, name, ROC_FLOAT, &given)) return error;
  if (given) set(given->Float());
  return Answer(result, newROCParam(old));
}

int TextField(ROCParams* args, ROCParam** result, const char* label, const char* name, const std::string& old,
              const std::function<void(const char*)>& set) {
  ROCParam* given = nullptr;
  if (int error = Optional(args, result, label, name, ROC_STRING, &given)) return error;
  if (given) set(given->String());
  // old is a reference read after set has run, so a caller must pass a copy and not the very
  // string that set changes.
  return Answer(result, newROCParam(old.c_str()));
}

std::string UuidText(const UuidRef& key) { return std::string(hvUuidToString(key.GetUuid()).utf8_str()); }

bool SetUuidFromText(UuidRef& key, const char* text) {
  hvUuid uuid{};
  // Parsed into a local first, so a text that fails leaves the key untouched. A null text is
  // treated as an empty one.
  if (!hvStringToUuid(wxString::FromUTF8(text ? text : ""), uuid)) return false;
  key.SetUuid(uuid);
  return true;
}

}  // namespace ModelRows
