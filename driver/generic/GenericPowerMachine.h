#pragma once
// The state machine that carries one set-power or query-power request of a
// function device: a 48-byte context per request, states 0 to 14, and the
// action each (state, event) pair starts.
#include "driver/generic/GenericExtension.h"

enum PowerEvent : ULONG {
  PowerEventNew = 0,         // a new request
  PowerEventLowerDone = 1,   // the lower driver completed the request
  PowerEventStepDone = 2,    // an asynchronous step finished
};

struct PowerContext {
  LONG Sequence;  // from a driver-wide counter
  WdmGenericExtension* Ext;
  IRP* Irp;
  ULONG State;
  NTSTATUS Status;  // of the last step
  DEVICE_POWER_STATE DeviceState;  // the device state to request
  POWER_SEQUENCE Sequences;        // read during this request
  DEVICE_POWER_STATE OldState;     // before the change
  UCHAR Minor;                     // of the device request to make
  UCHAR Restart;                   // restart the queues at the finish
  UCHAR Held;                      // the request's completion is held
  UCHAR Reserved[5];
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PowerContext) == 48, "power context is 48 bytes");
#endif

// The action for an event in a state; 0 for a pair the table does not list.
ULONG GenericPowerAction(ULONG state, ULONG event);
