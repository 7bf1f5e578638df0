/*
 * Exercises device handles against a small in-process driver, and the Win32 registry calls against
 * the kernel's registry store. The driver notes the major function of each request in a vector
 * owned by the running test, which lets a test check both what the caller was told and which
 * requests arrived, in order. Each device test makes its own driver and device and deletes them
 * after closing the handle.
 */
#include "platform/win32/DeviceIo.h"

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/Registry.h"
#include "platform/win32/Registry.h"

namespace {

using DeviceIoTest = wdm::KernelTest;

// Serves create, close and control requests alike. The device extension holds a pointer to the
// test's vector, so a test must store it before the first open. Code 0x222000 succeeds with 4
// bytes; other control codes answer busy with none.
NTSTATUS Answer(DEVICE_OBJECT* device, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  auto* seen = static_cast<std::vector<UCHAR>*>(device->DeviceExtension ? *static_cast<void**>(device->DeviceExtension)
                                                                        : nullptr);
  seen->push_back(stack->MajorFunction);
  NTSTATUS status = STATUS_SUCCESS;
  ULONG_PTR count = 0;
  if (stack->MajorFunction == IRP_MJ_DEVICE_CONTROL) {
    EXPECT_NE(stack->FileObject, nullptr);
    status = static_cast<NTSTATUS>(stack->Parameters.DeviceIoControl.IoControlCode == 0x222000 ? STATUS_SUCCESS
                                                                                                : STATUS_DEVICE_BUSY);
    count = status == STATUS_SUCCESS ? 4 : 0;
    // The value is put in the request's system buffer, and the tests then expect it in their own
    // output variable.
    if (count) *static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer) = 0x01020108;
  }
  // Status and count must be set before completion. Afterwards the request may be gone, which is
  // why the local copy of the status is returned.
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = count;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// Follows one handle from open to close, with a failed lookup first and one successful and one
// failing control request between.
TEST_F(DeviceIoTest, HandleReachesTheNamedDeviceAsRequests) {
  std::vector<UCHAR> seen;
  DRIVER_OBJECT* driver = wdm::CreateDriverObject(u"\\Driver\\Echo");
  driver->MajorFunction[IRP_MJ_CREATE] = driver->MajorFunction[IRP_MJ_CLOSE] =
      driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = Answer;
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, u"\\DosDevices\\ECHO-1");
  DEVICE_OBJECT* device;
  // The extension is just large enough for the pointer to the vector.
  ASSERT_EQ(IoCreateDevice(driver, sizeof(void*), &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device), STATUS_SUCCESS);
  *static_cast<void**>(device->DeviceExtension) = &seen;

