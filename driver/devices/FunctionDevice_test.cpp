/*
 * Loads the driver on a simulated kernel, plugs and removes instruments, and checks what each step
 * leaves behind. The traces examined are the instance number, the named devices, the bytes of the
 * state table, the master device and the pool blocks in use. Failures are injected into kernel
 * calls, either by the name of the call or by its position in the sequence. Tests that add an
 * instrument load the driver first, because the add needs the loaded driver object.
 */
#include <cstring>
#include <string>

#include "driver/HvusbTestFixture.h"
#include "driver/devices/InstanceTable.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

using hvusb_test::HvusbTest;
using hvusb_test::kServiceKey;

using DriverLifetime = HvusbTest;

// Each case loads under another reported version. The master's name must exist exactly when the
// load succeeded, and no pool block may remain once the driver is out again.
TEST_F(DriverLifetime, EntryRefusesSystemsOtherThanWdm10) {
  struct Case {
    UCHAR major, minor;
    NTSTATUS expected;
  } cases[] = {{1, 0x10, STATUS_UNSUCCESSFUL}, {1, 0x20, STATUS_UNSUCCESSFUL}, {0, 9, STATUS_UNSUCCESSFUL},
               {1, 0, STATUS_SUCCESS},         {1, 5, STATUS_SUCCESS}};
  for (const Case& c : cases) {
    wdm::SetWdmVersion(c.major, c.minor);
    EXPECT_EQ(Load(), c.expected) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(wdm::FindNamedDevice(u"\\DosDevices\\HVUSB-MASTER") != nullptr, c.expected == STATUS_SUCCESS);
    if (driver_) wdm::pnp::UnloadDriver(driver_);
    // The pointer is cleared so that the next case doesn't unload the same driver twice.
    driver_ = nullptr;
    EXPECT_EQ(wdm::PoolBlocksInUse(), 0u);
  }
}

// Each injected failure hits one load only. The third load runs without any reset and must
// succeed, which shows that the failed ones left nothing in its way.
TEST_F(DriverLifetime, EntryUndoesWhatItDidWhenAStepFails) {
  wdm::FailCall("ExAllocatePoolWithTag");
  EXPECT_EQ(Load(), STATUS_INSUFFICIENT_RESOURCES);
  wdm::FailCall("IoCreateDevice");
  EXPECT_EQ(Load(), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(wdm::PoolBlocksInUse(), 0u);
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  EXPECT_EQ(wdm::ToString(Driver().RegistryPath), kServiceKey);
  EXPECT_EQ(Driver().RegistryPath.Buffer[kServiceKey.size()], 0);  // the copy is zero-ended
  EXPECT_EQ(wdm::PoolBlocksWithTag(kWdmPoolTag), 1u);
}

TEST_F(DriverLifetime, InstrumentsAreNumberedAndNumbersReusedAfterRemoval) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* first = PlugAndStart();
  wdm::UsbInstrument* second = PlugAndStart();
  EXPECT_EQ(Extension(first)->InstanceNumber, 0u);
  EXPECT_EQ(Extension(second)->InstanceNumber, 1u);
  EXPECT_NE(wdm::FindNamedDevice(u"\\DosDevices\\HVUSB-0"), nullptr);
  EXPECT_NE(wdm::FindNamedDevice(u"\\DosDevices\\hvusb-1"), nullptr);
  // Both instruments are started, which is state 1: entry 0 gives 1 and entry 1 gives 1 << 3,
  // together 0x09.
  EXPECT_EQ(Driver().Instances.Bytes[0], 0x09);
  ASSERT_EQ(wdm::pnp::QueryAndRemove(first->PhysicalDevice()), STATUS_SUCCESS);
  Unplug(first);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceFree);
  EXPECT_EQ(wdm::FindNamedDevice(u"\\DosDevices\\HVUSB-0"), nullptr);
  // This one is plugged but not started, so its reused entry reads Added and not Started.
  wdm::UsbInstrument* third = Plug();
  EXPECT_EQ(Extension(third)->InstanceNumber, 0u);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceAdded);
}

TEST_F(DriverLifetime, FullTableNumbersByTheFallbackCounterAndLeavesTheTableAlone) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  for (ULONG i = 0; i < kInstanceCount; ++i) Plug();
  // The copy is taken with all 128 entries in use, before the extra instrument is started, opened,
  // closed and removed. None of these events may change a byte.
  InstanceStateTable full = Driver().Instances;
  wdm::UsbInstrument* extra = PlugAndStart();
  EXPECT_EQ(Extension(extra)->InstanceNumber, 128u);  // every successful add counted
  EXPECT_NE(wdm::FindNamedDevice(u"\\DosDevices\\HVUSB-128"), nullptr);
  HANDLE h = Open("hvusb-128");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Close(h);
  ASSERT_EQ(wdm::pnp::Remove(extra->PhysicalDevice()), STATUS_SUCCESS);
  Unplug(extra);
  EXPECT_EQ(std::memcmp(&full, &Driver().Instances, sizeof full), 0);
}

