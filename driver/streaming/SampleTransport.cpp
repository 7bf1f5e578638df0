// The sample transport: output frames from the ASIO areas or the wave ring,
// input packets into the ASIO areas or the wave ring, and the half crossings
// and transfer counts that go with them.
#include "driver/streaming/SampleTransport.h"

#include <cstring>

#include "driver/Hvusb.h"

namespace {

// A ring position the other side wrote, brought inside the ring; the
// division is left for a position that is out of place.
ULONG InRing(ULONG position, ULONG size) { return position < size ? position : position % size; }

constexpr ULONG kNoPosition = 0xFFFFFFFF;
constexpr ULONG kNoFrame = 0xFFFFFFFF;

// An area the position arithmetic can mask: a power of two of 4 bytes or more.
bool UsableArea(const ChannelSlot& slot) {
  return slot.Area && slot.Size >= 4 && (slot.Size & (slot.Size - 1)) == 0;
}

void ReportCrossing(UsbDeviceExtension* ext, ULONG size, ULONG before, ULONG after) {
  ULONG half = size / 2;
  if ((before ^ after) & half) NotifyHalf(ext, (after & half) ? 0 : 1);
}

void CountTransfer(ChildStream& stream) {
  if (++stream.CompletedTransfers < stream.NotifyPeriod) return;
  stream.CompletedTransfers = 0;
  NotifyRecord* record = stream.Notify;
  if (!record || !record->Target) return;
  NotifyInterface* iface = record->Target->Interface;
  ULONG argument = record->Argument;
  if (!iface || !argument || !iface->Operations) return;
  auto operation = reinterpret_cast<NotifyOperation>(iface->Operations[kNotifyOperationSlot]);
  if (operation) operation(iface, argument);
}

}  // namespace

ULONG InterleaveAsioOutput(const ChannelSlot* left, const ChannelSlot* right, ULONG position, ULONG* frames32,
                           ULONG frames) {
  ULONG mask = left->Size - 1;
  const UCHAR* l = left->Area;
  const UCHAR* r = right->Area;
  ULONG p = position & mask & ~1u;
  while (frames) {
    // One run up to the end of the area, then on from its start.
    ULONG run = (left->Size - p) / 2;
    if (run > frames) run = frames;
    const UCHAR* ls = l + p;
    const UCHAR* rs = r + p;
    ULONG k = 0;
    // Two frames from one 32-bit word of each channel.
    for (; k + 2 <= run; k += 2) {
      ULONG lw, rw;
      std::memcpy(&lw, ls + 2 * k, 4);
      std::memcpy(&rw, rs + 2 * k, 4);
      frames32[k] = (lw & 0xFFFF) | (rw << 16);
      frames32[k + 1] = (lw >> 16) | (rw & 0xFFFF0000u);
    }
    for (; k < run; ++k) {
      USHORT a, b;
      std::memcpy(&a, ls + 2 * k, 2);
      std::memcpy(&b, rs + 2 * k, 2);
      frames32[k] = a | (static_cast<ULONG>(b) << 16);
    }
    frames32 += run;
    frames -= run;
    p = (p + 2 * run) & mask;
  }
  return p;
}

