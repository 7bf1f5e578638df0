// The buffer-switch notification: once both directions have crossed a half
// of their areas, the client's routine is queued as a user-mode APC to its
// registered thread, through a global event of the system.
#include "driver/controls/AsioRecords.h"
#include "driver/Hvusb.h"
#include "platform/wdm/kernel/VirtualDevices.h"

namespace {

// Each event carries its own thread, routine and word, so that the events
// of two instruments' clients never cross. The records are the driver's own
// data, taken in turn from a ring: an event that runs after its device is
// gone still reads valid memory, and a record is taken again only after 63
// newer notifications, long after the system has run its event (within the
// frame that scheduled it).
struct SwitchEvent {
  ULONG thread;
  ULONG_PTR routine;
  ULONG parameter;
};

constexpr ULONG kSwitchEvents = 64;
SwitchEvent events[kSwitchEvents];
volatile LONG nextEvent = 0;

SwitchEvent* TakeEvent() {
  return &events[static_cast<ULONG>(InterlockedIncrement(&nextEvent)) % kSwitchEvents];
}

void BufferSwitchEvent(ULONG_PTR referenceData) {
  auto* event = reinterpret_cast<SwitchEvent*>(referenceData);
  UCHAR clientState[wdm::vxd::kClientStateSize];
  wdm::vxd::SaveClientState(clientState);
  wdm::vxd::BeginNestedExecution();
  wdm::vxd::QueueUserApc(event->routine, event->parameter, event->thread);
  wdm::vxd::EndNestedExecution();
  wdm::vxd::RestoreClientState(clientState);
}

}  // namespace

void NotifyHalf(UsbDeviceExtension* ext, ULONG half) {
  LONG counter = InterlockedIncrement(&ext->NotifyCounter);
  if ((counter & 0xFF) != 2) return;
  // Both directions have crossed: are they in the same half?
  ULONG halfSize = ext->InputSlots[0].Size / 2;
  if (halfSize & (ext->OutputSlots[0].Position ^ ext->InputSlots[0].Position))
    counter |= static_cast<LONG>(kSwitchOutOfStep);
  counter &= ~static_cast<LONG>(kSwitchHalfMask);
  InterlockedExchange(&ext->NotifyCounter, counter);
  ext->SwitchApc.NormalContext = static_cast<ULONG>(counter) | (half & kSwitchHalfMask);
  if (ext->SwitchApc.Thread) QueueBufferSwitchApc(&ext->SwitchApc);
}

void QueueBufferSwitchApc(BufferSwitchApc* record) {
  SwitchEvent* event = TakeEvent();
  event->thread = record->Thread;
  event->routine = record->NormalRoutine;
  event->parameter = static_cast<ULONG>(record->NormalContext);
  wdm::vxd::ScheduleGlobalEvent(BufferSwitchEvent, reinterpret_cast<ULONG_PTR>(event));
}
