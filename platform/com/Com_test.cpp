/*
 * Drives class creation through its failures one after another, then checks when server libraries
 * are unloaded. A helper stores the library path of a test class in the registry. The steps of the
 * long test build on each other, from uninitialised to registered and loaded, so their order
 * matters.
 */
#include "platform/com/Com.h"

#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/Registry.h"

namespace {

using ComTest = wdm::KernelTest;

constexpr GUID kClass = {0x4B248B0B, 0x0E5C, 0x4AC8, {0xB6, 0x2B, 0x97, 0x94, 0x61, 0x6F, 0x42, 0x95}};

// The empty value name addresses the key's default value, and size() + 1 keeps the terminating
// zero in the stored string.
void Register(const char* path) {
  std::string text(path);
  wdm::registry::SetValue(
      u"\\Registry\\Machine\\SOFTWARE\\Classes\\CLSID\\{4B248B0B-0E5C-4AC8-B62B-9794616F4295}\\InprocServer32", u"",
      REG_SZ, std::vector<UCHAR>(text.c_str(), text.c_str() + text.size() + 1));
}

TEST_F(ComTest, ClassIdentifierInItsRegistryForm) {
  char text[39];
  com::GuidText(kClass, text);
  EXPECT_STREQ(text, "{4B248B0B-0E5C-4AC8-B62B-9794616F4295}");
}

TEST_F(ComTest, CreationFailsWithoutInitialisationRegistrationServerOrClassObject) {
  // Starts non-null so that the check below proves that a failed creation clears it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kClass, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE still counts as an initialisation, so two CoUninitialize calls are needed before the
  // server count drops to 0.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kClass, nullptr), E_POINTER);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kClass, &object), REGDB_E_CLASSNOTREG);
  Register("/no/such/server.dll");
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kClass, &object), CO_E_DLLNOTFOUND);
  Register(KIVO_TEST_MODULE);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, 0x4, kClass, &object), REGDB_E_CLASSNOTREG) << "in-process only";
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kClass, &object), CO_E_ERRORINDLL)
      << "a library without a class object";
  EXPECT_EQ(com::LoadedServers(), 1);
  CoUninitialize();
  EXPECT_EQ(com::LoadedServers(), 1) << "until the last uninitialisation";
  CoUninitialize();
  EXPECT_EQ(com::LoadedServers(), 0);
}

}  // namespace
