/*
 * Asks the master device for the table of instance states, then opens each instance listed as
 * started or opened and sends it a reload request. The table has to be there in full when the call
 * returns: a failed, pending or short read ends the run before any request is sent.
 */
#include "propsheet/DriverReload.h"

#include <cstdio>

#include "driver/DriverRecords.h"
#include "driver/controls/IoControlCodes.h"
#include "platform/win32/DeviceIo.h"

namespace {

HANDLE OpenDevice(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, nullptr);
}

}  // namespace

void SendReloadRequests() {
  HANDLE master = OpenDevice("\\\\.\\hvusb-master");
  if (master == INVALID_HANDLE_VALUE) return;
  InstanceStateTable table = {};
  DWORD bytes = 0;
  OVERLAPPED overlapped = {};
  BOOL read = DeviceIoControl(master, IOCTL_HVUSB_GET_INSTANCE_TABLE, nullptr, 0, &table, sizeof table, &bytes,
                              &overlapped);
  CloseHandle(master);
  if (!read || bytes != sizeof table) return;
  for (ULONG i = 0; i < kInstanceCount; ++i) {
    UCHAR state = table.Entry(i);
    if (state != InstanceStarted && state != InstanceOpened) continue;
    char name[32];
    // The prefix takes 10 characters and an unsigned number at most 10 digits, so the name fits in
    // 32 with its terminator.
    std::snprintf(name, sizeof name, "\\\\.\\hvusb-%u", static_cast<unsigned>(i));
    HANDLE device = OpenDevice(name);
    // An instance that cannot be opened is passed over, and the later ones still get their
    // request.
    if (device == INVALID_HANDLE_VALUE) continue;
    // The bus driver answers before the call returns, so the record lives long enough.
    OVERLAPPED request = {};
    DeviceIoControl(device, IOCTL_HVUSB_RELOAD_SETTINGS, nullptr, 0, nullptr, 0, &bytes, &request);
    CloseHandle(device);
  }
}
