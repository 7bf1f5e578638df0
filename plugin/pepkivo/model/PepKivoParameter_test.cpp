// The parameter script classes: values by kind, the order of what a new
// value sets off, and the fields, flags and names.
#include <gtest/gtest.h>

#include "plugin/model/displays/CDisplayValue.h"
#include "plugin/model/presets/PackedText.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

namespace {

// The recording classes below write here in call order, which lets a test compare the whole
// sequence instead of single counts.
std::vector<std::string> g_log;

class RecordingParameter : public CParameter {
 public:
  int Send() override {
    g_log.push_back("Send");
    return 1;
  }
  void OnChanged() override { g_log.push_back("OnChanged"); }
};

// Stands in for a real display, so that the log shows when SetValue updates it relative to Send
// and OnChanged.
class RecordingDisplayValue : public CDisplayValue {
 public:
  bool UpdateRangedValueFromParameter(int32_t) override {
    g_log.push_back("UpdateRangedValueFromParameter");
    return true;
  }
};

class ParameterRows : public ModelScriptFixture {
 protected:
  void SetUp() override {
    ModelScriptFixture::SetUp();
    // The log is global and outlives each fixture, so entries of an earlier test would break the
    // checks that expect it to be empty.
    g_log.clear();
    parameter_.SetDisplayObject(new RecordingDisplayValue());
  }
  RecordingParameter parameter_;
};

TEST_F(ParameterRows, GetAndSetByValueKind) {
  // integer
  parameter_.Value.SetInteger(7);
  // GetValue answers through its argument. The extra reference keeps that argument readable after
  // the call has finished with its list, and deleteROCParam gives it up again.
  ROCParam* out = newROCParam(0);
  out->AddRef();
  Call(&parameter_, "GetValue", {out});
  EXPECT_EQ(out->Int(), 7);
  deleteROCParam(out);
  // A float argument is refused for an integer value, not converted. The error ends with the
  // expected type's number and the argument's position, so a missing argument gives the same text.
  EXPECT_EQ(Text(&parameter_, "GetValue", {newROCParam(1.5f)}),
            "error: PepArgTypeException PepUnresolvedKivoParameter::GetValue Value 1 1");
  EXPECT_EQ(Text(&parameter_, "GetValue"), "error: PepArgTypeException PepUnresolvedKivoParameter::GetValue Value 1 1");
  g_log.clear();
  EXPECT_EQ(Text(&parameter_, "SetValue", {newROCParam(5)}), "true");
  EXPECT_EQ(parameter_.Value.GetInteger(), 5);
  // The display is brought up to date first, then the value is sent, and the change notice comes
  // last.
  EXPECT_EQ(g_log, (std::vector<std::string>{"UpdateRangedValueFromParameter", "Send", "OnChanged"}));

  // float
  parameter_.Value.SetFloat(0.25f);
  // The argument's type has to follow the kind the parameter holds at the moment, which is why a
  // float was stored first.
  Call(&parameter_, "SetValue", {newROCParam(2.5f)});
  EXPECT_EQ(parameter_.Value.GetFloat(), 2.5f);

  // string
  parameter_.Value.SetCString("old");
  ROCParam* text = newROCParam("");
  text->AddRef();
  Call(&parameter_, "GetValue", {text});
  EXPECT_STREQ(text->String(), "old");
  deleteROCParam(text);
  Call(&parameter_, "SetValue", {newROCParam("new text")});
  EXPECT_STREQ(parameter_.Value.GetCString(), "new text");

  // object key with its ContextID
  UuidRef key;
  // The first key word prints as the first text group. The other words are expected to stay zero.
  key.uuid[0] = 0xA139A11D;
  key.contextId = 9;
  parameter_.Value.SetObjectKey(key);
  ROCParam* uuid = newROCParam("");
  ROCParam* context = newROCParam(0);
  uuid->AddRef();
  context->AddRef();
  Call(&parameter_, "GetValue", {uuid, context});
  EXPECT_STREQ(uuid->String(), "{A139A11D-0000-0000-0000-000000000000}");
  EXPECT_EQ(context->Int(), 9);
  deleteROCParam(uuid);
  deleteROCParam(context);
  // An object key takes two arguments, the UUID text and the ContextID.
  Call(&parameter_, "SetValue", {newROCParam("{A139A11D-C316-4181-ABCC-04BA89B92875}"), newROCParam(12)});
  ASSERT_TRUE(parameter_.Value.GetObjectKey(key));
  // The second and third text groups share one word, the second in the low half: C316 and 4181
  // give 0x4181C316. The last word takes the bytes 89 B9 28 75 lowest first, which gives
  // 0x7528B989.
  EXPECT_EQ(key.uuid[1], 0x4181C316u);
  EXPECT_EQ(key.uuid[3], 0x7528B989u);
  EXPECT_EQ(key.contextId, 12u);

  // integer array: the argument is sized in bytes, then filled
  uint32_t* words = parameter_.Value.SetPayload(Variant::kTypeInteger, 12);
  // The 12 bytes asked for above hold three 32-bit words.
  words[0] = 1, words[1] = 2, words[2] = 3;
  ROCParam* values = newROCParam(ROC_ARRAY);
  values->AddRef();
  Call(&parameter_, "GetValue", {values});
  EXPECT_EQ(ValueText(values), "[1, 2, 3]");
  deleteROCParam(values);
  ROCParam* two = newROCParam(ROC_ARRAY);
  two->AppendElement(newROCParam(8));
  two->AppendElement(newROCParam(9));
  Call(&parameter_, "SetValue", {two});
  // The header joins the type with the payload size in bytes. Two integers make 8, so the former
  // 12 must be gone.
  EXPECT_EQ(parameter_.Value.GetHeader(), Variant::kHeaderInteger | 8u);
  EXPECT_EQ(parameter_.Value.GetPayload()[1], 9u);

  // variant array: nothing moves either way
  parameter_.Value.SetArray(1);
  ROCParam* kept = newROCParam(ROC_ARRAY);
  kept->AppendElement(newROCParam(4));
  kept->AddRef();
  EXPECT_EQ(Text(&parameter_, "GetValue", {kept}), "true");
  // The call answers true, yet the argument keeps its own element.
  EXPECT_EQ(ValueText(kept), "[4]");
  deleteROCParam(kept);

  // unset and raw block: false, nothing sent, nothing notified
  for (int raw = 0; raw < 2; ++raw) {
    parameter_.Value.Clear();
    // The first round leaves the value unset. The second gives it 8 bytes without an element type.
    if (raw) parameter_.Value.SetPayload(Variant::kTypeEmpty, 8);
    g_log.clear();
    EXPECT_EQ(Text(&parameter_, "GetValue"), "false");
    EXPECT_EQ(Text(&parameter_, "SetValue", {newROCParam(1)}), "false");
    EXPECT_EQ(g_log, std::vector<std::string>{});
  }
}

TEST_F(ParameterRows, AnUnresolvedParameterIsNotifiedButNeverSent) {
  struct Unresolved : CUnresolvedParameter {
    void OnChanged() override { g_log.push_back("OnChanged"); }
  } unresolved;
  // SetValue goes by the kind already held, so an unset value would answer false here and notify
  // nobody.
  unresolved.Value.SetInteger(1);
  EXPECT_EQ(Text(&unresolved, "Resolved"), "false");
  EXPECT_EQ(Text(&unresolved, "SetValue", {newROCParam(3)}), "true");
  // There is no Send entry, although the call succeeded.
  EXPECT_EQ(g_log, std::vector<std::string>{"OnChanged"});
  EXPECT_EQ(Text(&parameter_, "Resolved"), "true");
}

TEST_F(ParameterRows, SettersKeepOnlyTheirOwnBits) {
  parameter_.Flags = 0;
  // The setter answers the old state, here 0. The argument 2 counts as on and must set just the
  // one flag, without its bits reaching Flags.
  EXPECT_EQ(Text(&parameter_, "InvertInput", {newROCParam(2)}), "0");
  EXPECT_EQ(parameter_.Flags, CParameter::kInvertInput);
  EXPECT_EQ(Text(&parameter_, "InvertInput", {newROCParam(0)}), "1");
  EXPECT_EQ(parameter_.Flags, 0u);
  // The unit takes 8 bits starting at bit 8, so 300 wraps to 300 - 256 = 44.
  Call(&parameter_, "Unit", {newROCParam(300)});
  EXPECT_EQ(parameter_.Unit(), 44u);
  EXPECT_EQ(parameter_.Flags, 44u << 8);
  // The curve sits in the low byte, and the higher bits of the argument are dropped: 0x25 leaves
  // 5. The unit stored before is masked out of the check.
  Call(&parameter_, "RangedCurve", {newROCParam(0x25)});
  EXPECT_EQ(parameter_.Flags & 0xFF, 5u);
  EXPECT_EQ(Text(&parameter_, "Name"), "\"\"");
  // Names are cut to their room without an error: 16 of these 20 letters stay, and 8 characters of
  // the short name below.
  Call(&parameter_, "Name", {newROCParam("ABCDEFGHIJKLMNOPQRST")});
  EXPECT_EQ(Text(&parameter_, "Name"), "\"ABCDEFGHIJKLMNOP\"");
  Call(&parameter_, "ShortName", {newROCParam("Cutoff frequency")});
  EXPECT_EQ(PackedText(parameter_.ShortName, 8), "Cutoff f");
  // The answer is the former maximum, which starts at the largest 32-bit signed integer. The next
  // read shows the new one.
  EXPECT_EQ(Text(&parameter_, "RangeMax", {newROCParam(99)}), "2147483647");
  EXPECT_EQ(Text(&parameter_, "RangeMax"), "99");
  EXPECT_EQ(Text(&parameter_, "Intensity", {newROCParam(3)}),
            "error: PepArgTypeException PepKivoParameter::Intensity NewIntensity 2 1");
  EXPECT_EQ(g_log, std::vector<std::string>{});  // no setter sends or updates the display

  // Display setters: each keeps its field.
  CDisplayBase* display = parameter_.DisplayObject;
  display->Format = 0;
  // The display packs its settings into Format in the same way: 259 leaves 3 in the low byte, and
  // the index 18 below leaves 2 from bit 16 on.
  Call(display, "Unit", {newROCParam(259)});
  EXPECT_EQ(display->Format, 3u);
  Call(display, "FltPntIndex", {newROCParam(18)});
  EXPECT_EQ(display->FltPntIndex(), 2u);
  Call(display, "IsHex", {newROCParam(5)});
  EXPECT_EQ(display->Format, 3u | 2u << 16 | 1u << 28);
  EXPECT_EQ(Text(display, "IsHex"), "1");
  // An even argument is non-zero too: it sets the flag, 0 clears it.
  const struct {
    const char* row;
    uint32_t flag;
  } flags[] = {{"InvertInput", 1u << 25}, {"InvertOutput", 1u << 26}, {"Sync", 1u << 27}, {"IsHex", 1u << 28}};
  for (const auto& f : flags) {
    // Starting from unit 3 shows that setting and clearing a flag both leave the unit alone.
    display->Format = 3;
    Call(display, f.row, {newROCParam(2)});
    EXPECT_EQ(display->Format, 3u | f.flag) << f.row;
    EXPECT_EQ(Text(display, f.row, {newROCParam(0)}), "1") << f.row;
    EXPECT_EQ(display->Format, 3u) << f.row;
  }
}

TEST_F(ParameterRows, MadeDisplaysReplaceTheOldOneAndStartAtZero) {
  parameter_.Value.SetInteger(50);
  parameter_.RangeMax = 100;
  RIOObject* first = Call(&parameter_, "CreateDisplayValue")->Object();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(parameter_.DisplayObject, first);
  EXPECT_EQ(parameter_.DisplayObject->RangedValue, 0);  // not computed until the next change
  EXPECT_EQ(parameter_.DisplayObject->Parameter(), &parameter_);
  RIOObject* string = Call(&parameter_, "CreateDisplayString")->Object();
  EXPECT_EQ(parameter_.DisplayObject, string);
  // The first 21 characters are just the bracket and the class name, so whatever follows them does
  // not matter.
  EXPECT_EQ(Text(&parameter_, "DisplayObject").substr(0, 21), "<PepKivoDisplayString");
  Call(&parameter_, "DeleteDisplayObject");
  EXPECT_EQ(parameter_.DisplayObject, nullptr);
  EXPECT_EQ(Text(&parameter_, "DisplayObject"), "null");
}

TEST_F(ParameterRows, AStringDisplayNamesTheValuesFromEachThreshold) {
  // A fresh parameter is used here, since its display is the one made by the script call and not
  // the recording one.
  CParameter p;
  p.Value.SetInteger(0);
  RIOObject* display = Call(&p, "CreateDisplayString")->Object();
  ROCParam* texts = newROCParam(ROC_ARRAY);
  for (const char* t : {"Saw", "Square", "Noise"}) texts->AppendElement(newROCParam(t));
  ROCParam* values = newROCParam(ROC_ARRAY);
  for (int v : {0, 10, 20}) values->AppendElement(newROCParam(v));
  // Setting a list answers the previous one, which is empty at first.
  EXPECT_EQ(Text(display, "Strings", {texts}), "[]");
  EXPECT_EQ(Text(display, "Values", {values}), "[]");
  EXPECT_EQ(Text(display, "Strings"), "[\"Saw\", \"Square\", \"Noise\"]");
  EXPECT_EQ(Text(display, "Values"), "[0, 10, 20]");
  // A text holds from its own threshold up to the one before the next: with 0, 10 and 20, the
  // value 9 is still Saw, while 10 and 19 are Square.
  for (const auto& c : std::vector<std::pair<int, const char*>>{{9, "Saw"}, {10, "Square"}, {19, "Square"}, {20, "Noise"}}) {
    p.Value.SetInteger(c.first);
    // The value was stored directly and not through SetValue, so the display has to be told to
    // recompute before it prints.
    Call(display, "UpdateRangedValueFromParameter");
    std::string shown;
    static_cast<CDisplayBase*>(display)->PrintText(shown);
    EXPECT_EQ(shown, c.second) << c.first;
  }
}

}  // namespace
