/*
 * Serves COM objects from a class table: DllGetClassObject finds the row for a class and returns a
 * factory, whose CreateInstance calls the row's create function and asks the new object for the
 * wanted interface. Objects start with no references, so creation takes a temporary one around
 * that query. Live objects and server locks are counted for the whole library, and DllCanUnloadNow
 * decides from both.
 */
#include "asio/ComServer.h"

#include <new>

#include "asio/AsioKivo.h"
#include "platform/win32/Loader.h"

namespace {

// Changed by the constructor and destructor of ComUnknownBase, so aggregated and plain objects
// both count.
volatile LONG liveObjects = 0;
LONG serverLocks = 0;  // changed by LockServer without interlocking
HINSTANCE entryInstance = nullptr;
DWORD entryPlatform = 0;

}  // namespace

const FactoryTemplate FactoryTemplates[] = {{u"Kivo ASIO", &CLSID_KivoAsio, CreateAsioKivo, nullptr}};
const int FactoryTemplateCount = 1;

LONG LiveObjectCount() { return liveObjects; }
LONG ServerLockCount() { return serverLocks; }
HINSTANCE EntryInstance() { return entryInstance; }
DWORD EntryPlatformId() { return entryPlatform; }

// Without an outer object the pointer refers to this object, so forwarding works the same way in
// both cases.
ComUnknownBase::ComUnknownBase(IUnknown* outer) : outer_(outer ? outer : this) {
  InterlockedIncrement(&liveObjects);
}

ComUnknownBase::~ComUnknownBase() { InterlockedDecrement(&liveObjects); }

HRESULT ComUnknownBase::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown)) {
    *object = Unknown();
    // The reference goes to this object's own count even when it is aggregated.
    NonDelegatingAddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG ComUnknownBase::NonDelegatingAddRef() {
  LONG count = InterlockedIncrement(&refCount_);
  return static_cast<ULONG>(count > 1 ? count : 1);
}

ULONG ComUnknownBase::NonDelegatingRelease() {
  // The count may be changed from several threads; the decrement's own result decides, so just one
  // caller sees 0 and deletes.
  LONG count = InterlockedDecrement(&refCount_);
  if (count > 0) return static_cast<ULONG>(count);
  // Held at 1 while the object goes, so that a release from its teardown
  // cannot delete it a second time.
  refCount_ = 1;
  delete this;
  return 0;
}

HRESULT WINAPI ComClassFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG WINAPI ComClassFactory::AddRef() { return ++refCount_; }

ULONG WINAPI ComClassFactory::Release() {
  if (--refCount_ > 0) return refCount_;
  delete this;
  return 0;
}

HRESULT WINAPI ComClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregating object may ask for the inner unknown only.
  if (outer && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
  HRESULT result = S_OK;
  ComUnknownBase* made = row_->create(outer, &result);
  // Null from the create function is reported as out of memory whatever its cause.
  if (!made) return E_OUTOFMEMORY;
  if (FAILED(result)) {
    // No reference has been taken yet, so the object is deleted directly instead of released.
    delete made;
    return result;
  }
  // On success the count goes 1, 2, 1 and the caller holds the last reference. If the query fails
  // it goes 1, 0 and the release deletes the object.
  made->NonDelegatingAddRef();
  result = made->NonDelegatingQueryInterface(iid, object);
  made->NonDelegatingRelease();
  return result;
}

HRESULT WINAPI ComClassFactory::LockServer(BOOL lock) {
  serverLocks += lock ? 1 : -1;
  return S_OK;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  for (int i = 0; i < FactoryTemplateCount; ++i) {
    if (!IsEqualGUID(clsid, *FactoryTemplates[i].clsid)) continue;
    auto* factory = new (std::nothrow) ComClassFactory(&FactoryTemplates[i]);
    if (!factory) return E_OUTOFMEMORY;
    // The factory starts at 0, so this is the reference the caller must release.
    factory->AddRef();
    *object = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Factories count in neither number; a client that wants the library kept without holding an
// object uses LockServer.
HRESULT WINAPI DllCanUnloadNow() { return (serverLocks > 0 || liveObjects > 0) ? S_FALSE : S_OK; }

BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    OSVERSIONINFOA version{};
    // GetVersionExA needs the structure size beforehand; if it fails, the platform stays 0.
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version)) entryPlatform = version.dwPlatformId;
    entryInstance = instance;
    // A row may have a null init function, as the present one does, and is then skipped.
    for (int i = 0; i < FactoryTemplateCount; ++i)
      if (FactoryTemplates[i].init) FactoryTemplates[i].init(TRUE, FactoryTemplates[i].clsid);
  }
  return TRUE;
}
