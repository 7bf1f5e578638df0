/*
 * Exercises the COM server through its exported functions and the factory, as a host would. Most
 * checks follow reference counts, since the value returned by AddRef or Release shows who holds
 * what. Each test must release everything it obtains: the fixture fails if a driver object is
 * still alive at the end, and the library's counts carry over from one test to the next.
 */
#include "asio/ComServer.h"

#include "asio/AsioKivo.h"
#include "asio/AsioTestFixture.h"
#include "platform/win32/Loader.h"

namespace asio_test {
namespace {

using ComServerTest = AsioTest;

constexpr GUID kOtherClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// The caller owns the single reference on the returned factory.
IClassFactory* Factory() {
  IClassFactory* factory = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_KivoAsio, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  return factory;
}

// An object that aggregates the driver and counts the references it is given.
struct Outer : IUnknown {
  // Starts at 1 for the test's own hold. The object lives on the stack, so Release just counts and
  // deletes nothing.
  ULONG refs = 1;
  HRESULT WINAPI QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++refs; }
  ULONG WINAPI Release() override { return --refs; }
};

TEST_F(ComServerTest, ClassObjectAnswers) {
  // A non-null start value shows that a failed request clears the caller's pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(kOtherClass, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  // The class id doubles as the driver's interface id, but a factory does not offer that
  // interface.
  EXPECT_EQ(DllGetClassObject(CLSID_KivoAsio, CLSID_KivoAsio, &object), E_NOINTERFACE) << "not a factory interface";
  EXPECT_EQ(DllGetClassObject(CLSID_KivoAsio, IID_IClassFactory, nullptr), E_POINTER);
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->AddRef(), 2u) << "handed out with one reference";
  IUnknown* unknown = nullptr;
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(factory));
  EXPECT_EQ(factory->QueryInterface(CLSID_KivoAsio, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // The factory had one reference from its creation, one from AddRef and one from the query, so
  // three releases give 2, 1, 0.
  EXPECT_EQ(factory->Release(), 2u);
  EXPECT_EQ(factory->Release(), 1u);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(DllGetClassObject(CLSID_KivoAsio, IID_IUnknown, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
}

TEST_F(ComServerTest, CreateInstanceAnswersAndOneLiveObject) {
  IClassFactory* factory = Factory();
  void* object = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, CLSID_KivoAsio, nullptr), E_POINTER);
  Outer outer;
  // With an outer object, asking for anything but IUnknown is refused before the create function
  // is called.
  EXPECT_EQ(factory->CreateInstance(&outer, CLSID_KivoAsio, &object), E_NOINTERFACE) << "aggregation asks for IUnknown";
  EXPECT_EQ(theDriver.load(), nullptr) << "refused before any object was made";
  // Here an object is made first, fails the query, and is deleted when the temporary reference is
  // released.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(theDriver.load(), nullptr) << "the refused object is gone again";

  IASIO* driver = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, CLSID_KivoAsio, reinterpret_cast<void**>(&driver)), S_OK);
  EXPECT_NE(theDriver.load(), nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "an object lives";
  // The create function yields nothing while a driver exists, which the factory reports as out of
  // memory.
  EXPECT_EQ(factory->CreateInstance(nullptr, CLSID_KivoAsio, &object), E_OUTOFMEMORY) << "a second live object";
  IUnknown* unknown = nullptr;
  ASSERT_EQ(driver->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IASIO* again = nullptr;
  ASSERT_EQ(unknown->QueryInterface(CLSID_KivoAsio, reinterpret_cast<void**>(&again)), S_OK);
  // Going to IUnknown and back must lead to the same interface pointer.
  EXPECT_EQ(again, driver);
  EXPECT_EQ(driver->QueryInterface(kOtherClass, &object), E_NOINTERFACE);
  // Creation and two queries left three references on one shared count, whichever pointer they are
  // released through.
  EXPECT_EQ(again->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(driver->Release(), 0u);
  EXPECT_EQ(theDriver.load(), nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  // Succeeds only if the release above really cleared the one-object limit.
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK)
      << "once the first is released";
  EXPECT_EQ(unknown->Release(), 0u);
  factory->Release();
}

TEST_F(ComServerTest, AnAggregatedDriverForwardsItsReferencesToTheOuterObject) {
  IClassFactory* factory = Factory();
  Outer outer;
  IUnknown* inner = nullptr;
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  // The inner unknown keeps a count of its own, so creation leaves the outer object at 1.
  EXPECT_EQ(outer.refs, 1u) << "the inner unknown counts for itself";
  IASIO* driver = nullptr;
  ASSERT_EQ(inner->QueryInterface(CLSID_KivoAsio, reinterpret_cast<void**>(&driver)), S_OK);
  EXPECT_EQ(outer.refs, 2u) << "the interface's reference goes to the outer object";
  // The reference is given back to the outer object; the driver itself stays alive through the
  // inner unknown, so the pointer can still be used below.
  driver->Release();
  EXPECT_EQ(outer.refs, 1u);
  void* object = nullptr;
  // The outer object here refuses every interface, so this answer proves that the query was
  // forwarded.
  EXPECT_EQ(driver->QueryInterface(IID_IUnknown, &object), E_NOINTERFACE) << "asked of the outer object";
  // The last inner reference destroys the driver without touching the outer count.
  EXPECT_EQ(inner->Release(), 0u);
  factory->Release();
}

TEST_F(ComServerTest, ServerLocksHoldTheLibraryAndTheEntryPointRecordsItsSystem) {
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  IClassFactory* factory = Factory();
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // Releasing the factory does not undo its lock, because the lock count belongs to the library.
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "the lock outlives the factory";
  IClassFactory* other = Factory();
  // Unlocking through a different factory works for the same reason: the count goes 0, 1, 0.
  EXPECT_EQ(other->LockServer(FALSE), S_OK);
  other->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  auto instance = reinterpret_cast<HINSTANCE>(0x10000000);
  EXPECT_TRUE(DllEntryPoint(instance, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(EntryInstance(), instance);
  EXPECT_EQ(EntryPlatformId(), VER_PLATFORM_WIN32_WINDOWS);
  // Detach skips the attach work and still answers TRUE.
  EXPECT_TRUE(DllEntryPoint(instance, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(FactoryTemplateCount, 1);
  EXPECT_EQ(std::u16string(FactoryTemplates[0].name), u"Kivo ASIO");
}

}  // namespace
}  // namespace asio_test