namespace {

// Frames k up to run (two at a time) into every channel of a count of 2 x
// Pairs, all of which have an area: each frame's words go straight to their
// channels, so a frame is read once.
template <ULONG Pairs>
void DeinterleavePairs(ChannelSlot* channels, ULONG p, const UCHAR* from, ULONG k, ULONG run) {
  constexpr ULONG kFrameBytes = 4 * Pairs;
  UCHAR* to[2 * Pairs];
  for (ULONG c = 0; c < 2 * Pairs; ++c) to[c] = channels[c].Area + p + 2 * k;
  from += k * kFrameBytes;
  for (ULONG n = (run - k) / 2, at = 0; n; --n, at += 4, from += 2 * kFrameBytes) {
    for (ULONG m = 0; m < Pairs; ++m) {
      ULONG a, b;
      std::memcpy(&a, from + 4 * m, 4);
      std::memcpy(&b, from + kFrameBytes + 4 * m, 4);
      ULONG e = (a & 0xFFFF) | (b << 16), o = (a >> 16) | (b & 0xFFFF0000u);
      std::memcpy(to[2 * m] + at, &e, 4);
      std::memcpy(to[2 * m + 1] + at, &o, 4);
    }
  }
}

// One run of frames into the channels at byte offset p of their areas.
void DeinterleaveRun(ChannelSlot* channels, ULONG channelCount, ULONG size, ULONG p, const UCHAR* from, ULONG run) {
  ULONG frameBytes = channelCount * 2;
  ULONG pairs = channelCount / 2;
  ULONG k = 0;
  if (p & 2) {
    // To a 32-bit boundary of the areas first.
    for (ULONG c = 0; c < channelCount; ++c)
      if (channels[c].Area && channels[c].Size == size) std::memcpy(channels[c].Area + p, from + 2 * c, 2);
    k = 1;
  }
  // Two frames at a time: each 32-bit word of a frame holds a channel pair,
  // and each channel takes one 32-bit word of two samples.
  bool allChannels = (channelCount & 1) == 0;
  for (ULONG c = 0; c < channelCount && allChannels; ++c) allChannels = channels[c].Area && channels[c].Size == size;
  if (allChannels && pairs == 3)
    DeinterleavePairs<3>(channels, p, from, k, run);
  else if (allChannels && pairs == 2)
    DeinterleavePairs<2>(channels, p, from, k, run);
  else if (allChannels && pairs == 1)
    DeinterleavePairs<1>(channels, p, from, k, run);
  else
    for (ULONG m = 0; m < pairs; ++m) {
      UCHAR* even = channels[2 * m].Area && channels[2 * m].Size == size ? channels[2 * m].Area + p : nullptr;
      UCHAR* odd =
          channels[2 * m + 1].Area && channels[2 * m + 1].Size == size ? channels[2 * m + 1].Area + p : nullptr;
      const UCHAR* src = from + 4 * m;
      for (ULONG f = k; f + 2 <= run; f += 2) {
        ULONG a, b;
        std::memcpy(&a, src + f * frameBytes, 4);
        std::memcpy(&b, src + (f + 1) * frameBytes, 4);
        ULONG e = (a & 0xFFFF) | (b << 16), o = (a >> 16) | (b & 0xFFFF0000u);
        if (even) std::memcpy(even + 2 * f, &e, 4);
        if (odd) std::memcpy(odd + 2 * f, &o, 4);
      }
    }
  ULONG tail = k + ((run - k) & ~1u);
  for (ULONG c = 0; c < channelCount; ++c) {
    if (!channels[c].Area || channels[c].Size != size) continue;
    UCHAR* to = channels[c].Area + p;
    // An odd channel count leaves the last channel to copy alone.
    ULONG first = (channelCount & 1) && c == channelCount - 1 ? k : tail;
    for (ULONG f = first; f < run; ++f) std::memcpy(to + 2 * f, from + f * frameBytes + 2 * c, 2);
  }
}

}  // namespace

ULONG DeinterleaveAsioInput(ChannelSlot* channels, ULONG channelCount, ULONG position, const UCHAR* packet,
                            ULONG length) {
  ULONG size = channels[0].Size;
  ULONG mask = size - 1;
  ULONG frameBytes = channelCount * 2;
  ULONG samples = length / frameBytes;
  ULONG p = position & mask & ~1u;
  ULONG done = 0;
  while (done < samples) {
    ULONG run = (size - p) / 2;
    if (run > samples - done) run = samples - done;
    DeinterleaveRun(channels, channelCount, size, p, packet + done * frameBytes, run);
    done += run;
    p = (p + 2 * run) & mask;
  }
  return p;
}

void CopyFromRing(RingBufferRecord* ring, UCHAR* target, ULONG bytes) {
  ULONG size = ring->Size;
  ULONG copied = 0;
  if (ring->Buffer && size) {
    ULONG read = InRing(ring->ReadPosition, size);
    ULONG write = InRing(ring->WritePosition, size);
    ULONG available = write >= read ? write - read : 0;
    if (ring->Wraps != 0) available = write + size - read;
    if (available > size) available = size;
    copied = available < bytes ? available : bytes;
    ULONG first = size - read < copied ? size - read : copied;
    std::memcpy(target, ring->Buffer + read, first);
    if (copied > first) std::memcpy(target + first, ring->Buffer, copied - first);
    read += copied;
    if (read >= size) {
      read -= size;
      InterlockedDecrement(&ring->Wraps);
    }
    ring->ReadPosition = read;
  }
  if (bytes > copied) std::memset(target + copied, 0, bytes - copied);
}

