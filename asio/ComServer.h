#pragma once
// The in-process server: its class table, class factory and the unknown part
// that every object of the class carries.
#include "platform/com/Com.h"

// "Kivo ASIO": the class identifier, also the interface identifier under
// which hosts ask for the driver interface.
inline constexpr GUID CLSID_KivoAsio = {0x4B248B0B, 0x0E5C, 0x4AC8, {0xB6, 0x2B, 0x97, 0x94, 0x61, 0x6F, 0x42, 0x95}};

class ComUnknownBase;

struct FactoryTemplate {
  const char16_t* name;
  const GUID* clsid;
  ComUnknownBase* (*create)(IUnknown* outer, HRESULT* result);
  void (*init)(BOOL loading, const GUID* clsid);
};
extern const FactoryTemplate FactoryTemplates[];
extern const int FactoryTemplateCount;

// The non-delegating unknown: its table is IUnknown's, its operations the
// non-delegating ones; the object's own interfaces forward to OuterUnknown.
class ComUnknownBase : public IUnknown {
 public:
  explicit ComUnknownBase(IUnknown* outer);
  virtual ~ComUnknownBase();
  ComUnknownBase(const ComUnknownBase&) = delete;
  ComUnknownBase& operator=(const ComUnknownBase&) = delete;

  HRESULT WINAPI QueryInterface(REFIID iid, void** object) final { return NonDelegatingQueryInterface(iid, object); }
  ULONG WINAPI AddRef() final { return NonDelegatingAddRef(); }
  ULONG WINAPI Release() final { return NonDelegatingRelease(); }

  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object);
  ULONG NonDelegatingAddRef();
  ULONG NonDelegatingRelease();

  IUnknown* OuterUnknown() const { return outer_; }
  IUnknown* Unknown() { return this; }

 private:
  IUnknown* outer_;  // this object itself when not aggregated
  volatile LONG refCount_ = 0;
};

class ComClassFactory final : public IClassFactory {
 public:
  explicit ComClassFactory(const FactoryTemplate* row) : row_(row) {}
  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override;
  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;
  HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT WINAPI LockServer(BOOL lock) override;

 private:
  const FactoryTemplate* row_;
  ULONG refCount_ = 0;
};

// Live objects of the server and server locks.
LONG LiveObjectCount();
LONG ServerLockCount();

#define KIVOASIO_EXPORT extern "C" __attribute__((visibility("default")))
KIVOASIO_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
KIVOASIO_EXPORT HRESULT WINAPI DllCanUnloadNow();
KIVOASIO_EXPORT BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved);

// What DllEntryPoint recorded at attach.
HINSTANCE EntryInstance();
DWORD EntryPlatformId();
