/*
 * One map from canonical key path to values backs both the Zw routines and the wdm::registry
 * functions. A handle is a heap object that holds a path and no pointer into the map, so each
 * query or set through it looks the key up again. Handles are tracked as kernel objects from
 * opening until closing. Access to the map is guarded by the kernel state's recursive lock, which
 * lets SetValue call CreateKey while holding it.
 */
#include "platform/wdm/kernel/Registry.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/wdm/kernel/Sync.h"

namespace {

struct Value {
  ULONG type;
  std::vector<UCHAR> data;
};
struct Key {
  std::map<std::u16string, Value> values;  // folded name -> value
};
struct OpenKey {
  std::u16string path;
};

// The static initialiser registers the reset hook once, on first use, so ResetKernel empties the
// store between tests. The lambda needs no capture because the map is static.
std::map<std::u16string, Key>& Keys() {
  static std::map<std::u16string, Key> keys;
  static bool registered = (wdm::detail::OnReset([] { keys.clear(); }), true);
  (void)registered;
  return keys;
}

// Every path goes through here before it is used as a map key, so a trailing backslash or another
// letter case reaches the same entry.
std::u16string Canonical(std::u16string path) {
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  return wdm::FoldCase(path);
}

std::recursive_mutex& Lock() { return wdm::detail::State().lock; }

}  // namespace

namespace wdm::registry {

// Creates the parents too, as KeyExists looks for an exact entry. The search starts at 1 to skip
// the leading backslash: \A\B\C adds \A, then \A\B, then the full path. Indexing an entry that
// exists leaves its values alone.
void CreateKey(const std::u16string& path) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  std::u16string key = Canonical(path);
  for (size_t at = key.find(u'\\', 1); at != std::u16string::npos; at = key.find(u'\\', at + 1))
    Keys()[key.substr(0, at)];
  Keys()[key];
}

bool KeyExists(const std::u16string& path) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return Keys().count(Canonical(path)) == 1;
}

// Creates the key when it is missing, and replaces both type and data of a value that already
// exists under the folded name.
void SetValue(const std::u16string& path, const std::u16string& name, ULONG type, const std::vector<UCHAR>& data) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  CreateKey(path);
  Keys()[Canonical(path)].values[FoldCase(name)] = {type, data};
}

// Stores the four bytes in the host's byte order.
void SetDword(const std::u16string& path, const std::u16string& name, ULONG value) {
  std::vector<UCHAR> data(4);
  std::memcpy(data.data(), &value, 4);
  SetValue(path, name, REG_DWORD, data);
}

// Copies the data out while the lock is held. Null outputs are skipped, and on false none of them
// is written.
bool GetValue(const std::u16string& path, const std::u16string& name, ULONG* type, std::vector<UCHAR>* data) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto key = Keys().find(Canonical(path));
  if (key == Keys().end()) return false;
  auto value = key->second.values.find(FoldCase(name));
  if (value == key->second.values.end()) return false;
  if (type) *type = value->second.type;
  if (data) *data = value->second.data;
  return true;
}

bool DeleteValue(const std::u16string& path, const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto key = Keys().find(Canonical(path));
  return key != Keys().end() && key->second.values.erase(FoldCase(name)) == 1;
}

// Does not check that the key exists; ZwOpenKey does that before calling, and
// IoOpenDeviceRegistryKey creates the key first.
HANDLE OpenHandle(const std::u16string& path) {
  auto* open = new OpenKey{Canonical(path)};
  detail::TrackObject(open, "registry handle " + Narrow(path));
  return open;
}

// The handle must be on the tracked list before it is cast and read, so null or a closed handle
// gives false and leaves the path unchanged.
bool HandlePath(HANDLE handle, std::u16string* path) {
  if (!handle || !detail::IsTracked(handle)) return false;
  *path = static_cast<OpenKey*>(handle)->path;
  return true;
}

// Untracking comes before the delete and decides whether it happens: a second close finds nothing
// tracked and returns false.
bool CloseHandle(HANDLE handle) {
  if (!handle || !detail::UntrackObject(handle)) return false;
  delete static_cast<OpenKey*>(handle);
  return true;
}

}  // namespace wdm::registry

