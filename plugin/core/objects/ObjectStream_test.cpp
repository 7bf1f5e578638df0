/*
 * Checks how typed objects are written, created from their id and read back, and what becomes of
 * wrong ids and damaged chunk lists. The fixture registers Recorder under the preset id, so
 * ReadObject creates one whenever it meets id 27, and its log shows the order of the calls it
 * received. The debugger output is captured as well, because some failures must be reported and
 * others must stay silent.
 */
#include "plugin/core/objects/ObjectStream.h"

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/objects/CValueHolder.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/core/values/TestWords.h"
#include "platform/hvwindows/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kSerialisationError[] = "Serialisation error: Object creation failed\n";

// A persistent class in the shape later subsystems give theirs: a chunk
// list, then one field; it records the chunks and the owner it was handed.
class Recorder : public CPersistent {
 public:
  uint32_t GetObjectType() const override { return kObjectTypePreset; }
  int Read(WordStream& stream) override {
    // The chunk list has to be used up first, or the field would take its value from a tag word.
    CPersistent::Read(stream);
    stream.ReadWord(&field);
    return 1;
  }
  void Write(WordStream& stream) override {
    CPersistent::Write(stream);
    stream.WriteWord(&field);
  }
  void ReadChunk(WordStream& stream, uint32_t tag, uint32_t length) override {
    log += "chunk " + std::to_string(tag) + ";";
    // The base skips the chunk's data; if nothing moved the stream, ReadChunkList would stop at
    // this chunk.
    CPersistent::ReadChunk(stream, tag, length);
  }
  void SetOwner(CPersistent* o) override {
    owner = o;
    log += "owner;";
  }
  static CPersistent* Create() { return new Recorder; }

  uint32_t field = 0;
  CPersistent* owner = nullptr;
  std::string log;
};

// A create function that makes another class than its id names.
CPersistent* CreateWrongClass() { return new CPersistent; }

// The type table is shared by all tests, so TearDown fills it again without the extra entry. The
// capture is a member and thus starts empty for each test.
class ObjectStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ObjectTypeTable::Fill({{kObjectTypePreset, &Recorder::Create}}); }
  void TearDown() override { ObjectTypeTable::Fill(); }
  DebugOutputCapture debug;
};

}  // namespace

// A null object is the lone word 0, while a bare CPersistent gives its id 1 and the end tag 0.
TEST_F(ObjectStreamTest, WritesNullAndBareObjects) {
  MemoryWordStream null, bare;
  WriteObject(null, nullptr);
  EXPECT_EQ(StreamWords(null), (std::vector<uint32_t>{0}));
  CPersistent object;
  WriteObject(bare, &object);
  EXPECT_EQ(StreamWords(bare), (std::vector<uint32_t>{1, 0}));

  null.Seek(0, 0);
  EXPECT_EQ(ReadObject(null, 0), nullptr);
  // Reading back a stored null is not an error, so nothing may be reported.
  EXPECT_EQ(debug.Text(), "");
}

TEST_F(ObjectStreamTest, RoundTripsAClassOfALaterSubsystem) {
  MemoryWordStream stream;
  Recorder out;
  out.field = 0xABCD;
  WriteObject(stream, &out);
  // The id 27, the end tag of an empty chunk list, then the field.
  EXPECT_EQ(StreamWords(stream), (std::vector<uint32_t>{27, 0, 0xABCD}));
  stream.Seek(0, 0);
  CPersistent* in = ReadObject(stream, kObjectTypePreset);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(static_cast<Recorder*>(in)->field, 0xABCDu);
  in->Delete();
}

TEST_F(ObjectStreamTest, UnknownChunksAreSkipped) {
  MemoryWordStream stream;
  // Id 27, chunk 7 with two data words, chunk 9 with none, the end tag 0 and the field 0x55. The
  // last word, 0x66, belongs to no part of the object, so the position must stop at 9 of 10.
  LoadWords(stream, {27, 7, 2, 0xA, 0xB, 9, 0, 0, 0x55, 0x66});
  CPersistent* in = ReadObject(stream, 0);
  ASSERT_NE(in, nullptr);
  auto* recorder = static_cast<Recorder*>(in);
  EXPECT_EQ(recorder->field, 0x55u);  // read as if the chunks were absent
  EXPECT_EQ(recorder->log, "chunk 7;chunk 9;");
  EXPECT_EQ(stream.Tell(), 9);
  in->Delete();
}

