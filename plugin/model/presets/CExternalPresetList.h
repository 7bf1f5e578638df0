#pragma once
// The link from a preset list to a preset list of another module, whose
// presets are stored and recalled together with the list's own: external
// preset i of every preset of the list belongs to external list i.

#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/UuidRef.h"

class CModule;
class CPresetList;

class CExternalPresetList : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeExternalPresetList;
  // Bits of the link word.
  static constexpr uint32_t kPresetListIndexMask = 0xFFFF;
  static constexpr uint32_t kAsReference = 1u << 16;
  static constexpr uint32_t kFreezeGroupShift = 24;
  static constexpr uint32_t kFreezeGroupMask = 0xFu << kFreezeGroupShift;
  static constexpr uint32_t kCapture = 1u << 30;
  static constexpr uint32_t kActive = 1u << 31;
  static constexpr uint32_t kNewLink = kCapture | kActive;

  CExternalPresetList() = default;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoExternalPresetList"; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  // The target list; holder is the list that owns this link, through whose
  // owner the performance is reached. Null when the module or index is not
  // there.
  CPresetList* ResolveList(CPresetList* holder) const;
  // The same with the index override, when it is set, in place of the index.
  CPresetList* ResolveCurrentList(CPresetList* holder) const;

  uint32_t PresetListIndex() const { return Link & kPresetListIndexMask; }
  void SetPresetListIndex(uint32_t index) { Link = (Link & ~kPresetListIndexMask) | (index & kPresetListIndexMask); }
  uint32_t FreezeGroup() const { return (Link & kFreezeGroupMask) >> kFreezeGroupShift; }
  bool IsCapture() const { return (Link & kCapture) != 0; }
  bool IsActive() const { return (Link & kActive) != 0; }
  void SetCapture(bool on) { Link = on ? Link | kCapture : Link & ~kCapture; }
  void SetActive(bool on) { Link = on ? Link | kActive : Link & ~kActive; }
  int32_t TargetContextID() const { return static_cast<int32_t>(Target.contextId); }

  static CPersistent* Create();

  uint32_t Link = kNewLink;
  // Replaces the index when resolving the current list; -1 for none. Not stored.
  int32_t IndexOverride = -1;
  // All zero names the performance itself.
  UuidRef Target;

 private:
  CPresetList* Resolve(CPresetList* holder, int32_t index) const;
};