// The output handle is null on every failure. A call above passive level is reported but still
// goes on.
NTSTATUS ZwOpenKey(HANDLE* key, ACCESS_MASK, OBJECT_ATTRIBUTES* attributes) {
  *key = nullptr;
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) wdm::ReportViolation("ZwOpenKey above passive level");
  if (!attributes || !attributes->ObjectName) return STATUS_INVALID_PARAMETER;
  std::u16string path = wdm::ToString(*attributes->ObjectName);
  // A name under a root is joined by a backslash: root \Registry\Machine and name Test give
  // \Registry\Machine\Test. The root handle must still be open.
  if (attributes->RootDirectory) {
    std::u16string root;
    if (!wdm::registry::HandlePath(attributes->RootDirectory, &root)) return STATUS_INVALID_PARAMETER;
    path = root + u"\\" + path;
  }
  if (!wdm::registry::KeyExists(path)) return STATUS_OBJECT_NAME_NOT_FOUND;
  *key = wdm::registry::OpenHandle(path);
  return STATUS_SUCCESS;
}

// Callers can ask twice: first with no buffer to learn the size, then with one that large. The
// size is not written when the value is missing or the handle is bad.
NTSTATUS ZwQueryValueKey(HANDLE key, UNICODE_STRING* name, KEY_VALUE_INFORMATION_CLASS type, void* information,
                         ULONG length, ULONG* resultLength) {
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) wdm::ReportViolation("ZwQueryValueKey above passive level");
  std::u16string path;
  if (!wdm::registry::HandlePath(key, &path)) return STATUS_INVALID_PARAMETER;
  if (type != KeyValuePartialInformation) return STATUS_INVALID_PARAMETER;
  ULONG valueType;
  std::vector<UCHAR> data;
  if (!wdm::registry::GetValue(path, wdm::ToString(*name), &valueType, &data)) return STATUS_OBJECT_NAME_NOT_FOUND;
  // Counts from the offset of Data, not from the padded struct size: the three ULONGs before it
  // take 12 bytes, so a DWORD value needs 16.
  ULONG needed = kPartialInformationHeader + static_cast<ULONG>(data.size());
  if (resultLength) *resultLength = needed;
  if (length < needed || !information) return STATUS_BUFFER_TOO_SMALL;
  auto* info = static_cast<KEY_VALUE_PARTIAL_INFORMATION*>(information);
  info->TitleIndex = 0;
  info->Type = valueType;
  info->DataLength = static_cast<ULONG>(data.size());
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (!data.empty()) std::memcpy(info->Data, data.data(), data.size());
  return STATUS_SUCCESS;
}

// The bytes are copied into the store, so the caller may reuse its buffer after the call.
NTSTATUS ZwSetValueKey(HANDLE key, UNICODE_STRING* name, ULONG, ULONG type, void* data, ULONG size) {
  std::u16string path;
  if (!wdm::registry::HandlePath(key, &path)) return STATUS_INVALID_PARAMETER;
  auto* bytes = static_cast<const UCHAR*>(data);
  wdm::registry::SetValue(path, wdm::ToString(*name), type, std::vector<UCHAR>(bytes, bytes + size));
  return STATUS_SUCCESS;
}

// A failed close is also logged as a violation, so a test built on KernelTest fails even if the
// driver ignores the status.
NTSTATUS ZwClose(HANDLE handle) {
  if (!wdm::registry::CloseHandle(handle)) {
    wdm::ReportViolation("ZwClose of a handle that is not open");
    return STATUS_INVALID_PARAMETER;
  }
  return STATUS_SUCCESS;
}

// The object's address serves as the instance name, so the path stays the same for as long as the
// device object lives and differs between live devices.
std::u16string wdm::registry::DeviceKeyPath(DEVICE_OBJECT* physicalDevice) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(physicalDevice));
  return u"\\Registry\\Machine\\System\\CurrentControlSet\\Enum\\SIM\\" + wdm::Utf16(text) +
         u"\\Device Parameters";
}

// Creating the key again keeps its values, so values a test stored earlier under DeviceKeyPath are
// there when the driver opens it.
NTSTATUS IoOpenDeviceRegistryKey(DEVICE_OBJECT* physicalDevice, ULONG keyType, ACCESS_MASK, HANDLE* key) {
  *key = nullptr;
  if (keyType != PLUGPLAY_REGKEY_DEVICE || !physicalDevice) return STATUS_INVALID_PARAMETER;
  std::u16string path = wdm::registry::DeviceKeyPath(physicalDevice);
  wdm::registry::CreateKey(path);  // the system creates the key with the device
  *key = wdm::registry::OpenHandle(path);
  return STATUS_SUCCESS;
}
