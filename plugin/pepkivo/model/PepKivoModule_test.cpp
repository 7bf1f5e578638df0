// PepKivoModule's rows over modules of a performance.
#include <gtest/gtest.h>

#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/pages/CMenuPageCollection.h"
#include "plugin/model/parameters/CCallbackParameter.h"
#include "plugin/model/displays/CDisplayValue.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/presets/PackedText.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

namespace {

// Adds each incoming event to the same calls list as text, so one comparison covers the word, the
// port and the order of the events.
class MidiInputEngine : public RecordingMidiEngine {
 public:
  void DispatchMidiEvent(uint32_t word, int port) override {
    calls.push_back("DispatchMidiEvent " + std::to_string(word) + " " + std::to_string(port));
  }
};

// Each test starts with a performance that holds one module of context id 5 and no parameters
// added by the fixture. Members are destroyed in reverse order, so performance_ goes before
// engine_.
class PepKivoModuleRows : public ModelScriptFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first; the module is then appended to the performance before it
    // is attached to it.
    ModelScriptFixture::SetUp();
    module_ = static_cast<CModule*>(CModule::Create());
    performance_.AppendModule(module_);
    module_->AttachToPerformance(&performance_);
    module_->SetContextID(5);
  }
  // Appends to the module, so the order of the calls gives the index: the first parameter added is
  // at 0.
  CParameter* AddPlain(const char* name) {
    auto* p = new CParameter();
    SetPackedText(p->Name, CParameter::kNameChars, name);
    module_->AddParameter(p);
    return p;
  }
  // Joins the names in index order. With one-letter names, each position in the text is a
  // parameter's index, which makes moves easy to read.
  std::string Names() const {
    std::string names;
    for (int32_t i = 0; i < module_->ParameterCount(); ++i)
      names += PackedText(static_cast<CParameter*>(module_->ParameterAt(i))->Name, 16);
    return names;
  }

  MidiInputEngine engine_;
  CPerformance performance_;
  CModule* module_ = nullptr;
};

TEST_F(PepKivoModuleRows, SendMIDIDataGoesInOnPortOneThenZeroOnlyWithAMidiModule) {
  Call(module_, "SendMIDIData", {newROCParam(0x123C40)});
  EXPECT_EQ(engine_.calls, std::vector<std::string>{});  // no module 124 in the performance
  auto* midi = static_cast<CModule*>(CModule::Create());
  midi->SetContextID(124);
  performance_.AppendModule(midi);
  // Drops whatever was recorded while the second module was added, so the next comparison sees one
  // SendMIDIData call alone.
  engine_.calls.clear();
  Call(module_, "SendMIDIData", {newROCParam(0x123C40)});
  // 0x123C40 is 1195072 in decimal. The same word arrives twice, first on port 1 and then on port
  // 0.
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"DispatchMidiEvent 1195072 1", "DispatchMidiEvent 1195072 0"}));
  EXPECT_EQ(Text(module_, "SendMIDIData", {newROCParam("x")}),
            "error: PepArgTypeException PepKivoModule::SendMIDIData val 1 1");
}

TEST_F(PepKivoModuleRows, ParameterIndexMovesOnlyParametersOfItsModule) {
  for (const char* n : {"0", "1", "2", "3", "4", "5", "6", "7"}) AddPlain(n);
  // The answer is the old index. The target counts positions before the move: parameter 2 goes in
  // front of the one then at 5, and since its own removal shifts that one down, it ends at 4.
  EXPECT_EQ(Text(module_, "ParameterIndex", {Obj(module_->ParameterAt(2)), newROCParam(5)}), "2");
  EXPECT_EQ(Names(), "01342567");  // now at 4
  // Moving down shifts nothing in front of the target, so here the parameter lands exactly at 5.
  EXPECT_EQ(Text(module_, "ParameterIndex", {Obj(module_->ParameterAt(7)), newROCParam(5)}), "7");
  EXPECT_EQ(Names(), "01342756");  // now at 5

  // Belongs to no module. Neither moving nor deleting it may touch the list, and both calls pass
  // without an exception.
  CParameter stranger;
  EXPECT_EQ(Text(module_, "ParameterIndex", {Obj(&stranger), newROCParam(0)}), "-1");
  EXPECT_EQ(Names(), "01342756");
  EXPECT_EQ(Text(module_, "ParameterIndex", {Nothing()}), "-1");
  Call(module_, "DeleteParameter", {Obj(&stranger)});
  Call(module_, "DeleteParameter", {Nothing()});
  EXPECT_EQ(module_->ParameterCount(), 8);
  Call(module_, "DeleteParameter", {Obj(module_->ParameterAt(0))});
  EXPECT_EQ(Names(), "1342756");
  // A missing object is accepted without effect, but an object of another class raises an
  // exception.
  EXPECT_EQ(Text(module_, "DeleteParameter", {Obj(module_)}),
            "error: PepArgDispatchException PepKivoModule::DeleteParameter RIOObject PepKivoParameter 1");
}