void AppendToRing(RingBufferRecord* ring, const UCHAR* source, ULONG bytes) {
  ULONG size = ring->Size;
  if (!ring->Buffer || !size) return;
  // At most one ring's worth per packet; a full ring is still overwritten.
  if (bytes > size) bytes = size;
  ULONG write = InRing(ring->WritePosition, size);
  ULONG first = size - write < bytes ? size - write : bytes;
  std::memcpy(ring->Buffer + write, source, first);
  if (bytes > first) std::memcpy(ring->Buffer, source + first, bytes - first);
  write += bytes;
  if (write >= size) {
    write -= size;
    InterlockedIncrement(&ring->Wraps);
  }
  ring->WritePosition = write;
}

void ProduceOutput(StreamFormatNode* node, ULONG slot, ULONG offset, ULONG frames) {
  UsbDeviceExtension* ext = node->Owner;
  UCHAR* target = node->Data[slot].Buffer + offset;
  if (HasStreamFlags(ext, kStreamAsioBoth)) {
    ChannelSlot& c0 = ext->OutputSlots[0];
    if (!ext->AsioOwner || !UsableArea(c0) || !ext->SwitchApc.Thread) return;
    ChannelSlot& c1 = ext->OutputChannels > 1 && UsableArea(ext->OutputSlots[1]) &&
                              ext->OutputSlots[1].Size == c0.Size
                          ? ext->OutputSlots[1]
                          : c0;
    ULONG p = c0.Position;
    if (p == kNoPosition) {
      std::memset(target, 0, 4 * frames);
      return;
    }
    ULONG after = InterleaveAsioOutput(&c0, &c1, p, reinterpret_cast<ULONG*>(target), frames);
    c0.Position = after;
    ReportCrossing(ext, c0.Size, p, after);
  } else if (HasStreamFlags(ext, kStreamWaveOutput | kStreamOutputRunning)) {
    ChildStream& stream = ext->Streams[0];
    if (stream.Ring) CopyFromRing(stream.Ring, target, 4 * frames);
    else std::memset(target, 0, 4 * frames);
    CountTransfer(stream);
  }
}

void ConsumeInput(StreamFormatNode* node, ULONG slot) {
  UsbDeviceExtension* ext = node->Owner;
  DataTransferSlot& s = node->Data[slot];
  const URB_ISOCH_TRANSFER& iso = s.Urb->UrbIsochronousTransfer;
  ULONG packets = iso.NumberOfPackets < node->PacketsPerTransfer ? iso.NumberOfPackets : node->PacketsPerTransfer;
  if (HasStreamFlags(ext, kStreamAsioBoth)) {
    if (!ext->AsioOwner) return;
    if (s.Frame == kNoFrame) {
      __atomic_or_fetch(&ext->NotifyCounter, static_cast<LONG>(0x80000000), __ATOMIC_SEQ_CST);
      RequestStop(node);
    }
    ext->LastInputFrame = s.Frame;
    ULONG channels = ext->InputChannels;
    if (channels == 0 || channels > kChannelSlots) return;
    ULONG frameBytes = channels * 2;
    for (ULONG k = 0; k < packets; ++k) {
      const USBD_ISO_PACKET_DESCRIPTOR& packet = iso.IsoPacket[k];
      ULONG length = s.Frame == kNoFrame ? 44 * frameBytes : packet.Length;
      // A packet is read only where it lies inside the transfer buffer.
      if (packet.Offset >= s.BufferSize) continue;
      if (length > s.BufferSize - packet.Offset) length = s.BufferSize - packet.Offset;
      ext->InputSamplesPerPacket[k] = length / frameBytes;
      ChannelSlot& c0 = ext->InputSlots[0];
      ULONG p = c0.Position;
      if (p == kNoPosition || !UsableArea(c0)) continue;
      ULONG after = DeinterleaveAsioInput(ext->InputSlots, channels, p, s.Buffer + packet.Offset, length);
      c0.Position = after;
      ReportCrossing(ext, c0.Size, p, after);
    }
  } else if (HasStreamFlags(ext, kStreamInputRunning | kStreamWaveInput)) {
    ChildStream& stream = ext->Streams[1];
    for (ULONG k = 0; k < packets && stream.Ring; ++k) {
      const USBD_ISO_PACKET_DESCRIPTOR& packet = iso.IsoPacket[k];
      if (packet.Status < 0 || packet.Offset >= s.BufferSize) continue;
      ULONG length = packet.Length < s.BufferSize - packet.Offset ? packet.Length : s.BufferSize - packet.Offset;
      AppendToRing(stream.Ring, s.Buffer + packet.Offset, length & ~3u);
    }
    CountTransfer(stream);
  }
}