TEST_F(DriverLifetime, MasterOutlivesTheLastInstrumentOnlyWhileHeldOpen) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* a = PlugAndStart();
  // The open handle keeps OpenCount above zero, so the removal below brings the device count to
  // zero and still leaves the master.
  HANDLE master = Open("hvusb-master");
  ASSERT_NE(master, INVALID_HANDLE_VALUE);
  ASSERT_EQ(wdm::pnp::Remove(a->PhysicalDevice()), STATUS_SUCCESS);
  Unplug(a);
  EXPECT_NE(Driver().MasterDevice, nullptr);
  Close(master);
  // The second round holds no handle, so the removal of this instrument takes the master with it.
  wdm::UsbInstrument* b = PlugAndStart();
  ASSERT_EQ(wdm::pnp::Remove(b->PhysicalDevice()), STATUS_SUCCESS);
  Unplug(b);
  EXPECT_EQ(Driver().MasterDevice, nullptr);
  EXPECT_EQ(Open("hvusb-master"), INVALID_HANDLE_VALUE);
  wdm::UsbInstrument* c = Plug();  // the next instrument brings the master back, with a clean table
  EXPECT_NE(Driver().MasterDevice, nullptr);
  EXPECT_EQ(Extension(c)->InstanceNumber, 0u);
  EXPECT_EQ(Driver().Instances.Bytes[0], InstanceAdded);
}

// A trial run counts the calls that can fail, then the add is repeated once for each position with
// that call failing. After every round the pool, the table and the names must look as if no
// instrument had been there.
TEST_F(DriverLifetime, FailureAtEachStepOfAddDeviceUndoesEverything) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  size_t baseline = wdm::PoolBlocksInUse();
  // The difference between the two counts covers plugging and removing, so some positions may lie
  // beyond AddDevice.
  int before = wdm::FallibleCallCount();
  {
    wdm::UsbInstrument* probe = Plug();
    ASSERT_EQ(wdm::pnp::Remove(probe->PhysicalDevice()), STATUS_SUCCESS);
    Unplug(probe);
  }
  int steps = wdm::FallibleCallCount() - before;
  ASSERT_GT(steps, 3);
  int failures = 0;
  for (int k = 0; k < steps; ++k) {
    wdm::UsbInstrument* instrument = NewInstrument();
    wdm::FailNthCall(k);
    NTSTATUS status = wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice());
    // A position that AddDevice didn't reach is still armed here and would otherwise strike during
    // the removal.
    wdm::ClearFailures();
    if (NT_SUCCESS(status)) {
      // A step whose failure the device survives (an interface not registered).
      ASSERT_EQ(wdm::pnp::Remove(instrument->PhysicalDevice()), STATUS_SUCCESS);
    } else {
      ++failures;
      EXPECT_EQ(instrument->PhysicalDevice()->AttachedDevice, nullptr) << "step " << k;
      EXPECT_EQ(Driver().FunctionDeviceCount, 0) << "step " << k;
    }
    // The baseline was taken with no instrument present, so this one has to go before the pool is
    // compared.
    Unplug(instrument);
    EXPECT_EQ(wdm::PoolBlocksInUse(), baseline) << "step " << k;
    EXPECT_EQ(Driver().Instances.Bytes[0], 0) << "step " << k;
    EXPECT_EQ(wdm::FindNamedDevice(u"\\DosDevices\\HVUSB-0"), nullptr) << "step " << k;
  }
  EXPECT_GE(failures, 3);  // device creation, attaching and the queue table at least
  // After all the failed rounds an ordinary instrument must still start, and with the lowest
  // number.
  EXPECT_EQ(Extension(PlugAndStart())->InstanceNumber, 0u);
}

TEST_F(DriverLifetime, AttachFailureAnswersDeviceRemoved) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = NewInstrument();
  wdm::FailCall("IoAttachDeviceToDeviceStack");
  // The attach call reports failure by a null pointer and gives no status, so AddDevice supplies
  // this one itself.
  EXPECT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_DEVICE_REMOVED);
  // With no instrument and no handle left, the master went with the failed add.
  EXPECT_EQ(Driver().MasterDevice, nullptr);
}

}  // namespace
