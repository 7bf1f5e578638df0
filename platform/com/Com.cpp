/*
 * Creates COM objects from in-process servers found through the registry. Each thread must call
 * CoInitialize before it creates anything. Creation maps the class to a library path, loads that
 * library once per path and asks its factory for the object. A count over all threads decides when
 * CoUninitialize may unload servers, and one mutex guards that count and the path table.
 */
#include "platform/com/Com.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/wdm/kernel/Registry.h"
#include "platform/win32/Loader.h"
#include "platform/win32/Registry.h"

namespace {

thread_local int threadInits = 0;

struct Servers {
  std::mutex lock;
  int inits = 0;  // over all threads
  std::map<std::string, HMODULE> byPath;
};

Servers& State() {
  // Never deleted, so calls made during static destruction still find the table.
  static Servers* servers = new Servers;
  return *servers;
}

bool ServerPath(const GUID& clsid, std::string* path) {
  // 38 characters of braces, digits and hyphens plus the terminator.
  char text[39];
  com::GuidText(clsid, text);
  std::string key = std::string("CLSID\\") + text + "\\InprocServer32";
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  char value[260] = {};
  // One byte is held back, so the zero-filled buffer stays terminated even if the stored string is
  // not.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  LONG result = RegQueryValueExA(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS || type != REG_SZ || value[0] == 0) return false;
  *path = value;
  return true;
}

}  // namespace

void com::GuidText(const GUID& g, char text[39]) {
  std::snprintf(text, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
}

int com::LoadedServers() {
  std::lock_guard<std::mutex> guard(State().lock);
  return static_cast<int>(State().byPath.size());
}

HRESULT CoInitialize(LPVOID) {
  std::lock_guard<std::mutex> guard(State().lock);
  ++State().inits;
  // A nested call returns S_FALSE, which still counts as success and needs its own CoUninitialize.
  return threadInits++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  // An unmatched call changes neither the thread's count nor the shared one.
  if (threadInits == 0) return;
  --threadInits;
  Servers& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // With two threads initialised once each, the first exit leaves 1 and returns here; the second
  // reaches 0 and unloads.
  if (--s.inits > 0) return;
  // The last uninitialisation unloads the servers that allow it; a server
  // with live objects keeps its code in place.
  for (auto it = s.byPath.begin(); it != s.byPath.end();) {
    auto canUnload = reinterpret_cast<DllCanUnloadNowRoutine>(GetProcAddress(it->second, "DllCanUnloadNow"));
    // A server without this export is freed as well; one that refuses stays in the table for
    // reuse.
    if (canUnload && canUnload() != S_OK) {
      ++it;
      continue;
    }
    FreeLibrary(it->second);
    it = s.byPath.erase(it);
  }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (threadInits == 0) return CO_E_NOTINITIALIZED;
  std::string path;
  if (!(context & CLSCTX_INPROC_SERVER) || !ServerPath(clsid, &path)) return REGDB_E_CLASSNOTREG;
  HMODULE module;
  {
    Servers& s = State();
    // Held across the load so that two threads cannot both load and record the same path.
    std::lock_guard<std::mutex> guard(s.lock);
    auto known = s.byPath.find(path);
    if (known != s.byPath.end()) {
      module = known->second;
    } else {
      module = LoadLibraryA(path.c_str());
      if (!module) return CO_E_DLLNOTFOUND;
      s.byPath[path] = module;
    }
  }
  // The lock is released by now, so a server may itself call CoCreateInstance while it builds the
  // object.
  auto getClassObject = reinterpret_cast<DllGetClassObjectRoutine>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) return CO_E_ERRORINDLL;
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  // The factory is released whether or not creation succeeded; hr still carries that outcome.
  factory->Release();
  return hr;
}
