/*
 * Drives the MIDI and WAVE child devices through the simulated plug and play manager and checks
 * what they report and how they answer requests. The tests load the driver and plug an instrument
 * with streaming interfaces; the driver's start creates the children and keeps them in its
 * extension. From there requests go either to the parent, which lists the children, or straight to
 * a child, which answers itself or passes the request to the parent's stack. Injected failures and
 * unanswered requests show which of the two paths a status came from.
 */
#include <string>
#include <vector>

#include "driver/streaming/StreamingTestFixture.h"
#include "driver/streaming/WaveRecords.h"
#include "platform/wdm/kernel/Pool.h"
#include "platform/wdm/pnp/Power.h"

namespace {

using hvusb_test::StreamingTest;
using ChildDevices = StreamingTest;

// Passing the instrument's own device as an existing entry shows that the driver appends to a list
// it is handed: the entry stays first and the children follow. The second query starts with no
// list and must yield just the two children.
TEST_F(ChildDevices, BusRelationsListTheReportedEntriesThenMidiThenWave) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  UsbDeviceExtension* ext = Extension(instrument);
  ASSERT_NE(ext->MidiChild, nullptr);
  ASSERT_NE(ext->WaveChild, nullptr);
  // A driver above reported the instrument's own device already.
  NTSTATUS status = STATUS_UNSUCCESSFUL;
  std::vector<DEVICE_OBJECT*> devices =
      wdm::pnp::QueryBusRelations(instrument->PhysicalDevice(), &status, {instrument->PhysicalDevice()});
  EXPECT_EQ(status, STATUS_SUCCESS);
  EXPECT_EQ(devices, (std::vector<DEVICE_OBJECT*>{instrument->PhysicalDevice(), ext->MidiChild, ext->WaveChild}));
  EXPECT_EQ(wdm::pnp::QueryBusRelations(instrument->PhysicalDevice()),
            (std::vector<DEVICE_OBJECT*>{ext->MidiChild, ext->WaveChild}));
  EXPECT_EQ(ext->MidiChild->ObjectReferences, 0) << "the manager gave back its references";
  // Without a MIDI interface there is only the WAVE child.
  wdm::UsbInstrument* second = PlugStreamingInstrument(false);
  EXPECT_EQ(wdm::pnp::QueryBusRelations(second->PhysicalDevice()),
            (std::vector<DEVICE_OBJECT*>{Extension(second)->WaveChild}));
}

TEST_F(ChildDevices, TheManagerFindsBothChildrenByTheirIdentifiersAndTexts) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  std::vector<wdm::pnp::FoundDevice> found = wdm::pnp::EnumerateBus(instrument->PhysicalDevice());
  ASSERT_EQ(found.size(), 2u);
  const char16_t* kinds[2] = {u"MIDI", u"WAVE"};
  const char16_t* texts[2] = {u"Kivo Midi", u"Kivo Wave"};
  for (int k = 0; k < 2; ++k) {
    const wdm::pnp::FoundDevice& d = found[k];
    std::u16string kind = kinds[k];
    EXPECT_EQ(d.deviceId, u"HVKIVO\\HVUSB" + kind);
    // Hardware identifiers form a list of strings, each closed by a zero, with one more zero to
    // close the list; a single identifier therefore ends in two.
    EXPECT_EQ(d.hardwareIds, u"HVUSB" + kind + std::u16string(2, u'\0')) << "one identifier, then the double zero";
    EXPECT_EQ(d.instanceId, u"0000");
    EXPECT_EQ(d.description, texts[k]);
    EXPECT_EQ(d.location, u"Halvard Kivo Synth");
    EXPECT_EQ(d.compatibleIdsStatus, STATUS_NOT_SUPPORTED);
    EXPECT_EQ(d.startStatus, STATUS_SUCCESS);
    EXPECT_EQ(d.device->Characteristics, 0x80u);
    EXPECT_EQ(d.device->DeviceType, static_cast<ULONG>(FILE_DEVICE_SOUND));
  }
}

