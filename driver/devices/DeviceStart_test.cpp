/*
 * Feeds the driver's start with good, malformed and truncated descriptor sets and checks the pipe
 * table, stream formats, string cache and child devices that result. Tests that shape the device
 * set its configurations or strings before adding and starting it; the others plug the ready-made
 * streaming instrument. One test makes the fallible calls fail one after another to show that a
 * failed start can be removed without a leak. Others cover stop and restart and the requests of
 * the USB layer. Tests that loop over cases unload the driver and load it again in each round.
 */
#include <string>

#include "driver/streaming/StreamingTestFixture.h"
#include "driver/devices/InstanceTable.h"

namespace {

using namespace hvusb_test;
using DeviceStart = StreamingTest;

// Counts along the Previous links from the head the extension keeps; an extension without formats
// gives 0.
ULONG NodeCount(UsbDeviceExtension* ext) {
  ULONG n = 0;
  for (StreamFormatNode* node = ext->StreamFormats; node; node = node->Previous) ++n;
  return n;
}

// The streaming configuration with one of its descriptors changed.
std::vector<UCHAR> WithOutputSetting(const std::vector<UCHAR>& general, const std::vector<UCHAR>& endpoints,
                                     UCHAR endpointCount = 1) {
  wdm::ConfigurationBuilder b;
  // Four vendor endpoints and no MIDI streaming interface, so these sets give four pipes and any
  // child can only be the WAVE one.
  b.Interface(0, 0, 4, 0xFF, 0, 0).Endpoint(0x81, 2, 64).Endpoint(0x02, 2, 64).Endpoint(0x83, 3, 16, 1).Endpoint(0x04, 2, 64);
  b.Interface(1, 0, 0, 1, 1, 0).AudioControlHeader({2});
  b.Interface(2, 0, 0, 1, 2, 0);
  // The endpoint count is written as given and not derived from the bytes, so a case can promise
  // two endpoints and supply just one. Setting 1 carries the general descriptor, the format and
  // then the endpoints, in the order a real device uses.
  b.Interface(2, 1, endpointCount, 1, 2, 0).Raw(general).FormatType(2, 2, 16, {32000, 44100}).Raw(endpoints);
  return b.Bytes();
}

// A general descriptor the parser accepts. The rejected variants in the table differ from it in
// one value: the delay, 2 in place of 1, or the format tag, 2 in place of 1.
const std::vector<UCHAR> kGeneral{7, 0x24, 1, 1, 1, 1, 0};
// Its last byte names 0x85 as the sync endpoint, but that endpoint's own descriptor is not
// included; a case has to append it or leave it missing on purpose.
const std::vector<UCHAR> kSyncedEndpoint{9, 5, 0x05, 0x05, 184, 0, 1, 0, 0x85};

std::vector<UCHAR> Truncated(std::vector<UCHAR> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// The configurations are what the device offers, in index order; the fields from status on are
// what the start must produce. A failed row expects zero pipes, zero nodes and no children.
struct StartCase {
  const char* name;
  std::vector<std::vector<UCHAR>> configurations;
  USHORT product;
  NTSTATUS status;
  ULONG pipes;
  ULONG nodes;
  bool midiChild;
  bool waveChild;
};

// Each row is a complete life of the driver: load, add, start, remove, unload. A refused streaming
// setting does not fail the start; it just leaves no node and so no WAVE child.
TEST_F(DeviceStart, DescriptorSetsFromTheDevice) {
  std::vector<UCHAR> zeroLength = StreamingConfiguration();
  // The offset is 9 for the configuration, 9 for the vendor interface, 28 for its four endpoints
  // and 9 for the next interface: 55. The vendor interface lies before it, so its four pipes are
  // still found.
  zeroLength[9 + 9 + 4 * 7 + 9] = 0;  // the audio control header: bLength 0 ends every walk there
  std::vector<UCHAR> longClaim = StreamingConfiguration();
  // Byte 2 belongs to wTotalLength. The read of the head passes, and the full read then comes back
  // short and fails the start.
  longClaim[2] = static_cast<UCHAR>(longClaim.size() + 10);  // claims more than the device sends
  std::vector<UCHAR> oneInterface = StreamingConfiguration();
  // Only the interface list obeys this count. The format parser walks the bytes up to the total
  // length, so both nodes and the WAVE child are still expected.
  oneInterface[4] = 1;  // bNumInterfaces: the MIDI interface is not looked at
  // All endpoints sit in one vendor interface. Six pipes are more than four, so the row expects a
  // MIDI child even though no MIDI interface was merged.
  wdm::ConfigurationBuilder eight;
  eight.Interface(0, 0, 8, 0xFF, 0, 0);
  for (UCHAR e = 1; e <= 8; ++e) eight.Endpoint(static_cast<UCHAR>(0x80 | e), 2, 64);
  // The two sync endpoint rows differ in one byte, the packet size: 3 is accepted and gives one
  // node, 4 makes the whole setting drop out. Where two configurations are offered, the results
  // must be those of the second.
  const std::vector<StartCase> cases = {
      {"bNumInterfaces bounds the interfaces", {oneInterface}, 0x0101, STATUS_SUCCESS, 4, 2, false, true},
      {"eight endpoints fill the six pipes", {eight.Bytes()}, 0x0101, STATUS_SUCCESS, 6, 0, true, false},
      {"second of two configurations", {wdm::MakeVendorConfiguration(), StreamingConfiguration()}, 0x0101,
       STATUS_SUCCESS, 6, 2, true, true},
      {"four pipes and no MIDI interface", {StreamingConfiguration(false)}, 0x0101, STATUS_SUCCESS, 4, 2, false, true},
      {"product 0x02xx has no children", {StreamingConfiguration()}, 0x0201, STATUS_SUCCESS, 6, 2, false, false},
      {"vendor interface only", {wdm::MakeVendorConfiguration()}, 0x0101, STATUS_SUCCESS, 4, 0, false, false},
      {"general descriptor with delay 2", {WithOutputSetting({7, 0x24, 1, 1, 2, 1, 0}, {9, 5, 0x05, 9, 184, 0, 1, 0, 0})},
       0x0101, STATUS_SUCCESS, 4, 0, false, false},
      {"format tag other than PCM", {WithOutputSetting({7, 0x24, 1, 1, 1, 2, 0}, {9, 5, 0x05, 9, 184, 0, 1, 0, 0})},
       0x0101, STATUS_SUCCESS, 4, 0, false, false},
      {"sync endpoint of 3 bytes", {WithOutputSetting(kGeneral, {9, 5, 0x05, 5, 184, 0, 1, 0, 0x85, 9, 5, 0x85, 1, 3, 0, 1, 5, 0}, 2)},
       0x0101, STATUS_SUCCESS, 4, 1, false, true},
      {"sync endpoint of 4 bytes", {WithOutputSetting(kGeneral, {9, 5, 0x05, 5, 184, 0, 1, 0, 0x85, 9, 5, 0x85, 1, 4, 0, 1, 5, 0}, 2)},
       0x0101, STATUS_SUCCESS, 4, 0, false, false},
      {"sync endpoint missing", {WithOutputSetting(kGeneral, kSyncedEndpoint, 2)}, 0x0101, STATUS_SUCCESS, 4, 0, false, false},
      {"no endpoint after the format", {WithOutputSetting(kGeneral, {})}, 0x0101, STATUS_SUCCESS, 4, 0, false, false},
      {"bLength 0 ends the walks", {zeroLength}, 0x0101, STATUS_SUCCESS, 4, 0, false, false},
      {"no configuration at all", {}, 0x0101, STATUS_DEVICE_DATA_ERROR, 0, 0, false, false},
      {"configuration of 8 bytes", {Truncated(StreamingConfiguration(), 8)}, 0x0101, STATUS_DEVICE_DATA_ERROR, 0, 0, false, false},
      {"total length below 9", {{9, 2, 5, 0, 0, 1, 0, 0x80, 50}}, 0x0101, STATUS_DEVICE_DATA_ERROR, 0, 0, false, false},
      {"shorter than its total length", {longClaim}, 0x0101, STATUS_DEVICE_DATA_ERROR, 0, 0, false, false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    wdm::UsbInstrument* instrument = NewInstrument();
    instrument->configurations = c.configurations;
    // The count in the device descriptor follows the row, so the row without configurations
    // reports 0 and fails before any configuration is read.
    instrument->deviceDescriptor =
        wdm::MakeDeviceDescriptor(0x1234, c.product, static_cast<UCHAR>(c.configurations.size()));
    ASSERT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
    UsbDeviceExtension* ext = Extension(instrument);
    EXPECT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), c.status);
    EXPECT_EQ(ext->Started, NT_SUCCESS(c.status) ? 1 : 0);
    EXPECT_EQ(GetInstanceState(Driver().Instances, 0), NT_SUCCESS(c.status) ? InstanceStarted : InstanceFailed);
    EXPECT_EQ(ext->PipeCount, c.pipes);
    EXPECT_EQ(NodeCount(ext), c.nodes);
    EXPECT_EQ(ext->MidiChild != nullptr, c.midiChild);
    EXPECT_EQ(ext->WaveChild != nullptr, c.waveChild);
    wdm::pnp::Remove(instrument->PhysicalDevice());
    Unplug(instrument);
    // The pool check has to come after the unload, when nothing of the driver may remain. The
    // pointer is cleared because it no longer refers to a loaded driver.
    wdm::pnp::UnloadDriver(driver_);
    driver_ = nullptr;
    ExpectCleanKernel();
    wdm::ResetKernel();
    // The reset wipes the simulated registry as well, and the next load needs the service key.
    wdm::registry::CreateKey(kServiceKey);
  }
}

// Follows one good instrument through to the finished tables, where the other tests mostly count
// entries.
TEST_F(DeviceStart, PipeTableAndStreamFormatsOfTheStreamingInstrument) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  UsbDeviceExtension* ext = Extension(instrument);
  // The MIDI pipes first, then the vendor pipes, numbered by position.
  const UCHAR endpoints[] = {0x07, 0x88, 0x81, 0x02, 0x83, 0x04};
  for (ULONG i = 0; i < 6; ++i) {
    // The handle is translated back to an endpoint address by the instrument, which proves that
    // the moved entries kept their handles and not just their numbers.
    EXPECT_EQ(instrument->EndpointOf(ext->Pipes[i].Handle), endpoints[i]) << i;
    EXPECT_EQ(ext->Pipes[i].Number, i);
    EXPECT_EQ(ext->Pipes[i].MaximumTransferSize, 4096u);
  }
  // Entry 4 is the third vendor pipe, index 2 before the two MIDI pipes were put in front:
  // endpoint 0x83 with packets of 16 bytes.
  EXPECT_EQ(ext->Pipes[4].MaximumPacketSize, 16u);
  // Walk order is the reverse of the descriptor order: the input setting first.
  StreamFormatNode* input = ext->StreamFormats;
  ASSERT_NE(input, nullptr);
  StreamFormatNode* output = input->Previous;
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->Next, input);
  EXPECT_EQ(input->DataEndpoint, 0x86);
  EXPECT_EQ(input->Channels, 6);
  EXPECT_EQ(input->MaxPacketSize, 552u);
  EXPECT_EQ(output->InterfaceNumber, 2);
  EXPECT_EQ(output->AlternateSetting, 1);
  EXPECT_EQ(output->SubframeSize, 2);
  EXPECT_EQ(output->BitResolution, 16);
  EXPECT_EQ(output->LowestFrequency, 44100u);
  EXPECT_EQ(output->Rate, 44100u);
  EXPECT_EQ(output->SyncEndpoint, 0);
  EXPECT_TRUE(instrument->IsConfigured());
}