  // No device has this name, so the open fails in the lookup and the driver sees nothing: the list
  // checked at the end starts with the create of the next open.
  EXPECT_EQ(CreateFileA("\\\\.\\echo-2", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The device was registered in capitals and is opened in small letters, so this also checks that
  // the lookup ignores case.
  HANDLE handle = CreateFileA("\\\\.\\echo-1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // An open handle counts as one reference on the device, which closing must give back.
  EXPECT_EQ(device->ReferenceCount, 1);
  ULONG out = 0;
  DWORD count = 0;
  EXPECT_TRUE(DeviceIoControl(handle, 0x222000, nullptr, 0, &out, 4, &count, nullptr));
  EXPECT_EQ(out, 0x01020108u);
  EXPECT_EQ(count, 4u);
  EXPECT_FALSE(DeviceIoControl(handle, 0x222004, nullptr, 0, &out, 4, &count, nullptr));
  // The driver's status is kept as it was, while GetLastError gives its translation.
  EXPECT_EQ(win32::LastStatus(), STATUS_DEVICE_BUSY);
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  EXPECT_TRUE(CloseHandle(handle));
  // The list has no cleanup request because this driver sets no handler for one.
  EXPECT_EQ(seen, (std::vector<UCHAR>{IRP_MJ_CREATE, IRP_MJ_DEVICE_CONTROL, IRP_MJ_DEVICE_CONTROL, IRP_MJ_CLOSE}));
  EXPECT_EQ(device->ReferenceCount, 0);
  IoDeleteDevice(device);
  wdm::DeleteDriverObject(driver);
}

TEST_F(DeviceIoTest, AnOverlappedHandleNeedsARecordThatReceivesTheAnswer) {
  std::vector<UCHAR> seen;
  DRIVER_OBJECT* driver = wdm::CreateDriverObject(u"\\Driver\\Echo");
  driver->MajorFunction[IRP_MJ_CREATE] = driver->MajorFunction[IRP_MJ_CLOSE] =
      driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = Answer;
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, u"\\DosDevices\\ECHO-1");
  DEVICE_OBJECT* device;
  ASSERT_EQ(IoCreateDevice(driver, sizeof(void*), &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device), STATUS_SUCCESS);
  *static_cast<void**>(device->DeviceExtension) = &seen;
  HANDLE handle = CreateFileA("\\\\.\\echo-1", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // Opened only to leave a failed attempt in the log; there is no handle to close.
  CreateFileA("\\\\.\\echo-9", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ULONG out = 0;
  DWORD count = 0;
  // The handle is overlapped but no record is given, so the call is refused before a request is
  // built. That is why the driver's list below has two control requests for three calls.
  EXPECT_FALSE(DeviceIoControl(handle, 0x222000, nullptr, 0, &out, 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  OVERLAPPED record = {};
  EXPECT_TRUE(DeviceIoControl(handle, 0x222000, nullptr, 0, &out, 4, &count, &record));
  EXPECT_EQ(record.Internal, 0u);
  EXPECT_EQ(record.InternalHigh, 4u);
  EXPECT_FALSE(DeviceIoControl(handle, 0x222004, nullptr, 0, &out, 4, &count, &record));
  // A failing request fills the record as well, with the driver's status and not the Win32 error.
  EXPECT_EQ(record.Internal, static_cast<ULONG_PTR>(static_cast<ULONG>(STATUS_DEVICE_BUSY)));
  // Compared before the handle is closed, so no close request is in the list yet.
  EXPECT_EQ(seen, (std::vector<UCHAR>{IRP_MJ_CREATE, IRP_MJ_DEVICE_CONTROL, IRP_MJ_DEVICE_CONTROL}));
  CloseHandle(handle);
  std::vector<win32::DeviceOpen> opens = win32::DeviceOpens();
  // The log holds both attempts in call order, told apart by their opened flag.
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].name, "\\\\.\\echo-1");
  EXPECT_EQ(opens[0].access, GENERIC_READ | GENERIC_WRITE);
  EXPECT_EQ(opens[0].share, FILE_SHARE_READ);
  EXPECT_EQ(opens[0].disposition, OPEN_EXISTING);
  EXPECT_EQ(opens[0].flags, FILE_FLAG_OVERLAPPED);
  EXPECT_TRUE(opens[0].opened);
  EXPECT_FALSE(opens[1].opened);
  IoDeleteDevice(device);
  wdm::DeleteDriverObject(driver);
}

// Writes a value through the Win32 calls and reads it through the kernel's, with the key and value
// names in different case, so both the shared store and the case-blind lookup are checked.
TEST_F(DeviceIoTest, RegistryCallsShareTheKernelStore) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\HVUSB", 0, nullptr, 0, 0,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD value = 7;
  EXPECT_EQ(RegSetValueExA(key, "NumIRPs", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  std::vector<UCHAR> data;
  ASSERT_TRUE(wdm::registry::GetValue(u"\\REGISTRY\\MACHINE\\System\\CurrentControlSet\\Services\\hvusb", u"numirps",
                                      nullptr, &data));
  // The number 7 is stored as its four bytes, lowest first.
  EXPECT_EQ(data, (std::vector<UCHAR>{7, 0, 0, 0}));
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\services\\hvusb", 0, 0, &key), ERROR_SUCCESS);
  // Two bytes cannot hold the 4-byte value: the query must fail and put the needed size in place
  // of the offered one.
  DWORD size = 2;
  BYTE small[2];
  EXPECT_EQ(RegQueryValueExA(key, "NumIRPs", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  RegCloseKey(key);
}

// Sets a value below the machine's classes key on the kernel side and expects to find it under
// HKEY_CLASSES_ROOT.
TEST_F(DeviceIoTest, ClassesRootIsTheMachinesClassesKeyAndKeysCanBeDenied) {
  wdm::registry::SetValue(u"\\Registry\\Machine\\SOFTWARE\\Classes\\CLSID\\{X}", u"", REG_SZ, {'a', 0});
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{x}", 0, 0, &key), ERROR_SUCCESS);
  char text[4];
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "a");
  RegCloseKey(key);
  // Denial must stop creating keys as well as opening them, also for a key that could be opened a
  // moment ago.
  win32::DenyKeyAccess(true);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{x}", 0, 0, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  // A kernel reset must lift the denial. The check after it creates the key, so it does not depend
  // on what the reset left in the registry.
  wdm::ResetKernel();
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
