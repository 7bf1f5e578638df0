/*
 * Lets a script read or change either part of a UuidRef by handing the ModelRows field helpers the
 * current value and a setter that writes back through the key pointer.
 */
#include "plugin/pepkivo/menu/MenuKeyRows.h"

#include "plugin/pepkivo/model/ModelScriptRows.h"

namespace MenuKeyRows {

int ContextID(ROCParams* args, ROCParam** result, const char* label, const char* name, UuidRef* key) {
  // The casts keep all 32 bits: a contextId of 0xFFFFFFFF reads as -1, and setting -1 stores
  // 0xFFFFFFFF again.
  return ModelRows::IntField(args, result, label, name, key != nullptr ? static_cast<int32_t>(key->contextId) : 0,
                             [key](int32_t id) {
                               if (key != nullptr) key->contextId = static_cast<uint32_t>(id);
                             });
}

int Uuid(ROCParams* args, ROCParam** result, const char* label, const char* name, UuidRef* key) {
  return ModelRows::TextField(args, result, label, name, key != nullptr ? ModelRows::UuidText(*key) : std::string(),
                              [key](const char* text) {
                                if (key != nullptr) ModelRows::SetUuidFromText(*key, text);
                              });
}

}  // namespace MenuKeyRows
