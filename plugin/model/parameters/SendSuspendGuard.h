#pragma once
// The record of the preset list that is being applied, stored or compared.
// Parameter subtypes read its owner to learn, while they are set, read or
// compared, on behalf of which list that happens. It is a re-entrancy record,
// not a lock: nested operations of the owning list deepen it, and an
// operation of another list while it is held runs without taking it.

#include <cstdint>

class CPresetList;

class SendSuspendGuard {
 public:
  // Enters with the list; the destructor leaves with the same list, also when
  // an exception leaves the guarded operation.
  explicit SendSuspendGuard(CPresetList* list);
  ~SendSuspendGuard();
  SendSuspendGuard(const SendSuspendGuard&) = delete;
  SendSuspendGuard& operator=(const SendSuspendGuard&) = delete;

  // The list being applied, or null when no guarded operation runs.
  static CPresetList* Owner();
  static int32_t Depth();

 private:
  CPresetList* list_;
};
