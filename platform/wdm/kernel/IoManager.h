#pragma once
// Device objects, the name space of device names, attaching and detaching,
// requests and their completion, cancelling, MDLs and the WDM version.
#include <string>

#include "platform/wdm/kernel/Objects.h"

NTSTATUS IoCreateDevice(DRIVER_OBJECT* driver, ULONG extensionSize, UNICODE_STRING* name, ULONG type,
                        ULONG characteristics, BOOLEAN exclusive, DEVICE_OBJECT** device);
void IoDeleteDevice(DEVICE_OBJECT* device);
DEVICE_OBJECT* IoAttachDeviceToDeviceStack(DEVICE_OBJECT* source, DEVICE_OBJECT* target);
void IoDetachDevice(DEVICE_OBJECT* target);
DEVICE_OBJECT* IoGetAttachedDeviceReference(DEVICE_OBJECT* device);
void ObReferenceObject(void* object);
void ObDereferenceObject(void* object);
BOOLEAN IoIsWdmVersionAvailable(UCHAR major, UCHAR minor);
void IoInvalidateDeviceState(DEVICE_OBJECT* physicalDevice);
void IoInvalidateDeviceRelations(DEVICE_OBJECT* physicalDevice, DEVICE_RELATION_TYPE type);

IRP* IoAllocateIrp(CHAR stackSize, BOOLEAN chargeQuota);
void IoFreeIrp(IRP* irp);
// Makes a driver's own request, completed back to its top, ready to send again.
void IoReuseIrp(IRP* irp, NTSTATUS status);
NTSTATUS IoCallDriver(DEVICE_OBJECT* device, IRP* irp);
void IoCompleteRequest(IRP* irp, LONG priorityBoost);
BOOLEAN IoCancelIrp(IRP* irp);
void IoAcquireCancelSpinLock(KIRQL* irql);
void IoReleaseCancelSpinLock(KIRQL irql);
IRP* IoBuildDeviceIoControlRequest(ULONG code, DEVICE_OBJECT* device, void* input, ULONG inputLength,
                                   void* output, ULONG outputLength, BOOLEAN internal, KEVENT* event,
                                   IO_STATUS_BLOCK* status);

MDL* IoAllocateMdl(void* address, ULONG length, BOOLEAN secondary, BOOLEAN chargeQuota, IRP* irp);
void IoFreeMdl(MDL* mdl);
void IoBuildPartialMdl(MDL* source, MDL* target, void* address, ULONG length);
void MmProbeAndLockPages(MDL* mdl, KPROCESSOR_MODE mode, int operation);
void MmUnlockPages(MDL* mdl);
void MmPrepareMdlForReuse(MDL* mdl);
void* MmGetSystemAddressForMdlSafe(MDL* mdl, int priority);
inline ULONG MmGetMdlByteCount(const MDL* mdl) { return mdl->ByteCount; }
inline void* MmGetMdlVirtualAddress(const MDL* mdl) { return mdl->StartVa; }
constexpr int NormalPagePriority = 16;

// Counted strings.
void RtlInitUnicodeString(UNICODE_STRING* string, const WCHAR* text);
void RtlCopyUnicodeString(UNICODE_STRING* target, const UNICODE_STRING* source);
NTSTATUS RtlAppendUnicodeToString(UNICODE_STRING* target, const WCHAR* text);
NTSTATUS RtlAppendUnicodeStringToString(UNICODE_STRING* target, const UNICODE_STRING* source);
NTSTATUS RtlIntegerToUnicodeString(ULONG value, ULONG base, UNICODE_STRING* string);
BOOLEAN RtlEqualUnicodeString(const UNICODE_STRING* a, const UNICODE_STRING* b, BOOLEAN caseInsensitive);
void RtlFreeUnicodeString(UNICODE_STRING* string);  // frees a pool buffer

namespace wdm {

std::u16string ToString(const UNICODE_STRING& string);
// Folds ASCII letters, as the object manager compares names.
std::u16string FoldCase(std::u16string text);
std::u16string Utf16(const std::string& ascii);
std::string Narrow(const std::u16string& text);

// The device that carries a name (ignoring case), or none.
DEVICE_OBJECT* FindNamedDevice(const std::u16string& name);
// The device at the top of the stack that holds this one.
DEVICE_OBJECT* TopOfStack(DEVICE_OBJECT* device);

// Driver objects as the system makes them for a driver image.
DRIVER_OBJECT* CreateDriverObject(const std::u16string& name);
void DeleteDriverObject(DRIVER_OBJECT* driver);

// Requests the I/O manager builds for a caller: a create, close or cleanup on
// a file object, and device controls (buffered, direct or neither). They are
// finished and freed by the stand-in when they complete past their top;
// the status then goes to *status and the event is signalled.
IRP* BuildFileRequest(UCHAR major, DEVICE_OBJECT* device, FILE_OBJECT* file, KEVENT* event,
                      IO_STATUS_BLOCK* status);
IRP* BuildControlRequest(ULONG code, DEVICE_OBJECT* device, FILE_OBJECT* file, const void* input,
                         ULONG inputLength, void* output, ULONG outputLength, bool internal, KEVENT* event,
                         IO_STATUS_BLOCK* status);
// Sends a built request and waits for it; answers its final status.
NTSTATUS CallAndWait(DEVICE_OBJECT* device, IRP* irp, KEVENT* event, IO_STATUS_BLOCK* status);

// The open-handle count of a device (its ReferenceCount), kept by the I/O
// manager for each handle opened on it.
void ReferenceForHandle(DEVICE_OBJECT* device);
void DereferenceForHandle(DEVICE_OBJECT* device);

// File objects of open handles (on the leak list until freed).
FILE_OBJECT* CreateFileObject(DEVICE_OBJECT* device);
void FreeFileObject(FILE_OBJECT* file);

}  // namespace wdm
