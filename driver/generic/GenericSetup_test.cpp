/*
 * Checks which set-up records the generic layer accepts, how it treats short ones, and what it
 * leaves allocated when it fails. Each test starts from the complete record built by Valid and
 * changes it before passing it to InitializeGenericExtension. The fixture owns the device, the
 * queues and the extension, so a successful set-up must be undone, interfaces first and then the
 * queue table, before the next one reuses them.
 */
#include <functional>
#include <vector>

#include "driver/generic/GenericExtension.h"
#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

NTSTATUS StartOk(DEVICE_OBJECT*, void*, void*) { return STATUS_SUCCESS; }
void StopNothing(DEVICE_OBJECT*, BOOLEAN) {}
void RemoveNothing(DEVICE_OBJECT*) {}
// Set-up only needs a non-null routine here: the queues stay stalled, so it is not called.
void StartIoNothing(DEVICE_OBJECT*, IRP*) {}

// A set-up record with room for 65 queues, laid out as a driver passes it.
struct Record {
  GenericConfig config;
  GenericQueueEntry queues[65];
  UCHAR reserved[32];
};

class GenericSetup : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    driver = wdm::CreateDriverObject(u"\\Driver\\Generic");
    IoCreateDevice(driver, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  }
  void TearDown() override {
    IoDeleteDevice(device);
    wdm::DeleteDriverObject(driver);
    KernelTest::TearDown();
  }
  Record Valid() {
    Record r{};
    // Size counts the reserved tail too, so it exceeds what 65 queues need; only a size that is
    // too small is refused.
    r.config.Size = sizeof(Record);
    r.config.DeviceObject = r.config.PhysicalDevice = r.config.LowerDevice = device;
    r.config.StartDevice = StartOk;
    r.config.StopDevice = StopNothing;
    r.config.RemoveDevice = RemoveNothing;
    r.config.Flags = GENERIC_SURPRISE_OK;
    r.config.QueueCount = 65;
    for (ULONG k = 0; k < 65; ++k) r.queues[k] = {&queues[k], StartIoNothing};
    return r;
  }
  // Undoes a successful set-up at once, which lets the caller expect an empty pool whatever the
  // result.
  NTSTATUS Init(const Record& r) {
    NTSTATUS status = InitializeGenericExtension(&ext, &r.config);
    if (NT_SUCCESS(status)) {
      GenericDeregisterInterfaces(&ext);
      GenericCleanup(&ext);
    }
    return status;
  }
  DRIVER_OBJECT* driver = nullptr;
  DEVICE_OBJECT* device = nullptr;
  IrpQueue queues[65];
  WdmGenericExtension ext;
};

TEST_F(GenericSetup, TheDriversRecordIsValidAndBrokenOnesAreRefused) {
  // With 4-byte pointers the table takes 65 * 8 = 520 bytes and the tail 32, leaving 80 for the
  // config.
  static_assert(sizeof(Record) == 632 || sizeof(void*) != 4, "the driver's record is 632 bytes");
  ASSERT_EQ(Init(Valid()), STATUS_SUCCESS);
  struct Case {
    const char* name;
    std::function<void(Record&)> breakIt;
  } cases[] = {
      {"one byte short of its table", [](Record& r) { r.config.Size = GenericConfigSizeFor(65) - 1; }},
      {"smaller than the minimum", [](Record& r) { r.config.Size = 47; }},
      {"no function device", [](Record& r) { r.config.DeviceObject = nullptr; }},
      {"no lower device", [](Record& r) { r.config.LowerDevice = nullptr; }},
      {"no start routine", [](Record& r) { r.config.StartDevice = nullptr; }},
      {"no remove routine", [](Record& r) { r.config.RemoveDevice = nullptr; }},
      {"a queue without start routine", [](Record& r) { r.queues[40].StartIo = nullptr; }},
      {"table and single queue", [this](Record& r) { r.config.Queue = &queues[0]; }},
      {"single queue without routine",
       [this](Record& r) {
         // Without this the record would be refused for having both a table and a single queue,
         // and the missing routine would go untested.
         r.config.QueueCount = 0;
         r.config.Queue = &queues[0];
       }},
  };
  for (const Case& c : cases) {
    Record r = Valid();
    c.breakIt(r);
    EXPECT_EQ(Init(r), STATUS_INVALID_PARAMETER) << c.name;
  }
  EXPECT_EQ(wdm::PoolBlocksInUse(), 0u);
}

TEST_F(GenericSetup, FieldsBeyondTheRecordsSizeAreNotRead) {
  Record r = Valid();
  // Flags and QueueCount are still filled in, so the zeros expected below show that Size alone
  // decides.
  r.config.Size = 48;  // the oldest record: no flags, no queues
  ASSERT_EQ(InitializeGenericExtension(&ext, &r.config), STATUS_SUCCESS);
  EXPECT_EQ(ext.Flags, 0u);
  EXPECT_EQ(ext.QueueCount, 0u);
  EXPECT_STREQ(ext.DebugName, "GENERIC");
  EXPECT_EQ(ext.ContextThreshold, PowerDeviceMaximum);
  EXPECT_TRUE(device->Flags & DO_POWER_PAGABLE);
  EXPECT_TRUE(ext.LegacySystem);
  GenericDeregisterInterfaces(&ext);
  GenericCleanup(&ext);
  r = Valid();
  RtlInitUnicodeString(&r.config.DebugName, u"HVUSB");
  ASSERT_EQ(InitializeGenericExtension(&ext, &r.config), STATUS_SUCCESS);
  EXPECT_STREQ(ext.DebugName, "HVUSB");
  EXPECT_EQ(ext.QueueCount, 65u);
  // The last table entry was initialised as well.
  EXPECT_EQ(queues[64].StallCount, 1);
  // Set-up has already registered this class, and a second registration is refused.
  EXPECT_EQ(GenericRegisterInterface(&ext, &kGenericInterfaceClass), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(GenericVersion(), 0x10006u);
  GenericDeregisterInterfaces(&ext);
  GenericCleanup(&ext);
}

TEST_F(GenericSetup, NoMemoryForTheQueueTable) {
  Record r = Valid();
  wdm::FailCall("ExAllocatePoolWithTag");
  EXPECT_EQ(InitializeGenericExtension(&ext, &r.config), STATUS_INSUFFICIENT_RESOURCES);
  // The failed set-up needs no clean-up call.
  EXPECT_EQ(wdm::PoolBlocksInUse(), 0u);
}

}  // namespace
