/*
 * Lets user-mode style code open, control and close kernel devices by sending requests to the top
 * of the device's stack and waiting for each answer. A successful open takes a device reference,
 * makes a file object and registers a handle record; later calls accept a handle only while that
 * record is registered, and closing undoes these steps. Failures are kept per thread as a Win32
 * error, with the NT status beside it when a request or name lookup produced one.
 */
#include "platform/win32/DeviceIo.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/win32/Processes.h"
#include "platform/win32/Threads.h"

namespace {

// The two values can disagree: SetLastError and the handle and parameter checks change only the
// error, and a successful open leaves the status as it was.
thread_local DWORD lastError = ERROR_SUCCESS;
thread_local NTSTATUS lastStatus = STATUS_SUCCESS;

struct DeviceHandle {
  DEVICE_OBJECT* device;  // the device opened by name
  FILE_OBJECT* file;
  DWORD flags;            // as given to CreateFileA
};

struct HandleSet {
  std::mutex lock;
  std::set<DeviceHandle*> open;
};
HandleSet& DeviceHandles() {
  // The set is never deleted, so handles can still be looked up while other static objects are
  // being destroyed.
  static HandleSet* set = new HandleSet;
  return *set;
}

DeviceHandle* FromHandle(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE || !wdm::detail::IsTracked(handle)) return nullptr;
  // Other kinds of handle (threads, processes) are tracked as well.
  std::lock_guard<std::mutex> guard(DeviceHandles().lock);
  // The pointer is only compared with the registered ones here, so a closed or foreign handle is
  // turned down without reading its memory.
  if (!DeviceHandles().open.count(static_cast<DeviceHandle*>(handle))) return nullptr;
  return static_cast<DeviceHandle*>(handle);
}

struct OpenLog {
  std::mutex lock;
  std::vector<win32::DeviceOpen> opens;
};
OpenLog& Opens() {
  static OpenLog* log = [] {
    auto* made = new OpenLog;
    // The hook is registered once, when the log is first used, and empties the log at a kernel
    // reset without replacing it.
    wdm::detail::OnReset([made] {
      std::lock_guard<std::mutex> guard(made->lock);
      made->opens.clear();
    });
    return made;
  }();
  return *log;
}
void NoteOpen(LPCSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags, bool opened) {
  std::lock_guard<std::mutex> guard(Opens().lock);
  Opens().opens.push_back({name ? name : "", access, share, disposition, flags, opened});
}

// Returns FALSE so that a BOOL function can record the failure and return in one statement.
BOOL Fail(NTSTATUS status) {
  lastStatus = status;
  lastError = win32::ErrorFromStatus(status);
  return FALSE;
}

// The event and status block live in this stack frame, so the function must not return before the
// request has been answered.
NTSTATUS SendFileRequest(UCHAR major, DEVICE_OBJECT* device, FILE_OBJECT* file) {
  DEVICE_OBJECT* top = wdm::TopOfStack(device);
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = wdm::BuildFileRequest(major, top, file, &event, &status);
  return wdm::CallAndWait(top, irp, &event, &status);
}

}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

NTSTATUS win32::LastStatus() { return lastStatus; }

DWORD win32::ErrorFromStatus(NTSTATUS status) {
  switch (status) {
    case STATUS_SUCCESS: return ERROR_SUCCESS;
    case STATUS_INVALID_DEVICE_REQUEST: return ERROR_INVALID_FUNCTION;
    case STATUS_NO_SUCH_DEVICE:
    case STATUS_OBJECT_NAME_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case STATUS_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
    case STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case STATUS_NO_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case STATUS_INSUFFICIENT_RESOURCES: return ERROR_NO_SYSTEM_RESOURCES;
    case STATUS_DEVICE_BUSY: return ERROR_BUSY;
    case STATUS_NOT_SUPPORTED: return ERROR_NOT_SUPPORTED;
    case STATUS_CANCELLED: return ERROR_OPERATION_ABORTED;
    case STATUS_IO_DEVICE_ERROR: return ERROR_IO_DEVICE;
    // A status without a case of its own ends here, even a success code other than STATUS_SUCCESS.
    default: return ERROR_GEN_FAILURE;
  }
}

void* win32::FileObjectOf(HANDLE handle) {
  DeviceHandle* open = FromHandle(handle);
  return open ? open->file : nullptr;
}

DWORD win32::OpenFlagsOf(HANDLE handle) {
  DeviceHandle* open = FromHandle(handle);
  return open ? open->flags : 0;
}

std::vector<win32::DeviceOpen> win32::DeviceOpens() {
  // The caller gets a copy made under the lock and can walk it while other threads open devices.
  std::lock_guard<std::mutex> guard(Opens().lock);
  return Opens().opens;
}

