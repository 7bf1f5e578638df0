/*
 * Loads the test module and follows its attaches and detaches through counters that the module
 * exports, then checks a failed load and the version record. The first test is one sequence: its
 * two loads must be matched by its two frees before the module counts as unknown.
 */
#include "platform/win32/Loader.h"

#include <gtest/gtest.h>

#include "platform/win32/DeviceIo.h"

namespace {

// Casts without a check, so an export that is not found comes back as a null function pointer.
template <typename F>
F Proc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

TEST(Loader, AttachOnFirstLoadDetachOnLastFreeAndLookupByFileName) {
  HMODULE module = LoadLibraryA(KIVO_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  auto attaches = Proc<int (*)()>(module, "Attaches");
  ASSERT_NE(attaches, nullptr);
  EXPECT_EQ(attaches(), 1);
  EXPECT_EQ(LoadLibraryA(KIVO_TEST_MODULE), module);
  EXPECT_EQ(attaches(), 1) << "a second load attaches nothing";
  EXPECT_EQ(win32::LoadCount(module), 2);

  std::string file = KIVO_TEST_MODULE;
  file = file.substr(file.find_last_of('/') + 1);
  for (char& c : file) c = static_cast<char>(toupper(c));
  EXPECT_EQ(GetModuleHandleA(file.c_str()), module) << "by file name, ignoring case and folder";
  EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), win32::ProgramModule());
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);

  // The count lives in the test because the module's own memory may be gone after the last free,
  // when it is read.
  int detaches = 0;
  Proc<void (*)(int*)>(module, "CountDetachesIn")(&detaches);
  EXPECT_TRUE(DisableThreadLibraryCalls(module));
  EXPECT_TRUE(win32::ThreadCallsDisabled(module));
  // Takes the load count from 2 to 1, so no detach is due yet.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(detaches, 0);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(detaches, 1);
  EXPECT_EQ(GetModuleHandleA(file.c_str()), nullptr);
  EXPECT_FALSE(FreeLibrary(module)) << "a module freed is unknown";
  EXPECT_EQ(GetProcAddress(module, "Attaches"), nullptr);
}

TEST(Loader, MissingFileAndTheTargetSystemVersion) {
  EXPECT_EQ(LoadLibraryA("/no/such/module.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  OSVERSIONINFOA info{};
  EXPECT_FALSE(GetVersionExA(&info)) << "the record's size must be given";
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(info.dwMajorVersion, 4u);
}

}  // namespace
