/*
 * Serves the Win32 registry calls from the kernel's registry, so both sides see the same keys and
 * values. Each call that names a key first turns the handle, and a subkey if there is one, into a
 * full kernel path, and then works on that path. Predefined roots map to fixed paths, while other
 * handles are looked up in the kernel registry that issued them. Failures come back as the return
 * value and are not put in the last error.
 */
#include "platform/win32/Registry.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/wdm/kernel/Registry.h"

namespace {

bool IsPredefined(HKEY key) {
  return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT;
}

// Made once on first use and never freed, because the reset hook keeps the pointer. Each kernel
// reset turns the denial off again, so one test's setting does not reach the next.
std::atomic<bool>& Denied() {
  static std::atomic<bool>* denied = [] {
    auto* made = new std::atomic<bool>(false);
    wdm::detail::OnReset([made] { *made = false; });
    return made;
  }();
  return *denied;
}

bool ParentPath(HKEY key, std::u16string* path) {
  if (key == HKEY_LOCAL_MACHINE) {
    *path = u"\\Registry\\Machine";
    return true;
  }
  if (key == HKEY_CLASSES_ROOT) {
    *path = u"\\Registry\\Machine\\SOFTWARE\\Classes";
    return true;
  }
  if (key == HKEY_CURRENT_USER) {
    *path = u"\\Registry\\User\\Current";
    return true;
  }
  return wdm::registry::HandlePath(key, path);
}

// A null or empty subkey names the key itself. HKEY_LOCAL_MACHINE with SOFTWARE\X gives
// \Registry\Machine\SOFTWARE\X.
bool PathOf(HKEY key, const char* subKey, std::u16string* path) {
  if (!ParentPath(key, path)) return false;
  if (subKey && *subKey) *path += u"\\" + wdm::Utf16(subKey);
  return true;
}

// A null name and an empty one reach the same value.
std::u16string ValueName(LPCSTR name) { return name ? wdm::Utf16(name) : std::u16string(); }

}  // namespace

std::u16string win32::KernelKeyPath(HKEY root, const char* subKey) {
  std::u16string path;
  PathOf(root, subKey, &path);
  return path;
}

void win32::DenyKeyAccess(bool deny) { Denied() = deny; }

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, HKEY* result) {
  *result = nullptr;
  // Only opening and creating ask for the denial, so handles opened earlier can still read, write
  // and delete values.
  if (Denied()) return ERROR_ACCESS_DENIED;
  std::u16string path;
  if (!PathOf(key, subKey, &path)) return ERROR_INVALID_HANDLE;
  if (!wdm::registry::KeyExists(path)) return ERROR_FILE_NOT_FOUND;
  *result = static_cast<HKEY>(wdm::registry::OpenHandle(path));
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*, HKEY* result,
                     LPDWORD disposition) {
  *result = nullptr;
  if (Denied()) return ERROR_ACCESS_DENIED;
  std::u16string path;
  if (!PathOf(key, subKey, &path)) return ERROR_INVALID_HANDLE;
  // Must be asked before CreateKey, after which the key would exist in either case and the
  // disposition could not tell them apart.
  bool existed = wdm::registry::KeyExists(path);
  wdm::registry::CreateKey(path);
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = static_cast<HKEY>(wdm::registry::OpenHandle(path));
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, BYTE* data, LPDWORD size) {
  std::u16string path;
  if (!PathOf(key, nullptr, &path)) return ERROR_INVALID_HANDLE;
  ULONG valueType;
  std::vector<UCHAR> bytes;
  if (!wdm::registry::GetValue(path, ValueName(name), &valueType, &bytes)) return ERROR_FILE_NOT_FOUND;
  // The type is stored before the buffer is checked, so a caller that gets ERROR_MORE_DATA has it
  // too.
  if (type) *type = valueType;
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // Keeps the caller's capacity, as the next step overwrites it with the value's size. For a
  // 10-byte value and a 4-byte buffer, size becomes 10, data stays untouched and the answer is
  // ERROR_MORE_DATA.
  DWORD available = *size;
  *size = static_cast<DWORD>(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (available < bytes.size()) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  std::u16string path;
  // Values cannot be set directly on a predefined root, though querying and deleting accept one.
  if (IsPredefined(key) || !PathOf(key, nullptr, &path)) return ERROR_INVALID_HANDLE;
  // Null data is allowed with size 0 and stores an empty value.
  if (size && !data) return ERROR_INVALID_PARAMETER;
  wdm::registry::SetValue(path, ValueName(name), type, std::vector<UCHAR>(data, data + size));
  return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
  std::u16string path;
  if (!PathOf(key, nullptr, &path)) return ERROR_INVALID_HANDLE;
  return wdm::registry::DeleteValue(path, ValueName(name)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegCloseKey(HKEY key) {
  // Predefined roots were never opened through OpenHandle, so there is nothing to close and they
  // stay usable.
  if (IsPredefined(key)) return ERROR_SUCCESS;
  return wdm::registry::CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