namespace {
HANDLE OpenDevice(LPCSTR name, DWORD flags);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD flags,
                   HANDLE) {
  // Keeping the open in a function of its own means that each of its exits is logged by the one
  // call below. Access, share and disposition are only recorded; they do not influence the open.
  HANDLE handle = OpenDevice(name, flags);
  NoteOpen(name, access, share, disposition, flags, handle != INVALID_HANDLE_VALUE);
  return handle;
}

namespace {
HANDLE OpenDevice(LPCSTR name, DWORD flags) {
  std::string text = name ? name : "";
  const std::string prefix = "\\\\.\\";
  // A null name has become empty text and fails here like any name without the prefix. With it,
  // "\\.\echo-1" is looked up as "\DosDevices\echo-1".
  if (text.compare(0, prefix.size(), prefix) != 0) {
    Fail(STATUS_OBJECT_NAME_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DEVICE_OBJECT* device = wdm::FindNamedDevice(u"\\DosDevices\\" + wdm::Utf16(text.substr(prefix.size())));
  if (!device) {
    Fail(STATUS_OBJECT_NAME_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The reference is taken before the driver sees the create request. If the driver refuses, the
  // file object and the reference are given back and no close request is sent.
  wdm::ReferenceForHandle(device);
  FILE_OBJECT* file = wdm::CreateFileObject(device);
  NTSTATUS status = SendFileRequest(IRP_MJ_CREATE, device, file);
  if (!NT_SUCCESS(status)) {
    wdm::FreeFileObject(file);
    wdm::DereferenceForHandle(device);
    Fail(status);
    return INVALID_HANDLE_VALUE;
  }
  auto* open = new DeviceHandle{device, file, flags};
  // FromHandle asks for both the tracking and the set entry, so the handle works only after both
  // steps.
  wdm::detail::TrackObject(open, "device handle " + text);
  {
    std::lock_guard<std::mutex> guard(DeviceHandles().lock);
    DeviceHandles().open.insert(open);
  }
  lastError = ERROR_SUCCESS;
  return open;
}
}  // namespace

BOOL DeviceIoControl(HANDLE handle, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                     LPDWORD bytesReturned, OVERLAPPED* overlapped) {
  DeviceHandle* open = FromHandle(handle);
  // Cleared before the checks, so a call that never reaches the driver reports 0 bytes.
  if (bytesReturned) *bytesReturned = 0;
  if (!open) {
    lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  if ((open->flags & FILE_FLAG_OVERLAPPED) && !overlapped) {
    lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  DEVICE_OBJECT* top = wdm::TopOfStack(open->device);
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = wdm::BuildControlRequest(code, top, open->file, input, inputSize, output, outputSize, false, &event,
                                      &status);
  NTSTATUS result = wdm::CallAndWait(top, irp, &event, &status);
  // The driver's count is passed on for failed requests too.
  if (bytesReturned) *bytesReturned = static_cast<DWORD>(status.Information);
  if (overlapped) {
    // Going through ULONG stores the status as its plain 32-bit pattern, without sign extension.
    overlapped->Internal = static_cast<ULONG_PTR>(static_cast<ULONG>(result));
    overlapped->InternalHigh = status.Information;
  }
  if (!NT_SUCCESS(result)) return Fail(result);
  lastStatus = result;
  lastError = ERROR_SUCCESS;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  DeviceHandle* open = FromHandle(handle);
  // Threads and processes share this call, so a handle that is no open device is offered to each
  // of them before it is called invalid.
  if (!open && win32::detail::CloseThreadHandle(handle)) return TRUE;
  if (!open && win32::detail::CloseProcessHandle(handle)) return TRUE;
  if (!open) {
    lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  // The driver sees the cleanup only when it serves one; the close always.
  if (wdm::TopOfStack(open->device)->DriverObject->MajorFunction[IRP_MJ_CLEANUP])
    SendFileRequest(IRP_MJ_CLEANUP, open->device, open->file);
  // The answers to cleanup and close are ignored: the handle goes away whatever the driver says.
  // The file object is freed only afterwards because both requests carry it.
  SendFileRequest(IRP_MJ_CLOSE, open->device, open->file);
  wdm::FreeFileObject(open->file);
  wdm::DereferenceForHandle(open->device);
  // The record leaves the tracking and the set before it is deleted, since a later object could
  // get the same address and pass for an open handle.
  wdm::detail::UntrackObject(open);
  {
    std::lock_guard<std::mutex> guard(DeviceHandles().lock);
    DeviceHandles().open.erase(open);
  }
  delete open;
  return TRUE;
}
