#pragma once
// Work items: queued by drivers, run at passive level by the explicit pump
// wdm::RunWorkItems (see KernelControl.h).
#include "platform/wdm/kernel/Objects.h"

struct IO_WORKITEM;
using IO_WORKITEM_ROUTINE = void(DEVICE_OBJECT* device, void* context);
enum WORK_QUEUE_TYPE { CriticalWorkQueue = 0, DelayedWorkQueue = 1 };

IO_WORKITEM* IoAllocateWorkItem(DEVICE_OBJECT* device);
void IoQueueWorkItem(IO_WORKITEM* item, IO_WORKITEM_ROUTINE* routine, WORK_QUEUE_TYPE type, void* context);
void IoFreeWorkItem(IO_WORKITEM* item);
