#pragma once
// The registry: one in-memory store shared by the kernel's Zw calls and the
// user-mode Reg calls of platform/win32. Key paths are kernel paths
// ("\Registry\Machine\SYSTEM\..."); names compare ignoring ASCII case.
#include <string>
#include <vector>

#include "platform/wdm/kernel/Objects.h"

constexpr ULONG REG_NONE = 0;
constexpr ULONG REG_SZ = 1;
constexpr ULONG REG_BINARY = 3;
constexpr ULONG REG_DWORD = 4;
constexpr ACCESS_MASK KEY_QUERY_VALUE = 0x0001;
constexpr ACCESS_MASK KEY_SET_VALUE = 0x0002;
constexpr ACCESS_MASK KEY_READ = 0x00020019;
constexpr ACCESS_MASK KEY_ALL_ACCESS = 0x000F003F;
constexpr ULONG OBJ_CASE_INSENSITIVE = 0x00000040;
constexpr ULONG OBJ_KERNEL_HANDLE = 0x00000200;

struct OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  UNICODE_STRING* ObjectName;
  ULONG Attributes;
  void* SecurityDescriptor;
  void* SecurityQualityOfService;
};
inline void InitializeObjectAttributes(OBJECT_ATTRIBUTES* attributes, UNICODE_STRING* name, ULONG flags,
                                       HANDLE root, void* security) {
  *attributes = {sizeof(OBJECT_ATTRIBUTES), root, name, flags, security, nullptr};
}

enum KEY_VALUE_INFORMATION_CLASS { KeyValueBasicInformation = 0, KeyValueFullInformation = 1, KeyValuePartialInformation = 2 };
struct KEY_VALUE_PARTIAL_INFORMATION {
  ULONG TitleIndex;
  ULONG Type;
  ULONG DataLength;
  UCHAR Data[1];
};
constexpr ULONG kPartialInformationHeader = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);

NTSTATUS ZwOpenKey(HANDLE* key, ACCESS_MASK access, OBJECT_ATTRIBUTES* attributes);
NTSTATUS ZwQueryValueKey(HANDLE key, UNICODE_STRING* name, KEY_VALUE_INFORMATION_CLASS type, void* information,
                         ULONG length, ULONG* resultLength);
NTSTATUS ZwSetValueKey(HANDLE key, UNICODE_STRING* name, ULONG titleIndex, ULONG type, void* data, ULONG size);
NTSTATUS ZwClose(HANDLE handle);

namespace wdm::registry {
void CreateKey(const std::u16string& path);
bool KeyExists(const std::u16string& path);
void SetValue(const std::u16string& path, const std::u16string& name, ULONG type, const std::vector<UCHAR>& data);
void SetDword(const std::u16string& path, const std::u16string& name, ULONG value);
bool GetValue(const std::u16string& path, const std::u16string& name, ULONG* type, std::vector<UCHAR>* data);
bool DeleteValue(const std::u16string& path, const std::u16string& name);
// Handles on open keys, shared with the user-mode calls (on the leak list).
HANDLE OpenHandle(const std::u16string& path);
bool HandlePath(HANDLE handle, std::u16string* path);
bool CloseHandle(HANDLE handle);
}  // namespace wdm::registry

// The hardware key of a device ("Device Parameters" of its instance).
constexpr ULONG PLUGPLAY_REGKEY_DEVICE = 1;
NTSTATUS IoOpenDeviceRegistryKey(DEVICE_OBJECT* physicalDevice, ULONG keyType, ACCESS_MASK access, HANDLE* key);
namespace wdm::registry {
std::u16string DeviceKeyPath(DEVICE_OBJECT* physicalDevice);
}  // namespace wdm::registry
