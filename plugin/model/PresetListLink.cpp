/*
 * Creates, reads and deletes a module's preset list through the general CPersistent interface, so
 * the concrete list class is not needed here. The other functions ignore the list they are given
 * and return fixed answers.
 */
#include "plugin/model/PresetListLink.h"

#include "plugin/core/CPersistent.h"
#include "plugin/core/CoreError.h"
#include "plugin/model/CModule.h"
#include "plugin/core/ObjectStream.h"
#include "plugin/core/ObjectTypeTable.h"

namespace PresetListLink {

CPersistent* NewPresetList(CModule* owner) {
  CPersistent* list = CreateObjectByType(kPresetListType);
  // The type table creates objects without arguments, so the owner is set afterwards. A null from
  // it goes back to the caller.
  if (list != nullptr) list->SetOwner(owner);
  return list;
}

CPersistent* ReadPresetList(WordStream& stream, CModule* owner) {
  CPersistent* object = ReadOwnedObject(stream, owner);
  // The stream decides which type of object is made, so the type is checked after reading. An
  // object of another type is deleted before the error is reported, and the caller gets either a
  // preset list or null.
  if (object != nullptr && object->GetObjectType() != kPresetListType) {
    object->Delete();
    ReportCoreError(kErrorSerialisation);
    return nullptr;
  }
  return object;
}

void DeletePresetList(CPersistent* list) {
  if (list != nullptr) list->Delete();
}

void Name(CPersistent*, Variant& out) { out.SetCString(""); }
void Freeze(CPersistent*, int32_t, int32_t) {}
void ForgetParameter(CPersistent*, CParameter*) {}
CPersistent* OpenFirstFile(CPersistent*, const Variant&) { return nullptr; }
CPersistent* FirstFile(CPersistent*) { return nullptr; }
void DeleteFirstFile(CPersistent*) {}
void ExportFirstFile(CPersistent*, const Variant&) {}
void StoreCurrentValues(CPersistent*, int32_t) {}
void ApplyFirstFilePreset(CPersistent*, int32_t) {}
int32_t Bank0PresetCount(CPersistent*) { return -1; }
int NameOfBank0Preset(CPersistent*, int32_t, char*, int) { return 0; }
bool ApplyChosenPreset(CPersistent*, int32_t, uint32_t, CParameter*, const UuidRef&) { return false; }

}  // namespace PresetListLink
