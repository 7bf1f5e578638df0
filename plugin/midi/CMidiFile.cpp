#include "plugin/midi/CMidiFile.h"

#include <cstring>
#include <new>

#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileWordStream.h"

namespace {

constexpr uint8_t kHeaderMark[4] = {'M', 'T', 'h', 'd'};
constexpr uint8_t kTrackMark[4] = {'M', 'T', 'r', 'k'};
constexpr uint32_t kHeaderFields = 6;
constexpr uint32_t kChunkHeader = 8;
constexpr int kMaxQuantityBytes = 4;

uint32_t BigEndian(const uint8_t* p, uint32_t n) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < n; ++i) value = value << 8 | p[i];
  return value;
}

// Channel statuses with two data bytes: note off and on, key pressure,
// control change, pitch bend.
bool TakesTwoDataBytes(uint32_t status) {
  const uint32_t high = status & 0xF0;
  return high == 0x80 || high == 0x90 || high == 0xA0 || high == 0xB0 || high == 0xE0;
}

// One track's bytes with the reader's byte counter; every read is bounded by
// the track's length.
struct TrackReader {
  const uint8_t* bytes;
  uint32_t length;
  uint32_t c = 0;

  bool Byte(uint32_t* out) {
    if (c >= length) return false;
    *out = bytes[c++];
    return true;
  }
  // At most four bytes; a fourth byte that would continue is malformed.
  bool Quantity(uint32_t* out) {
    uint32_t value = 0;
    for (int i = 0; i < kMaxQuantityBytes; ++i) {
      uint32_t b;
      if (!Byte(&b)) return false;
      value = value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) {
        *out = value;
        return true;
      }
    }
    return false;
  }
  // Passes over n bytes that must lie inside the track.
  bool Skip(uint32_t n) {
    if (n > length - c) return false;
    c += n;
    return true;
  }
};

}  // namespace

CMidiFile::CMidiFile(const Variant& name) {
  const char* path = name.IsString() ? name.GetCString() : nullptr;
  FileWordStream* stream = OpenDeviceFile(wxString::FromUTF8(path != nullptr ? path : ""), "rb");
  if (stream == nullptr) return;
  const int32_t length = stream->GetLength();
  std::vector<uint32_t> image;
  bool read = false;
  if (length > 0) {
    try {
      image.resize(static_cast<size_t>(length));
      const int32_t got = stream->ReadWords(image.data(), length);
      image.resize(got > 0 ? static_cast<size_t>(got) : 0);
      read = true;
    } catch (const std::bad_alloc&) {
      image.clear();
    }
  }
  stream->Close();
  delete stream;
  if (read) Parse(image.data(), image.size());
}

void CMidiFile::DeleteTracks() { tracks.clear(); }

namespace {

// One pass over a track's events: the first only counts the channel events,
// the second stores them. Both stop at the same byte for the same reasons,
// so the second stores exactly what the first counted.
template <bool kStore>
uint32_t ScanTrack(TrackReader reader, CMidiFile& file, CMidiFile::Track* track) {
  uint32_t d = 0;
  uint32_t status = 0;
  uint32_t count = 0;
  while (reader.c < reader.length) {
    uint32_t delta;
    if (!reader.Quantity(&delta)) break;
    d += delta;
    uint32_t s;
    if (!reader.Byte(&s)) break;
    uint32_t word;
    if (s == 0xFF) {
      uint32_t type, length;
      if (!reader.Byte(&type) || !reader.Quantity(&length)) break;
      const uint8_t* data = reader.bytes + reader.c;
      if (!reader.Skip(length)) break;
      if (type == 0x51 && kStore) file.tempos.push_back({d, BigEndian(data, length)});
      if (type == 0x58) {
        file.timeSignature = BigEndian(data, length);
        file.hasTimeSignature = true;
      }
      continue;
    }
    if (s == 0xF0 || s == 0xF7) {
      // Passed over by its stored length, so a packet that ends without 0xF7
      // takes nothing of the events after it.
      uint32_t length;
      if (!reader.Quantity(&length) || !reader.Skip(length)) break;
      continue;
    }
    if (s < 0x80) {
      // Running status; a data byte before any status is passed over.
      if (status == 0) continue;
      uint32_t second = 0;
      if (TakesTwoDataBytes(status) && !reader.Byte(&second)) break;
      word = status << 16 | s << 8 | second;
    } else {
      status = s;
      uint32_t first, second = 0;
      if (!reader.Byte(&first)) break;
      if (TakesTwoDataBytes(status) && !reader.Byte(&second)) break;
      word = status << 16 | first << 8 | second;
    }
    if (kStore) track->events.push_back({d, word});
    d = 0;
    ++count;
  }
  return count;
}

}  // namespace

bool CMidiFile::Parse(const uint32_t* image, size_t words) {
  DeleteTracks();
  tempos.clear();
  hasTimeSignature = false;
  timeSignature = 0;
  format = trackCount = division = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Byte i of the file is bits 8 x (i mod 4) of word i / 4: the words' own
  // memory order on this machine.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image);
#else
#error "the MIDI file image is read in little-endian byte order"
#endif
  const uint64_t size = static_cast<uint64_t>(words) * 4;
  if (size < 4 || std::memcmp(bytes, kHeaderMark, 4) != 0) return true;
  if (size < kChunkHeader) return false;
  const uint32_t headerLength = BigEndian(bytes + 4, 4);
  if (headerLength < kHeaderFields || size < kChunkHeader + kHeaderFields) return false;
  const uint32_t count = BigEndian(bytes + 8 + 2, 2);
  format = BigEndian(bytes + 8, 2);
  division = BigEndian(bytes + 8 + 4, 2);
  trackCount = count;
  uint64_t pos = kChunkHeader + static_cast<uint64_t>(headerLength);
  tracks.reserve(count < size / kChunkHeader ? count : static_cast<size_t>(size / kChunkHeader));
  for (uint32_t t = 0; t < count; ++t) {
    // A header or a track that runs past the end ends the reading.
    if (pos + kChunkHeader > size) break;
    if (std::memcmp(bytes + pos, kTrackMark, 4) != 0) {
      DeleteTracks();
      tempos.clear();
      format = trackCount = division = 0;
      return false;
    }
    const uint32_t length = BigEndian(bytes + pos + 4, 4);
    pos += kChunkHeader;
    if (length > size - pos) break;
    std::unique_ptr<Track> track(new Track);
    const TrackReader reader{bytes + pos, length};
    const uint32_t events = ScanTrack<false>(reader, *this, nullptr);
    track->events.reserve(events);
    ScanTrack<true>(reader, *this, track.get());
    tracks.push_back(std::move(track));
    // The next header follows the track's stated length.
    pos += length;
  }
  trackCount = static_cast<uint32_t>(tracks.size());
  for (auto& track : tracks) {
    uint32_t sum = 0;
    for (Event& event : track->events) event.ticks = sum += event.ticks;
    track->lengthTicks = sum;
  }
  uint32_t sum = 0;
  for (Tempo& tempo : tempos) tempo.ticks = sum += tempo.ticks;
  return true;
}
