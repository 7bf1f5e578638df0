#pragma once
#include <cstdint>

#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"

class CModule;
class CParameter;
class CPersistent;
class WordStream;

// The model's calls into a module's preset lists (held as their persistent
// objects) and their preset files, in one place; CPresetList and CPresetFile
// answer them. A null list answers "nothing there".
namespace PresetListLink {

constexpr uint32_t kPresetListType = 22;

// A new preset list owned by the module, or null.
CPersistent* NewPresetList(CModule* owner);
// A stored preset list; any other stored object is deleted and reported.
CPersistent* ReadPresetList(WordStream& stream, CModule* owner);
void DeletePresetList(CPersistent* list);
// The list's name, for its preset file path.
void Name(CPersistent* list, Variant& out);
void Freeze(CPersistent* list, int32_t group, int32_t on);
// Drops a parameter that its module is deleting from the list's references.
void ForgetParameter(CPersistent* list, CParameter* parameter);
// Opens the preset file at path into the list's first file; answers it or null.
CPersistent* OpenFirstFile(CPersistent* list, const Variant& path);
CPersistent* FirstFile(CPersistent* list);
void DeleteFirstFile(CPersistent* list);
// Exports the list's first file to path.
bool ExportFirstFile(CPersistent* list, const Variant& path);
// Stores the list's current values into bank 0, slot `slot` of its first file.
void StoreCurrentValues(CPersistent* list, int32_t slot);
// Applies preset `slot` of bank 0 of the list's first file.
void ApplyFirstFilePreset(CPersistent* list, int32_t slot);

// For a display that chooses a preset: the presets in bank 0 of the first
// file (-1 when there is no first file or it holds no bank), the name of one,
// and applying one (whole, or one stored value into a destination parameter).
int32_t Bank0PresetCount(CPersistent* list);
int NameOfBank0Preset(CPersistent* list, int32_t slot, char* buffer, int size);
bool ApplyChosenPreset(CPersistent* list, int32_t slot, uint32_t valueIndex, CParameter* parameter,
                       const UuidRef& destination);

}  // namespace PresetListLink
