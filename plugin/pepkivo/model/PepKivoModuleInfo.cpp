/*
 * Gives scripts the name, UUID and category of the CModuleInfo behind a wrapper. Each row fetches
 * that object, then hands its present value and a setter to a shared field helper. A null info is
 * handled on both sides: the value falls back to empty text or 0, and the setter does nothing.
 */
#include "plugin/pepkivo/model/PepKivoModuleInfo.h"

#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoModuleInfo::" #method

using namespace ModelRows;

void PepKivoModuleInfo::SetUp() {
  static const ScriptMethod<PepKivoModuleInfo> methods[] = {
      {"Name", &PepKivoModuleInfo::Name},
      {"UUID", &PepKivoModuleInfo::UUID},
      {"Type", &PepKivoModuleInfo::Type},
  };
  SetUpScriptClass<PepKivoModuleInfo>("PepKivoModuleInfo", "PepKivoBase", methods);
}

namespace {
// The result is a std::string of its own, so it stays valid when the setter changes the Variant. A
// Variant of another kind reads as empty text.
std::string TextOf(const Variant& v) { return v.IsString() ? v.GetCString() : ""; }
}  // namespace

int PepKivoModuleInfo::Name(ROCParams* args, ROCParam** result) {
  CModuleInfo* info = Info();
  return TextField(args, result, LABEL(Name), "NewName", info ? TextOf(info->Name) : "", [info](const char* text) {
    if (info) info->Name.SetCString(text);
  });
}

int PepKivoModuleInfo::UUID(ROCParams* args, ROCParam** result) {
  CModuleInfo* info = Info();
  return TextField(args, result, LABEL(UUID), "NewUUID", info ? UuidText(info->Key) : "", [info](const char* text) {
    if (info) SetUuidFromText(info->Key, text);
  });
}

int PepKivoModuleInfo::Type(ROCParams* args, ROCParam** result) {
  CModuleInfo* info = Info();
  return IntField(args, result, LABEL(Type), "NewType", info ? static_cast<int32_t>(info->Category()) : 0,
                  [info](int32_t type) {
                    // The category is only part of the Type word, so the new value goes in under
                    // kCategoryMask at shift 0.
                    if (info) info->Type = WithField(info->Type, CModuleInfo::kCategoryMask, 0, type);
                  });
}
