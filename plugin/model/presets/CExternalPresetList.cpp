/*
 * Stores a link as a target key and one link word, and turns it into the target list by way of the
 * holder's owner and its performance. The lookup runs anew on each call, so the answer follows
 * changes to the modules.
 */
#include "plugin/model/presets/CExternalPresetList.h"

#include "plugin/core/streams/WordStream.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"

#include <new>

int CExternalPresetList::Read(WordStream& stream) {
  CPersistent::Read(stream);
  Target.Read(stream);
  // Target and link word must stay in the order Write uses.
  stream.ReadWord(&Link);
  return 1;
}

void CExternalPresetList::Write(WordStream& stream) {
  CPersistent::Write(stream);
  Target.Write(stream);
  stream.WriteWord(&Link);
}

CPresetList* CExternalPresetList::Resolve(CPresetList* holder, int32_t index) const {
  if (holder == nullptr || holder->Owner() == nullptr) return nullptr;
  CPerformance* performance = holder->Owner()->OwnerPerformance();
  if (performance == nullptr) return nullptr;
  CModule* module = nullptr;
  // A zero uuid leaves the choice to the context ID: 0 is the performance itself, and 124 would be
  // the module at ContextID 124. Any other uuid is looked up by the whole key.
  if (Target.uuid[0] == 0 && Target.uuid[1] == 0 && Target.uuid[2] == 0 && Target.uuid[3] == 0) {
    module = Target.contextId == 0 ? performance : performance->ModuleByContextID(TargetContextID());
  } else {
    module = performance->ModuleByUUID(Target);
  }
  // The stored index can be as high as 65535, so it is checked against the module's lists.
  if (module == nullptr || index < 0 || index >= module->PresetListCount()) return nullptr;
  return AsPresetList(module->PresetListAt(index));
}

CPresetList* CExternalPresetList::ResolveList(CPresetList* holder) const {
  return Resolve(holder, static_cast<int32_t>(PresetListIndex()));
}

CPresetList* CExternalPresetList::ResolveCurrentList(CPresetList* holder) const {
  // Tested with >= 0 because 0 is a valid override.
  return Resolve(holder, IndexOverride >= 0 ? IndexOverride : static_cast<int32_t>(PresetListIndex()));
}

CPersistent* CExternalPresetList::Create() { return new (std::nothrow) CExternalPresetList(); }