// Damage in the chunk list does not cost the caller the object: each body still yields one, and
// the stream stands at its end. In the first body 0xFFFFFFFE is compared as an unsigned length
// with the 3 words left and is refused. In the last one, chunks 5, 6 and 7 are empty and must not
// be mistaken for a stuck reader; the list ends because no further tag can be read.
TEST_F(ObjectStreamTest, CorruptLengthsEndTheRead) {
  const std::vector<std::vector<uint32_t>> bodies = {
      {1, 7, 0xFFFFFFFEu, 1, 2, 3},  // a length of -2 must not step back
      {1, 7, 0xFFFFFFFFu},
      {1, 7, 3, 1},                   // the chunk runs past the end
      {1, 7},                         // the length word is missing
      {1, 5, 0, 6, 0, 7, 0},          // empty chunks, then the end of the data
  };
  for (size_t i = 0; i < bodies.size(); ++i) {
    MemoryWordStream stream;
    LoadWords(stream, bodies[i]);
    CPersistent* in = ReadObject(stream, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(stream.Tell(), int32_t(bodies[i].size())) << "body " << i;
    in->Delete();
  }
}

TEST_F(ObjectStreamTest, AnotherTypeThanExpectedGivesNoObject) {
  MemoryWordStream stream;
  LoadWords(stream, {24, 0});
  EXPECT_EQ(ReadObject(stream, kObjectTypePreset), nullptr);
  EXPECT_EQ(debug.Text(), kSerialisationError);
  EXPECT_EQ(stream.Tell(), 1);  // positioned after the id word

  // Cleared so that the next check sees only the report made by ReadTyped.
  debug.Clear();
  // ReadTyped fills an existing object and creates none, so a local one will do here.
  Recorder preset;
  stream.Seek(0, 0);
  EXPECT_FALSE(preset.ReadTyped(stream));
  EXPECT_EQ(debug.Text(), kSerialisationError);

  debug.Clear();
  MemoryWordStream own;
  LoadWords(own, {27, 0, 0x77});
  EXPECT_TRUE(preset.ReadTyped(own));
  EXPECT_EQ(preset.field, 0x77u);
  EXPECT_EQ(debug.Text(), "");
}

TEST_F(ObjectStreamTest, ACreatedObjectOfTheWrongClassIsDeletedAndReported) {
  // Id 20 now makes a bare CPersistent, which answers 1; as 1 is not 20, the new object must be
  // deleted and not returned.
  ObjectTypeTable::Fill({{kObjectTypeModule, &CreateWrongClass}});
  MemoryWordStream stream;
  LoadWords(stream, {20, 0});
  EXPECT_EQ(ReadObject(stream, kObjectTypeModule), nullptr);  // the sanitizer sees a leak otherwise
  EXPECT_EQ(debug.Text(), kSerialisationError);
}

// With no type expected, an id that creates nothing gives null without a report, unlike the
// mismatch above. An empty stream ends the same way, already at the id word.
TEST_F(ObjectStreamTest, IdsWithoutAClassOrWithoutDataGiveNoObject) {
  for (uint32_t id : {0u, 31u, 37u, 53u, 54u, 0xFFFFFFFFu}) {
    MemoryWordStream stream;
    LoadWords(stream, {id, 0});
    EXPECT_EQ(ReadObject(stream, 0), nullptr) << id;
  }
  MemoryWordStream empty;
  LoadWords(empty, {});
  EXPECT_EQ(ReadObject(empty, 0), nullptr);
  EXPECT_EQ(debug.Text(), "");
}

TEST_F(ObjectStreamTest, OwnedObjectsLearnTheirOwnerBeforeReading) {
  MemoryWordStream stream;
  // Id 27, an empty chunk 7, the end tag and the field 1. The chunk is there so that the log can
  // show SetOwner running before the first ReadChunk.
  LoadWords(stream, {27, 7, 0, 0, 1});
  CPersistent owner;
  CPersistent* in = ReadOwnedObject(stream, &owner);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(static_cast<Recorder*>(in)->owner, &owner);
  EXPECT_EQ(static_cast<Recorder*>(in)->log, "owner;chunk 7;");
  in->Delete();
}
