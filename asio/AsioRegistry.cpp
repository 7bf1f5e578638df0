/*
 * Reads and writes named values under one fixed registry key, holding the key open just for the
 * span of each call. A read goes through a zeroed local buffer to the caller's memory, or falls
 * back to the caller's default; a write hands the bytes to the registry and reports whether they
 * were stored. Both pair OpenKey with CloseKey, which share a handle and a count without a lock.
 */
#include "asio/AsioRegistry.h"

#include <cstring>

#include "platform/wdm/kernel/Registry.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Registry.h"

namespace {

constexpr const char* kKeyPath = "SOFTWARE\\ASIO\\ASIO Kivo";

// Settings are read and written on the host's threads only.
HKEY openKey = nullptr;
int openCount = 0;

HKEY OpenKey() {
  if (openCount > 0) {
    ++openCount;
    return openKey;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    // A failed open leaves the count at 0, so callers skip CloseKey on a null key and the next
    // access tries again.
    MessageBoxA(nullptr, "OpenKey () FAILED", "ERROR", MB_OK);
    return nullptr;
  }
  openKey = key;
  openCount = 1;
  return key;
}

void CloseKey() {
  if (openCount == 0 || --openCount > 0) return;
  RegCloseKey(openKey);
  openKey = nullptr;
}

void CopyDefault(DWORD value, void* destination, DWORD size) {
  std::memset(destination, 0, size);
  // The low bytes come first: default 3 gives 03 00 00 00 for size 4 and 03 for size 1.
  std::memcpy(destination, &value, size < 4 ? size : 4);
}

}  // namespace

int ReadRegistryValue(const char* name, DWORD defaultValue, void* destination, DWORD size, DWORD) {
  HKEY key = OpenKey();
  BYTE buffer[256];
  // Zeroed first, so that a stored value shorter than asked for is zero-extended.
  std::memset(buffer, 0, sizeof buffer);
  DWORD length = sizeof buffer;
  DWORD stored = REG_NONE;
  // A value longer than the 256-byte buffer fails the query and so counts as not found.
  bool found = key && RegQueryValueExA(key, name, nullptr, &stored, buffer, &length) == ERROR_SUCCESS &&
               (stored == REG_BINARY || stored == REG_DWORD);
  if (key) CloseKey();
  if (!found) {
    CopyDefault(defaultValue, destination, size);
    return kRegistryDefaultUsed;
  }
  std::memcpy(destination, buffer, size < sizeof buffer ? size : sizeof buffer);
  return kRegistryValueFound;
}

int WriteRegistryValue(const char* name, const void* data, DWORD size, DWORD type) {
  BYTE widened[4] = {};
  // A single byte 4 is stored as 04 00 00 00; other sizes and types pass through unchanged.
  if (type == REG_BINARY && (size == 1 || size == 2)) {
    std::memcpy(widened, data, size);
    data = widened;
    size = 4;
  }
  HKEY key = OpenKey();
  if (!key) return kRegistryNotWritten;
  LONG result = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  CloseKey();
  return result == ERROR_SUCCESS ? kRegistryWritten : kRegistryNotWritten;
}
