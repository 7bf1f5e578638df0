#pragma once
// User-mode device I/O routed to the in-process kernel: CreateFile opens a
// device by its "\\.\name" as an IRP_MJ_CREATE with a new file object,
// DeviceIoControl sends an I/O-control request through it and waits, and
// CloseHandle sends the cleanup and close requests.
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// The record of an overlapped request. Requests complete before the call
// returns here, so the record only receives the status and the byte count.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
static_assert(sizeof(OVERLAPPED) == 20, "overlapped record");

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                     LPDWORD bytesReturned, OVERLAPPED* overlapped);
// A handle opened with FILE_FLAG_OVERLAPPED needs an overlapped record with
// every request (the target leaves a request without one undefined; here it
// fails with ERROR_INVALID_PARAMETER).
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD error);

namespace win32 {
// The NT status behind the calling thread's last failed device call.
NTSTATUS LastStatus();
DWORD ErrorFromStatus(NTSTATUS status);
// The flags an open device handle was opened with (0 for no such handle).
DWORD OpenFlagsOf(HANDLE handle);
struct DeviceOpen {
  std::string name;
  DWORD access, share, disposition, flags;
  bool opened;
};
// Every CreateFileA since the last kernel reset, in order.
std::vector<DeviceOpen> DeviceOpens();
// The kernel file object of an open device handle (its identity to a driver).
void* FileObjectOf(HANDLE handle);
}  // namespace win32