// Index 3 is empty, so the cache stops there and index 4 is not reached although it is readable.
// The count of 3 includes the language list at index 0, whose bytes 0x09, 0x04 give the language
// 0x0409.
TEST_F(DeviceStart, StringCacheEndsAtTheFirstStringThatCannotBeRead) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = NewInstrument();
  instrument->strings = {{4, 3, 0x09, 0x04}, wdm::MakeStringDescriptor("Halvard"), wdm::MakeStringDescriptor("Kivo"),
                         {}, wdm::MakeStringDescriptor("unreached")};
  ASSERT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  UsbDeviceExtension* ext = Extension(instrument);
  EXPECT_EQ(ext->StringCount, 3u);
  EXPECT_EQ(ext->LanguageId, 0x0409);
  EXPECT_EQ(wdm::ToString(ext->Strings[2]), u"Kivo");
  // Four characters take 8 bytes and the closing zero 2 more, hence 10; the zero sits at character
  // index 4.
  EXPECT_EQ(ext->Strings[2].MaximumLength, 10);
  EXPECT_EQ(ext->Strings[2].Buffer[4], 0);
}

// Malformed strings shorten the cache but must not fail the start. The count shows where reading
// stopped: 0 if the language list itself is unusable, 1 if the first real string is. In the last
// case the descriptor claims 12 bytes and delivers 4.
TEST_F(DeviceStart, MalformedStringsEndTheCache) {
  struct Case {
    const char* name;
    std::vector<std::vector<UCHAR>> strings;
    ULONG count;
  };
  const std::vector<Case> cases = {
      {"language list of 2 bytes", {{2, 3}, wdm::MakeStringDescriptor("x")}, 0},
      {"bLength below 2", {{4, 3, 9, 4}, {1, 3}}, 1},
      {"bLength above the bytes read", {{4, 3, 9, 4}, {12, 3, 'a', 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    wdm::UsbInstrument* instrument = NewInstrument();
    instrument->strings = c.strings;
    ASSERT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
    ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
    EXPECT_EQ(Extension(instrument)->StringCount, c.count);
    wdm::pnp::Remove(instrument->PhysicalDevice());
    Unplug(instrument);
    wdm::pnp::UnloadDriver(driver_);
    driver_ = nullptr;
  }
}

// Each fallible call of the start fails in turn, the child creations
// included: a failed start is not started and its entry says failed, and
// after the removal nothing is left in the pool.
TEST_F(DeviceStart, EachStepFailingInTurnLeavesTheStartFailedAndThePoolBalanced) {
  // The loop has no fixed end: n grows by one each round until a start runs through without making
  // call number n.
  for (int n = 0;; ++n) {
    SCOPED_TRACE("fallible call " + std::to_string(n));
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    wdm::UsbInstrument* instrument = NewInstrument();
    instrument->configurations = {StreamingConfiguration()};
    instrument->strings = {{4, 3, 9, 4}, wdm::MakeStringDescriptor("Kivo")};
    ASSERT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
    UsbDeviceExtension* ext = Extension(instrument);
    // Loading and adding have made fallible calls of their own, so only the difference from this
    // count belongs to the start.
    int before = wdm::FallibleCallCount();
    wdm::FailNthCall(n);
    NTSTATUS status = wdm::pnp::Start(instrument->PhysicalDevice());
    // The calls are numbered from 0. With 20 calls before and n at 3, the fourth call of the start
    // is the one that fails, and it was made if the count is now above 23.
    bool reached = wdm::FallibleCallCount() > before + n;
    // Cleared before the removal, so that an injection still pending cannot strike the clean-up.
    wdm::ClearFailures();
    // A string or a streaming setting that cannot be read is left out; any
    // other failure fails the start.
    EXPECT_EQ(ext->Started, NT_SUCCESS(status) ? 1 : 0);
    EXPECT_EQ(GetInstanceState(Driver().Instances, 0), NT_SUCCESS(status) ? InstanceStarted : InstanceFailed);
    // Nothing was made to fail in this round, so the start must succeed. In the other rounds
    // either result is allowed, as long as the started flag and the instance state agree with it.
    if (!reached) {
      EXPECT_EQ(status, STATUS_SUCCESS);
    }
    wdm::pnp::Remove(instrument->PhysicalDevice());
    Unplug(instrument);
    wdm::pnp::UnloadDriver(driver_);
    driver_ = nullptr;
    ExpectCleanKernel();
    wdm::ResetKernel();
    wdm::registry::CreateKey(kServiceKey);
    if (!reached) break;
  }
}

TEST_F(DeviceStart, AFailedChildCreationFailsTheStartAndTheEarlierChildStays) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = NewInstrument();
  instrument->configurations = {StreamingConfiguration()};
  ASSERT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
  // The 1 lets one IoCreateDevice call pass before the failure. It is armed after AddDevice, which
  // creates a device of its own and would otherwise use up that call.
  wdm::FailCall("IoCreateDevice", 1);  // the WAVE child, after the MIDI child
  EXPECT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_INSUFFICIENT_RESOURCES);
  UsbDeviceExtension* ext = Extension(instrument);
  EXPECT_EQ(ext->Started, 0);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceFailed);
  // The MIDI child is kept and a later start would reuse it, while the device itself counts as not
  // started and refuses the open.
  EXPECT_NE(ext->MidiChild, nullptr);
  EXPECT_EQ(ext->WaveChild, nullptr);
  EXPECT_EQ(Open("hvusb-0"), INVALID_HANDLE_VALUE);
}

