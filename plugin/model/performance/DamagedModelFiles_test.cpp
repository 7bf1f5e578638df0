// Module bodies, parameters and performances from the dumps that fuzzing
// found: each reads without a memory error and saves what it read.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/core/values/HeapFigures.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetTestSupport.h"

namespace {

// F1: a module body whose parameter list holds one bare unresolved parameter
// (type 29) with key 11111111..44444444, then a preset list naming that key.
const Words kSharedBareParameter{
    0x004c4d4b, 0x01000000, 0x00000014, 0x00000000, 0x00000000, 0x01000002, 0x0000004d, 0x00000001,
    0x00000002, 0x00000003, 0x00000004, 0x00000000, 0x00000000, 0x00000001, 0x0000001d, 0x00000000,
    0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x00000000, 0x80000005, 0x00000000, 0x00000000,
    0x00000001, 0x00000016, 0x00000000, 0x00000001, 0x00000002, 0x00000003, 0x00000004, 0x00000000,
    0x01000002, 0x0000004c, 0x00000080, 0x00000080, 0x00010000, 0x00000001, 0x11111111, 0x22222222,
    0x33333333, 0x44444444, 0x00000000, 0x00000000};

// F6 (after its mode word): a CParameter whose controller word 0x80000002
// announces two words, then controller 2 = 7, no links, "Vol"/"V", no display.
const Words kAnnouncingController{0x0000001c, 0x00000000, 0x11111111, 0x22222222, 0x33333333, 0x44444444,
                                  0x00000000, 0x80000005, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                                  0x00000064, 0x3f800000, 0x80000002, 0xaaaaaaaa, 0xbbbbbbbb, 0x00000007,
                                  0x00000000, 0x01000004, 0x006c6f56, 0x01000002, 0x00000056, 0x00000000};

// F7 (after its mode word): a performance whose module list entry has bit 28
// set while the embedded module's own info has type 0. The stream's last
// byte (0) is not a whole word.
const Words kEmbeddedWithoutBit28{
    0x00000006, 0x00000000, 0x00000000, 0x00000016, 0x00000000, 0x00000000, 0x2424abcd, 0x0000fffe,
    0x00000000, 0x316a7200, 0x01000005, 0x7fd16fea, 0x00000001, 0x08000000, 0x0000007c, 0x2ed51b12,
    0x00000000, 0x00000002, 0x00000017, 0x00000000, 0x4da60990, 0x00000001, 0x00000001, 0xffffffff,
    0x5ca2c132, 0xc8a94814, 0x28f1a81b, 0x00000000, 0x00000001, 0x00000000, 0xfffe2424, 0xa58c5324,
    0x0014b648, 0x24000000, 0x2424fffe, 0x5364e64d, 0xb648a58c, 0x00000014};

CPersistent* ReadFrom(const Words& words, MemoryWordStream& stream) {
  stream.WriteWords(words.data(), static_cast<int32_t>(words.size()));
  stream.Seek(0, 0);
  return ReadObject(stream, 0);
}

Words Saved(CPersistent* object) {
  MemoryWordStream out;
  WriteObject(out, object);
  return StreamWords(out);
}

class DamagedModelFiles : public ModelFileFixture {};

}  // namespace

// F1: the preset list shares the module's bare parameter and never deletes
// it, through a module file and through an object stream (the sanitizer tree
// shows a use after free or a double delete).
TEST_F(DamagedModelFiles, ABareParameterSharedByAPresetListIsFreedOnce) {
  PutWords("IF/M.KML", kSharedBareParameter);
  {
    CPerformance performance;
    CModule* module = performance.LoadModuleFile("/IF/M.KML");
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->ParameterCount(), 1);
    ASSERT_EQ(module->PresetLists.GetCount(), 1);
    auto* list = static_cast<CPresetList*>(module->PresetListAt(0));
    EXPECT_EQ(list->ParameterAt(0), module->ParameterAt(0));
  }
  MemoryWordStream stream;
  CPersistent* object = ReadFrom(Words(kSharedBareParameter.begin() + 2, kSharedBareParameter.end()), stream);
  ASSERT_NE(object, nullptr);
  auto* module = static_cast<CModule*>(object);
  EXPECT_EQ(module->ParameterAt(0)->GetObjectType(), 29u);
  object->Delete();
}

// F6: the words a controller word announces are kept and written back, so a
// save reads back as it was read; a word announcing more than the stream
// holds keeps what there is.
TEST_F(DamagedModelFiles, WordsBehindAnAnnouncingControllerWordSurviveASave) {
  MemoryWordStream stream;
  CPersistent* object = ReadFrom(kAnnouncingController, stream);
  ASSERT_NE(object, nullptr);
  auto* parameter = static_cast<CParameter*>(object);
  EXPECT_EQ(parameter->MIDIController2, 7u);
  EXPECT_EQ(Saved(object), kAnnouncingController);
  object->Delete();

  Words truncated(kAnnouncingController.begin(), kAnnouncingController.begin() + 16);
  truncated[14] = 0xFFFFFFFF;  // announces 0x7FFFFFFF words; one is left
  MemoryWordStream short_stream;
  object = ReadFrom(truncated, short_stream);
  ASSERT_NE(object, nullptr);
  const Words saved = Saved(object);
  ASSERT_GE(saved.size(), 16u);
  EXPECT_EQ(saved[14], 0x80000001u);
  EXPECT_EQ(saved[15], 0xaaaaaaaau);
  object->Delete();
}

// F7: the embedded module stays embedded when the performance is saved.
TEST_F(DamagedModelFiles, AnEmbeddedModuleIsEmbeddedAgainOnSave) {
  MemoryWordStream stream;
  CPersistent* object = ReadFrom(kEmbeddedWithoutBit28, stream);
  ASSERT_NE(object, nullptr);
  auto* performance = static_cast<CPerformance*>(object);
  const int32_t modules = performance->ModuleCount();
  ASSERT_GT(modules, 0);
  MemoryWordStream again;
  const Words saved = Saved(object);
  object = ReadFrom(saved, again);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(static_cast<CPerformance*>(object)->ModuleCount(), modules);
  EXPECT_EQ(Saved(object), saved);
  object->Delete();
  performance->Delete();
}
