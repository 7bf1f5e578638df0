#include "platform/riff/ChunkTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/riff/AifSample.h"
#include "platform/riff/WavSample.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 65-byte WAV on which the sound library spins: a LIST whose type is "IN"
// and 0xFF bytes, so that its one sub-chunk runs outside it.
const Bytes kSpinningWav{0x52, 0x49, 0x46, 0x46, 0x92, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66,
                         0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x4c, 0x49,
                         0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4c, 0x49, 0x53,
                         0x54, 0x12, 0x00, 0x00, 0x00, 0x49, 0x4e, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                         0xff, 0xff, 0xff, 0xff, 0xf7, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x9b};

void PutSize(Bytes& b, size_t at, uint32_t size) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(size >> (8 * i));
}

Bytes Chunk(const std::string& id, const Bytes& body) {
  Bytes b(id.begin(), id.end());
  b.resize(8);
  PutSize(b, 4, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("RIFF", body);
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(ChunkTree, HeadersMustFitTheirParentAndListsHoldTheirSubChunks) {
  const Bytes fmt = Chunk("fmt ", Bytes(16, 1));
  const Bytes data = Chunk("data", Bytes(40, 2));
  const Bytes list = Chunk("LIST", Cat({'I', 'N', 'F', 'O'}, Chunk("INAM", {'a', 'b', 'c'})));
  Bytes cutData = Riff({fmt, data});
  cutData.resize(cutData.size() - 10);  // the data chunk runs past the end
  Bytes longRiff = Riff({fmt, data});
  PutSize(longRiff, 4, 0x7FFFFFFF);
  Bytes listOutside = Riff({fmt, Chunk("LIST", Cat({'I', 'N', 'F', 'O'}, Chunk("INAM", {'a', 'b', 'c'}))), data});
  PutSize(listOutside, 12 + 24 + 8 + 4 + 4, 200);  // INAM claims more than its LIST
  struct Case {
    const char* what;
    Bytes image;
    bool fits;
  } cases[] = {
      {"plain", Riff({fmt, list, data}), true},
      {"last data chunk cut to the file", cutData, true},
      {"RIFF size past the file", longRiff, true},
      {"spinning 65-byte WAV", kSpinningWav, false},
      {"sub-chunk outside its LIST", listOutside, false},
      {"LIST too short for its type", Riff({fmt, Chunk("LIST", {'I', 'N'}), data}), false},
      {"header cut at the end", Cat(Riff({fmt, data}), {'j', 'u', 'n', 'k'}), true},
      {"not a chunk tree", Bytes(20, 7), true},
  };
  for (const Case& c : cases) EXPECT_EQ(ChunkTreeFits(c.image.data(), c.image.size()), c.fits) << c.what;
  // A header that does not fit inside the RIFF size.
  Bytes tail = Riff({fmt, data});
  tail.insert(tail.end(), {'j', 'u', 'n', 'k'});
  PutSize(tail, 4, static_cast<uint32_t>(tail.size() - 8));
  EXPECT_FALSE(ChunkTreeFits(tail.data(), tail.size()));
}

// The readers refuse the spinning file before the library sees it; images
// our own writers make still read.
TEST(ChunkTree, SampleReadersRefuseTheSpinningFile) {
  WavSample wav;
  EXPECT_FALSE(wav.ReadFromMem(kSpinningWav.data(), kSpinningWav.size()));
  for (bool aiff : {false, true}) {
    std::vector<int16_t> samples(50, 1000);
    std::vector<uint8_t> image;
    bool written;
    if (aiff) {
      AifSample out;
      out.SetChannelCount(1);
      out.SetSampleRate(22050);
      out.SetLinBuffer(samples.data(), 2, 50, 0);
      written = out.CreateInterleavedBuffer() && out.WriteToMem(image);
      out.DetachLinBuffers();
    } else {
      WavSample out;
      out.SetChannelCount(1);
      out.SetSampleRate(22050);
      out.SetLinBuffer(samples.data(), 2, 50, 0);
      written = out.CreateInterleavedBuffer() && out.WriteToMem(image);
      out.DetachLinBuffers();
    }
    ASSERT_TRUE(written) << aiff;
    EXPECT_TRUE(ChunkTreeFits(image.data(), image.size())) << aiff;
  }
}

namespace {

// LISTs nested `depth` deep, each holding the next; the innermost holds one
// data chunk. `cut` leaves the innermost data chunk running past the end.
Bytes NestedLists(size_t depth, bool wellFormed) {
  const size_t header = 12, total = 12 + depth * header + 8 + 4;
  Bytes b(total, 0);
  std::memcpy(b.data(), "RIFF", 4);
  PutSize(b, 4, static_cast<uint32_t>(total - 8));
  std::memcpy(b.data() + 8, "WAVE", 4);
  for (size_t i = 0; i < depth; ++i) {
    size_t at = 12 + i * header;
    std::memcpy(b.data() + at, "LIST", 4);
    PutSize(b, at + 4, static_cast<uint32_t>(total - at - 8));
    std::memcpy(b.data() + at + 8, "INFO", 4);
  }
  size_t at = 12 + depth * header;
  std::memcpy(b.data() + at, "data", 4);
  PutSize(b, at + 4, wellFormed ? 4 : 5);
  return b;
}

}  // namespace

// A deep nest of LISTs in a large image is walked without the walk's own depth
// exhausting the stack: it still passes when whole and is refused when its
// innermost chunk runs outside its LIST.
TEST(ChunkTree, DeeplyNestedListsAreWalkedWithoutExhaustingTheStack) {
  const size_t depth = 300000;
  Bytes whole = NestedLists(depth, true);
  EXPECT_TRUE(ChunkTreeFits(whole.data(), whole.size()));
  Bytes broken = NestedLists(depth, false);
  EXPECT_FALSE(ChunkTreeFits(broken.data(), broken.size()));
  Bytes shallow = NestedLists(3, false);
  EXPECT_FALSE(ChunkTreeFits(shallow.data(), shallow.size()));
  Bytes shallowWhole = NestedLists(3, true);
  EXPECT_TRUE(ChunkTreeFits(shallowWhole.data(), shallowWhole.size()));
}