TEST_F(PepKivoModuleRows, AddParameterByValueKind) {
  // Pairs the type argument with the kind of value the new parameter must hold. Type 9 still makes
  // a parameter, with an empty value.
  const struct {
    int type;
    const char* kind;
  } cases[] = {{1, "string"}, {2, "integer"}, {3, "float"}, {4, "array"}, {5, "key"}, {9, "unset"}};
  for (const auto& c : cases) {
    auto* p = static_cast<CParameter*>(Call(module_, "AddParameter", {newROCParam(c.type)})->Object());
    ASSERT_NE(p, nullptr) << c.type;
    const Variant& v = p->Value;
    const std::string kind = v.IsString() ? "string" : v.IsInteger() ? "integer" : v.IsFloat() ? "float"
                           : v.IsVariantArray() ? "array" : v.IsObjectKey() ? "key" : v.IsEmpty() ? "unset" : "?";
    EXPECT_EQ(kind, c.kind) << c.type;
    EXPECT_EQ(p->Owner, module_);
  }
  // The loop added one parameter per case to an empty module, so index 4 is the one made with type
  // 5.
  auto* keyed = static_cast<CParameter*>(module_->ParameterAt(4));
  UuidRef key;
  ASSERT_TRUE(keyed->Value.GetObjectKey(key));
  EXPECT_EQ(key.contextId, 0u);
  EXPECT_NE(key.uuid[0] | key.uuid[1] | key.uuid[2] | key.uuid[3], 0u);
  EXPECT_FALSE(SameUuid(keyed->Key, key.uuid));  // a second fresh UUID

  auto* array = static_cast<CParameter*>(Call(module_, "AddParameter", {newROCParam(6), newROCParam(8)})->Object());
  ASSERT_NE(array, nullptr);
  // Eight elements of 4 bytes give the 32 in the header.
  EXPECT_EQ(array->Value.GetHeader(), Variant::kHeaderInteger | 32u);
  const int32_t count = module_->ParameterCount();
  EXPECT_EQ(Text(module_, "AddParameter", {newROCParam(6)}),
            "error: PepArgTypeException PepKivoModule::AddParameter BufferCount 1 2");
  // A refused size answers null rather than an exception, and the unchanged count below shows that
  // no parameter was left behind.
  EXPECT_EQ(Text(module_, "AddParameter", {newROCParam(6), newROCParam(-1)}), "null");
  EXPECT_EQ(Text(module_, "AddParameter", {newROCParam(6), newROCParam(0x40000)}), "null");  // 0x100000 bytes
  EXPECT_EQ(module_->ParameterCount(), count);
  // The largest count that passes: 0x3FFFF elements take 0xFFFFC bytes, just under the 0x100000
  // refused above.
  EXPECT_NE(Call(module_, "AddParameter", {newROCParam(6), newROCParam(0x3FFFF)})->Object(), nullptr);
}