TEST_F(ChildDevices, RequestsAnsweredByTheChildOrForwardedToTheParentsStack) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  // The WAVE child stands for both here; each request is sent to it directly, without an
  // enumeration before it.
  DEVICE_OBJECT* child = Extension(instrument)->WaveChild;
  DEVICE_CAPABILITIES caps{};
  caps.Size = sizeof caps;
  caps.Version = 1;
  auto withCaps = [&](IO_STACK_LOCATION& s) { s.Parameters.DeviceCapabilities.Capabilities = &caps; };
  EXPECT_EQ(wdm::pnp::Send(child, IRP_MN_QUERY_CAPABILITIES, withCaps), STATUS_SUCCESS);
  EXPECT_EQ(caps.DeviceState[PowerSystemSleeping3], PowerDeviceD3) << "answered by the instrument below the parent";
  EXPECT_NE(caps.Flags & DEVCAP_SURPRISE_REMOVAL_OK, 0u);

  // What the parent's stack does not support: capabilities keep the child's
  // status, an eject succeeds.
  instrument->unansweredPnp = {IRP_MN_QUERY_CAPABILITIES, 0x11};
  EXPECT_EQ(wdm::pnp::Send(child, IRP_MN_QUERY_CAPABILITIES, withCaps), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(wdm::pnp::Send(child, 0x11), STATUS_SUCCESS);
  EXPECT_EQ(wdm::pnp::Send(child, IRP_MN_DEVICE_USAGE_NOTIFICATION,
                           [](IO_STACK_LOCATION& s) {
                             s.Parameters.UsageNotification.InPath = TRUE;
                             s.Parameters.UsageNotification.Type = DeviceUsageTypePaging;
                           }),
            STATUS_UNSUCCESSFUL)
      << "the parent refuses a paging file";

  // The child answers a target query about itself, with a list of one entry. The list and the
  // reference on its device pass to the caller, so the test drops the reference and frees the
  // list, as the manager would.
  ULONG_PTR information = 0;
  EXPECT_EQ(wdm::pnp::Send(
                child, IRP_MN_QUERY_DEVICE_RELATIONS,
                [](IO_STACK_LOCATION& s) { s.Parameters.QueryDeviceRelations.Type = TargetDeviceRelation; }, &information),
            STATUS_SUCCESS);
  auto* target = reinterpret_cast<DEVICE_RELATIONS*>(information);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Count, 1u);
  EXPECT_EQ(target->Objects[0], child);
  ObDereferenceObject(target->Objects[0]);
  ExFreePool(target);
  // Bus relations are refused because the child has no children of its own.
  EXPECT_EQ(wdm::pnp::Send(child, IRP_MN_QUERY_DEVICE_RELATIONS,
                           [](IO_STACK_LOCATION& s) { s.Parameters.QueryDeviceRelations.Type = BusRelations; }),
            STATUS_NOT_SUPPORTED);
  for (UCHAR minor : {IRP_MN_QUERY_REMOVE_DEVICE, IRP_MN_REMOVE_DEVICE, IRP_MN_SURPRISE_REMOVAL, UCHAR(0x0A)})
    EXPECT_EQ(wdm::pnp::Send(child, minor), STATUS_SUCCESS) << int(minor);
  for (UCHAR minor : {IRP_MN_QUERY_INTERFACE, UCHAR(0x19)})
    EXPECT_EQ(wdm::pnp::Send(child, minor), STATUS_NOT_SUPPORTED) << int(minor);
  // No request for the forwarding, no string: no memory.
  instrument->unansweredPnp.clear();
  // With the instrument answering again, a failure can come only from the injected allocation.
  // Capabilities are forwarded and need a new request; the identifier is answered by the child and
  // needs pool for its string.
  wdm::FailCall("IoAllocateIrp");
  EXPECT_EQ(wdm::pnp::Send(child, IRP_MN_QUERY_CAPABILITIES, withCaps), STATUS_INSUFFICIENT_RESOURCES);
  wdm::FailCall("ExAllocatePoolWithTag");
  EXPECT_EQ(wdm::pnp::Send(child, IRP_MN_QUERY_ID, [](IO_STACK_LOCATION& s) { s.Parameters.QueryId.IdType = BusQueryDeviceID; }),
            STATUS_INSUFFICIENT_RESOURCES);
  wdm::ClearFailures();

  // The counter may already have moved before this point, so the test compares against a value
  // taken just before the request and expects exactly one more.
  int started = wdm::PowerRequestsStarted();
  EXPECT_EQ(wdm::pnp::SendRequest(child, IRP_MJ_POWER, IRP_MN_SET_POWER), STATUS_SUCCESS);
  EXPECT_EQ(wdm::PowerRequestsStarted(), started + 1);
}

}  // namespace
