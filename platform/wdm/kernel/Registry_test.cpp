/*
 * These tests go through the Zw calls as a driver would, on keys set up directly with the
 * wdm::registry functions. The fixture resets the kernel before each test and checks for leaks
 * after it, so every handle opened here has to be closed.
 */
#include "platform/wdm/kernel/Registry.h"

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelTestFixture.h"

namespace {

using RegistryTest = wdm::KernelTest;

// The key and value are stored in one letter case and looked up in another, so this also covers
// name folding.
TEST_F(RegistryTest, PartialInformationReportsTheSizeNeededFirst) {
  wdm::registry::SetValue(u"\\Registry\\Machine\\SYSTEM\\Test", u"Bytes", REG_BINARY, {1, 2, 3});
  UNICODE_STRING path, name;
  RtlInitUnicodeString(&path, u"\\REGISTRY\\MACHINE\\system\\test");
  RtlInitUnicodeString(&name, u"bytes");
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  HANDLE key;
  ASSERT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_SUCCESS);
  ULONG needed = 0;
  EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, nullptr, 0, &needed), STATUS_BUFFER_TOO_SMALL);
  // The 12-byte header and 3 data bytes make 15, less than the size of the padded struct.
  EXPECT_EQ(needed, kPartialInformationHeader + 3);
  alignas(4) UCHAR buffer[32];
  ASSERT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, needed, &needed), STATUS_SUCCESS);
  auto* info = reinterpret_cast<KEY_VALUE_PARTIAL_INFORMATION*>(buffer);
  EXPECT_EQ(info->Type, REG_BINARY);
  EXPECT_EQ(info->DataLength, 3u);
  EXPECT_EQ(info->Data[2], 3);
  RtlInitUnicodeString(&name, u"Missing");
  EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, nullptr, 0, &needed), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(ZwClose(key), STATUS_SUCCESS);
}

TEST_F(RegistryTest, MissingKeyIsNotFoundAndUnclosedHandleLeaks) {
  UNICODE_STRING path;
  RtlInitUnicodeString(&path, u"\\Registry\\Machine\\Nowhere");
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  HANDLE key;
  EXPECT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_OBJECT_NAME_NOT_FOUND);
  wdm::registry::CreateKey(u"\\Registry\\Machine\\Nowhere");
  ASSERT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_SUCCESS);
  // One entry shows that the successful open is tracked and that the failed open before it left
  // nothing behind.
  EXPECT_EQ(wdm::Leaks().size(), 1u);
  // Without this close the fixture's own leak check would fail the test.
  ZwClose(key);
}

}  // namespace