// Sends the query before the stop, as the manager does, then compares the extension with what the
// start had filled in. The children are not part of what a stop undoes.
TEST_F(DeviceStart, StopSelectsNoConfigurationAndFreesWhatTheStartKept) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  UsbDeviceExtension* ext = Extension(instrument);
  ASSERT_NE(ext->ConfigurationDescriptor, nullptr);
  ASSERT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_QUERY_STOP_DEVICE), STATUS_SUCCESS);
  ASSERT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_STOP_DEVICE), STATUS_SUCCESS);
  EXPECT_FALSE(instrument->IsConfigured());
  EXPECT_EQ(ext->ConfigurationDescriptor, nullptr);
  EXPECT_EQ(ext->StreamFormats, nullptr);
  EXPECT_EQ(ext->StringCount, 0u);
  // A new start rebuilds it all; the children made before stay the same.
  DEVICE_OBJECT* wave = ext->WaveChild;
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  EXPECT_TRUE(instrument->IsConfigured());
  EXPECT_NE(ext->StreamFormats, nullptr);
  EXPECT_EQ(ext->WaveChild, wave);
}

// Calls the USB helpers directly and reads the instrument's logs to see what reached the device.
TEST_F(DeviceStart, SynchronousRequestsOfTheDriversUsbLayer) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  UsbDeviceExtension* ext = Extension(instrument);
  EXPECT_EQ(SendEndpointFeature(ext, 3, 2), STATUS_SUCCESS);
  ASSERT_EQ(instrument->featureLog.size(), 1u);
  EXPECT_EQ(instrument->featureLog[0].selector, 3);
  EXPECT_EQ(instrument->featureLog[0].index, 2);
  // The helpers take a position in the pipe table and not an endpoint address. Position 2 is the
  // first vendor pipe, 0x81, because the MIDI pipes hold 0 and 1; position 0 is 0x07.
  EXPECT_EQ(ResetPipe(ext, 2), STATUS_SUCCESS);
  EXPECT_EQ(AbortPipe(ext, 0), STATUS_SUCCESS);
  EXPECT_EQ(instrument->resetLog, (std::vector<UCHAR>{0x81}));
  EXPECT_EQ(instrument->abortLog, (std::vector<UCHAR>{0x07}));
  // A position without a handle must be refused with a status of its own; entries past the pipe
  // count look like this, as the table is zeroed at each start.
  ext->Pipes[5].Handle = nullptr;
  EXPECT_EQ(ResetPipe(ext, 5), STATUS_NO_SUCH_DEVICE);
  UCHAR status[2] = {0x81, 0};
  EXPECT_EQ(GetEndpointStatus(ext, status), STATUS_SUCCESS);
  EXPECT_EQ(instrument->urbLog.back(), URB_FUNCTION_GET_STATUS_FROM_ENDPOINT);
  // One open handle, that of the caller, is allowed; a second one blocks the reset. The count of 1
  // afterwards shows that the refused call did not reach the port.
  HANDLE a = Open("hvusb-0");
  EXPECT_EQ(ResetPort(ext), STATUS_SUCCESS);
  HANDLE b = Open("hvusb-0");
  EXPECT_EQ(ResetPort(ext), STATUS_ACCESS_DENIED);  // not while another handle is open
  EXPECT_EQ(instrument->portResets, 1);
  Close(a);
  Close(b);
}

}  // namespace
