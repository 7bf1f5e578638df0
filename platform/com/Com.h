#pragma once
// COM basics as an in-process server and its hosts use them: result codes,
// interface identifiers, the unknown and class-factory interfaces, and
// object creation through the class's registered server library.
#include "platform/win32/Win32Types.h"

using HRESULT = LONG;
using ULONG = uint32_t;
using REFIID = const GUID&;
using REFCLSID = const GUID&;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x8004015F);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                                           {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

struct IUnknown {
  virtual HRESULT WINAPI QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG WINAPI AddRef() = 0;
  virtual ULONG WINAPI Release() = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT WINAPI LockServer(BOOL lock) = 0;
};

// The exports COM looks up in a server library.
using DllGetClassObjectRoutine = HRESULT(WINAPI*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowRoutine = HRESULT(WINAPI*)();

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// Finds the class's server as the default value of
// "CLSID\{...}\InprocServer32" under HKEY_CLASSES_ROOT, loads it (once per
// process) and asks its class factory for the object.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

namespace com {
// The registry form of a class identifier: "{4B248B0B-0E5C-4AC8-B62B-9794616F4295}".
void GuidText(const GUID& guid, char text[39]);
// Server libraries loaded by CoCreateInstance and not yet freed.
int LoadedServers();
}  // namespace com