TEST_F(PepKivoModuleRows, ConvertToCBParameterTakesOverTheFieldsAndTheDisplay) {
  AddPlain("first");
  // Second in the module, so the test can show that the conversion keeps index 1. The name has
  // sixteen letters, as many as are read back below, so a lost last letter would show.
  CParameter* old = AddPlain("ABCDEFGHIJKLMNOP");
  old->Value.SetInteger(42);
  old->Key.uuid[0] = 0x1234;
  old->Key.contextId = 5;
  old->Flags = 0x00200021;
  old->RangeMin = -3;
  old->RangeMax = 99;
  old->Intensity = 55.0f;
  old->MIDIController = 0x10700;
  old->MIDIController2 = 0x10800;
  SetPackedText(old->ShortName, 8, "Short");
  const DspLink link{1, 0x40};
  old->DspLinks.SetLinks(1, &link);
  auto* display = new CDisplayValue();
  // The link is set both ways, since the conversion has to move both: the parameter's display and
  // the display's parameter.
  old->SetDisplayObject(display);
  display->SetParameter(old);
  auto* list = static_cast<CPresetList*>(module_->AddPresetList());
  // The list entry starts as a bare key and becomes a pointer to the parameter. The conversion
  // must redirect that pointer, or the list would keep a deleted object.
  auto* key = new CUnresolvedParameter();
  key->Key = old->Key;
  list->AddParameter(key);  // resolves to old
  ASSERT_EQ(list->ParameterAt(0), old);

  Call(module_, "ConvertToCBParameter", {Obj(old)});  // the old parameter is deleted here
  // From here on old must not be read; the checks use literal values and the display, which lives
  // on under the new parameter.
  auto* now = module_->ParameterAt(1);
  ASSERT_EQ(now->GetObjectType(), CCallbackParameter::kObjectType);
  auto* cb = static_cast<CCallbackParameter*>(now);
  EXPECT_EQ(ValueKinds::ValueWord(cb->Value), 42u);
  EXPECT_EQ(cb->Owner, module_);
  EXPECT_EQ(cb->Key.uuid[0], 0x1234u);
  EXPECT_EQ(cb->Key.contextId, 5u);
  EXPECT_EQ(cb->Flags, 0x00200021u);
  EXPECT_EQ(cb->RangeMin, -3);
  EXPECT_EQ(cb->RangeMax, 99);
  EXPECT_EQ(cb->Intensity, 55.0f);
  EXPECT_EQ(cb->MIDIController, 0x10700u);
  // The second controller and the DSP links are not carried over, although both were set on the
  // old parameter.
  EXPECT_EQ(cb->MIDIController2, 0u);
  EXPECT_EQ(cb->DspLinks.GetCount(), 0u);
  EXPECT_EQ(PackedText(cb->Name, 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(PackedText(cb->ShortName, 8), "Short");
  EXPECT_EQ(cb->DisplayObject, display);
  EXPECT_EQ(display->Parameter(), cb);
  EXPECT_EQ(list->ParameterAt(0), cb);

  // A callback parameter and a parameter of another module stay as they are.
  Call(module_, "ConvertToCBParameter", {Obj(cb)});
  EXPECT_EQ(module_->ParameterAt(1), cb);
  CParameter stranger;
  Call(module_, "ConvertToCBParameter", {Obj(&stranger)});
  EXPECT_EQ(module_->ParameterCount(), 2);
}

TEST_F(PepKivoModuleRows, PagesAreCountedAddedAndRemoved) {
  EXPECT_EQ(module_->Pages, nullptr);
  EXPECT_EQ(Text(module_, "PageCount", {newROCParam(3)}), "0");  // the collection is made first
  CMenuPageCollection* pages = CMenuPageCollection::Of(module_);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->PageCount(), 3);
  // Id 3 equals the page count, so AddPage has to step over it. Id 7 shows that the new id fills a
  // gap instead of following the highest one.
  const uint32_t ids[3] = {2, 3, 7};
  for (int i = 0; i < 3; ++i) pages->PageAt(i)->PageIdWord = ids[i];
  auto* added = static_cast<CMenuPage*>(Call(module_, "AddPage")->Object());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->PageId(), 4);  // from the count up, the first id no page has
  EXPECT_EQ(Text(module_, "PageIndex", {Obj(added)}), "3");
  EXPECT_EQ(Call(module_, "PageByID", {newROCParam(7)})->Object(), pages->PageAt(2));
  EXPECT_EQ(Text(module_, "PageByID", {newROCParam(5)}), "null");
  EXPECT_EQ(Call(module_, "PageByIndex", {newROCParam(3)})->Object(), added);
  // The answer is still the present count, 4, though the argument is ignored.
  EXPECT_EQ(Text(module_, "PageCount", {newROCParam(-2)}), "4");
  EXPECT_EQ(pages->PageCount(), 4);  // a negative count changes nothing

  EXPECT_EQ(Text(module_, "RemovePage", {Nothing()}),
            "error: PepArgValueException PepKivoModule::RemovePage MenuPage 1");
  EXPECT_EQ(Text(module_, "RemovePage", {Obj(module_)}),
            "error: PepArgDispatchException PepKivoModule::RemovePage RIOObject PepKivoMenuPage 1");
  // A page's own script class comes with the menu item classes; until then
  // every page is refused as well.
  EXPECT_EQ(Text(module_, "RemovePage", {Obj(added)}),
            "error: PepArgDispatchException PepKivoModule::RemovePage RIOObject PepKivoMenuPage 1");
  EXPECT_EQ(pages->PageCount(), 4);
  // Shrinking to 0 deletes the pages, so added is a dangling pointer after this call.
  Call(module_, "PageCount", {newROCParam(0)});
  EXPECT_EQ(pages->PageCount(), 0);
}

TEST_F(PepKivoModuleRows, PresetListIndexWantsAPresetList) {
  CPersistent* list = module_->AddPresetList();
  EXPECT_EQ(Text(module_, "PresetListIndex", {Nothing()}), "-1");
  EXPECT_EQ(Text(module_, "PresetListIndex", {Obj(module_)}),
            "error: PepArgDispatchException PepKivoModule::PresetListIndex RIOObject PepKivoPresetList 1");
  EXPECT_EQ(Text(module_, "PresetListCount"), "1");
  EXPECT_EQ(Call(module_, "PresetListByIndex", {newROCParam(0)})->Object(), list);
  // With one list only index 0 exists; index 1 answers false and deletes nothing.
  EXPECT_EQ(Text(module_, "DeletePresetList", {newROCParam(1)}), "false");
  EXPECT_EQ(Text(module_, "DeletePresetList", {newROCParam(0)}), "true");
  EXPECT_EQ(module_->PresetListCount(), 0);
}

}  // namespace
