// The audio streaming formats of a configuration (USB audio 1.0): one node
// per PCM alternate setting of a streaming interface that the audio control
// header lists. Every walk stays within the set's length and ends at a
// descriptor shorter than 2 bytes.
#include <cstring>

#include "driver/Hvusb.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

constexpr UCHAR kClassInterface = 0x24;
constexpr UCHAR kHeaderOrGeneral = 1;
constexpr UCHAR kFormatType = 2;
constexpr ULONG kStreamRate = 44100;

// A bounded cursor over the descriptors of a set.
class Walk {
 public:
  Walk(const UCHAR* base, ULONG total) : base_(base), total_(total) {}
  // The descriptor at the offset, or none past the end or at a short one.
  const UCHAR* At(ULONG at) const {
    if (at + 2 > total_ || base_[at] < 2 || at + base_[at] > total_) return nullptr;
    return base_ + at;
  }
  ULONG After(ULONG at) const { return at + base_[at]; }
  ULONG OffsetOf(const UCHAR* d) const { return static_cast<ULONG>(d - base_); }

 private:
  const UCHAR* base_;
  ULONG total_;
};

bool IsInterface(const UCHAR* d) { return d[1] == USB_INTERFACE_DESCRIPTOR_TYPE && d[0] >= 9; }
bool IsEndpoint(const UCHAR* d) { return d[1] == USB_ENDPOINT_DESCRIPTOR_TYPE && d[0] >= 7; }
UCHAR SyncAddressOf(const UCHAR* endpoint) { return endpoint[0] >= 9 ? endpoint[8] : 0; }
USHORT MaxPacketOf(const UCHAR* endpoint) { return static_cast<USHORT>(endpoint[4] | (endpoint[5] << 8)); }

// The next endpoint descriptor after the offset within the same interface.
const UCHAR* NextEndpoint(const Walk& walk, ULONG at) {
  for (const UCHAR* d = walk.At(at); d; d = walk.At(at)) {
    if (IsInterface(d)) return nullptr;
    if (IsEndpoint(d)) return d;
    at = walk.After(at);
  }
  return nullptr;
}

// A node for the alternate setting at the offset, when it streams PCM.
StreamFormatNode* NodeFor(const Walk& walk, ULONG at) {
  const UCHAR* iface = walk.At(at);
  if (iface[4] < 1) return nullptr;
  const UCHAR* general = walk.At(walk.After(at));
  if (!general || general[1] != kClassInterface || general[0] < 7 || general[2] != kHeaderOrGeneral ||
      general[4] != 1 || (general[5] | (general[6] << 8)) != 1)
    return nullptr;
  ULONG formatAt = walk.After(walk.OffsetOf(general));
  const UCHAR* format = walk.At(formatAt);
  if (!format || format[1] != kClassInterface || format[0] < 8 || format[2] != kFormatType || format[3] != 1)
    return nullptr;
  const UCHAR* data = NextEndpoint(walk, walk.After(formatAt));
  if (!data) return nullptr;
  UCHAR syncAddress = SyncAddressOf(data);
  const UCHAR* sync = nullptr;
  if (syncAddress && iface[4] > 1) {
    sync = NextEndpoint(walk, walk.After(walk.OffsetOf(data)));
    if (!sync || sync[2] != syncAddress || sync[3] != 1 || MaxPacketOf(sync) != 3 || SyncAddressOf(sync) != 0)
      return nullptr;
  }
  auto* node = static_cast<StreamFormatNode*>(ExAllocatePoolWithTag(NonPagedPool, kStreamNodeBytes, kWdmPoolTag));
  if (!node) return nullptr;
  std::memset(node, 0, kStreamNodeBytes);
  node->InterfaceNumber = iface[2];
  node->AlternateSetting = iface[3];
  node->NumEndpoints = iface[4];
  node->Channels = format[4];
  node->SubframeSize = format[5];
  node->BitResolution = format[6];
  node->LowestFrequency = 0xFFFFFFFF;
  node->LastFrequency = 0;
  // Discrete frequencies, 3 bytes each, as many as the descriptor holds.
  ULONG listed = format[7];
  for (ULONG k = 0; k < listed && 8 + 3 * k + 3 <= format[0]; ++k) {
    const UCHAR* f = format + 8 + 3 * k;
    ULONG hz = f[0] | (f[1] << 8) | (static_cast<ULONG>(f[2]) << 16);
    if (hz < node->LowestFrequency) node->LowestFrequency = hz;
    node->LastFrequency = hz;
  }
  node->Rate = kStreamRate;
  node->DataEndpoint = data[2];
  node->SyncEndpoint = syncAddress;
  node->SyncRefresh = sync && sync[0] >= 8 ? sync[7] : 0;
  node->DataAttributes = data[3];
  node->MaxPacketSize = MaxPacketOf(data);
  return node;
}

}  // namespace

StreamFormatNode* ParseStreamFormats(const USB_CONFIGURATION_DESCRIPTOR* configuration, ULONG totalLength) {
  if (!configuration) return nullptr;
  if (totalLength > configuration->wTotalLength) totalLength = configuration->wTotalLength;
  Walk walk(reinterpret_cast<const UCHAR*>(configuration), totalLength);
  // The audio control interface and the header right after it.
  const UCHAR* header = nullptr;
  for (ULONG at = 0; const UCHAR* d = walk.At(at); at = walk.After(at)) {
    if (IsInterface(d) && d[5] == 1 && d[6] == 1 && d[7] == 0 && d[3] == 0) {
      header = walk.At(walk.After(at));
      break;
    }
  }
  if (!header || header[1] != kClassInterface || header[0] < 8 || header[2] != kHeaderOrGeneral ||
      (header[3] | (header[4] << 8)) != 0x0100 || header[7] < 1)
    return nullptr;
  StreamFormatNode* head = nullptr;
  for (ULONG i = 0; i < header[7] && 8u + i < header[0]; ++i) {
    UCHAR number = header[8 + i];
    for (ULONG at = 0; const UCHAR* d = walk.At(at); at = walk.After(at)) {
      if (!IsInterface(d) || d[2] != number || d[5] != 1 || d[6] != 2 || d[7] != 0) continue;
      StreamFormatNode* node = NodeFor(walk, at);
      if (!node) continue;
      node->Previous = head;
      if (head) head->Next = node;
      head = node;
    }
  }
  return head;
}
