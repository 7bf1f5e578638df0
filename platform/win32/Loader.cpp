/*
 * Keeps a table of loaded modules over dlopen, with a load count of its own beside the system
 * loader's. LoadLibraryA enters a module and announces the attach on its first load; FreeLibrary
 * counts down and announces the detach on the last. Each successful load holds one dlopen
 * reference, which one dlclose gives back. Lookups go by that table, with the program's own handle
 * treated apart, and one lock guards the table and the set of quiet modules.
 */
#include "platform/win32/Loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/DeviceIo.h"
#include "platform/win32/Files.h"

namespace {

struct Module {
  void* library;  // the system loader's handle, which is also the module handle
  // As given at the first load; later loads of the same library leave it unchanged.
  std::string path;
  int count;
};

// Recursive because DllMain is called with the lock held, and a module may call these functions
// again from there on the same thread.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}
std::vector<Module>& Modules() {
  static std::vector<Module> modules;
  return modules;
}
// The last FreeLibrary removes a handle from here, so a later module that gets the same handle
// value does not inherit the setting.
std::set<HMODULE>& QuietModules() {
  static std::set<HMODULE> modules;
  return modules;
}

// Cuts after the last separator of either kind: "a\b/c.dll" gives "c.dll", and a name without one
// stays whole.
std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  // The sizes are compared first, so std::equal cannot run past the end of b. The casts keep
  // negative char values away from tolower, which is undefined for them.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The caller must hold Lock(). The pointer leads into the vector and is good only until an entry
// is added or removed.
Module* Find(HMODULE module) {
  for (Module& m : Modules())
    if (m.library == module) return &m;
  return nullptr;
}

// Null when dlsym finds no such symbol; the callers then skip the notification and carry on.
DllMainRoutine EntryOf(void* library) {
  return reinterpret_cast<DllMainRoutine>(dlsym(library, "DllMain"));
}

}  // namespace

HMODULE win32::ProgramModule() {
  static void* program = dlopen(nullptr, RTLD_NOW);
  return static_cast<HMODULE>(program);
}

HMODULE LoadLibraryA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // RTLD_NOW makes an unresolved function fail the load here instead of at its first call;
  // RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto* handle = static_cast<HMODULE>(library);
  // dlopen answers the same handle for a library that is already open, so comparing handles is
  // enough to recognise a repeated load.
  if (Module* known = Find(handle)) {
    ++known->count;
    return handle;
  }
  // Entered before the attach, so that DllMain can already look up its own module.
  Modules().push_back({library, path, 1});
  if (DllMainRoutine entry = EntryOf(library)) {
    if (!entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
      // A module that refuses its attach is unloaded again at once.
      Modules().pop_back();
      dlclose(library);
      SetLastError(ERROR_GEN_FAILURE);
      return nullptr;
    }
  }
  return handle;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Module* known = Find(module);
  if (!known) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Every load took a reference of the system loader as well.
  void* library = known->library;
  if (--known->count == 0) {
    // The detach needs the library's code still mapped, so it has to come before dlclose.
    if (DllMainRoutine entry = EntryOf(library)) entry(module, DLL_PROCESS_DETACH, nullptr);
    Modules().erase(Modules().begin() + (known - Modules().data()));
    QuietModules().erase(module);
  }
  dlclose(library);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  void* library = module;
  // The program's handle is not in the table, so it is let through without a lookup.
  if (module != win32::ProgramModule()) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!module || !Find(module)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  void* symbol = name ? dlsym(library, name) : nullptr;
  if (!symbol) SetLastError(ERROR_INVALID_FUNCTION);
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return win32::ProgramModule();
  std::lock_guard<std::recursive_mutex> guard(Lock());
  for (const Module& m : Modules())
    if (SameName(FileName(m.path), FileName(name))) return static_cast<HMODULE>(m.library);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size) {
  std::string path;
  char resolved[PATH_MAX];
  if (!module || module == win32::ProgramModule()) {
    // readlink writes no ending 0, so the path is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n > 0) path.assign(resolved, static_cast<size_t>(n));
  } else {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // A path that realpath cannot resolve, such as that of a file deleted since, is answered as it
    // was loaded.
    if (Module* known = Find(module)) path = realpath(known->path.c_str(), resolved) ? resolved : known->path;
  }
  if (path.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  path = win32::WindowsPath(path);
  if (!name || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The ending 0 needs room too: a path of 10 characters fits a size of 11, while a size of 10
  // gets 9 characters and the 0, and the answer is 10.
  if (path.size() < size) {
    std::memcpy(name, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(name, path.data(), size - 1);
  name[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Find(module)) return FALSE;
  QuietModules().insert(module);
  return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The caller must fill in the record's size beforehand; any other value leaves the record
  // untouched.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  info->dwMajorVersion = 4;
  info->dwMinorVersion = 10;
  info->dwBuildNumber = 2222;
  info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

bool win32::ThreadCallsDisabled(HMODULE module) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return QuietModules().count(module) == 1;
}

int win32::LoadCount(HMODULE module) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Module* known = Find(module);
  return known ? known->count : 0;
}
