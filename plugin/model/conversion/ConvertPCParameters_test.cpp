// Host parameters converted into module parameters: fields, ranges, names,
// keys, values, display value objects and the failure box.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/pads/ParameterPad.h"
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RODModule.h"
#include "platform/hvwindows/hvMessageBox.h"
#include "plugin/core/values/VariantArray.h"
#include "plugin/model/displays/CDisplayValue.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/conversion/ConvertPCParameters.h"
#include "plugin/model/presets/PackedText.h"
#include "plugin/model/conversion/ROCParamToVariant.h"

namespace {

// A host object seen by scripts as a text controller, with its variables.
class TextController : public RIOObject {
 public:
  // Answers only for index -1, the one the converter asks with. Null for an unknown name lets the
  // converter keep its default.
  const ROCParam* GetVariable(const char* name, int index) const override {
    if (index != -1) return nullptr;
    for (const auto& v : variables)
      if (v.first == name) return &v.second;
    return nullptr;
  }
  std::vector<std::pair<std::string, ROCParam>> variables;
};

// The class name is the part that matters here, as the converter's search compares it. Both method
// tables consist of the single entry end_, and Release does nothing because the test keeps the
// wrapper on its stack.
class TextControllerWrapper : public PepDispatch {
 public:
  const PepFuncInfo* GetMethodTable() override { return &end_; }
  const PepFuncInfo* GetSecondTable() override { return &end_; }
  PepFuncHashTable* GetHashTable() override { return nullptr; }
  PepFuncHashTable* RebuildHashTable() override { return nullptr; }
  const char* ClassName() override { return "ScriptTextController"; }
  const char* BaseClassName() override { return nullptr; }
  void Release() override {}

 private:
  PepFuncInfo end_;
};

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink holds a pointer to this fixture and must be removed in TearDown.
    previous_ = SetMessageBoxSink([this](const char* title, const char* text) {
      boxes_.push_back(std::string(title) + ": " + text);
    });
  }
  void TearDown() override { SetMessageBoxSink(previous_); }

  // Adds a parameter with a pad that holds the given value. The key byte comes first in the uuid
  // and 0x77 last, so a test can check both ends of the converted key.
  ROCParameter* Host(RODModule& module, const char* name, const ROCParam& value, uint8_t key = 1) {
    const uint8_t uuid[16] = {key, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x77};
    ROCParameter* host = module.AddParameter(uuid, name);
    // The parameter gets a plain pointer to its pad, so the pads are held here until the test is
    // over. Each is allocated on its own and does not move when the vector grows.
    pads_.push_back(std::make_unique<ParameterPad>(value));
    host->pad = pads_.back().get();
    return host;
  }

  MessageBoxSink previous_;
  std::vector<std::string> boxes_;
  std::vector<std::unique_ptr<ParameterPad>> pads_;
  CModule module_;
};

TEST_F(Conversion, FillsRangesNamesKeyAndValue) {
  HostAlgorithm root, child;
  // A number other than 0, so that a key from the child differs from one on the root.
  child.GetModule()->SetContextID(9);
  ROCParameter* host = Host(*root.GetModule(), "Cutoff Frequency Hz", ROCParam(42));
  host->minimum = 0.5;
  host->maximum = 2.25;
  // The decimal places start at bit 10. Two places mean a factor of 100, hence the 50 and 225
  // expected below.
  host->format = 2u << 10;
  host->intensity = 33.5;
  // Has a bit above the curve field; only the 3 may arrive in the flags.
  host->taper = 0x23;
  host->invert = 1;
  host->label = "Cutoff label!";
  // Has the same limits as the first parameter but no format set, so the fractions are dropped
  // instead of scaled.
  ROCParameter* whole = Host(*child.GetModule(), "Res", ROCParam(1), 2);
  whole->minimum = 0.5;
  whole->maximum = 2.25;
  ROCParameter* huge = Host(*child.GetModule(), "Huge", ROCParam(1), 3);
  // Already beyond 32 bits before scaling; the 15 decimal places push it much further.
  huge->maximum = 3.0e9;
  huge->minimum = -3.0e9;
  huge->format = 15u << 10;

  ASSERT_TRUE(ConvertPCParameters(&module_, root.GetModule(), {host, whole, huge}, false));
  ASSERT_EQ(module_.ParameterCount(), 3);
  auto* p = static_cast<CParameter*>(module_.ParameterAt(0));
  EXPECT_EQ(p->Owner, &module_);
  EXPECT_EQ(p->RangeMin, 50);
  EXPECT_EQ(p->RangeMax, 225);
  EXPECT_EQ(p->Intensity, 33.5f);
  EXPECT_EQ(p->Flags, 3u | CParameter::kInvertInput | CParameter::kInvertOutput);
  // Texts are cut to the width of their field, 8 characters for the short name and 16 for the
  // name.
  EXPECT_EQ(PackedText(p->ShortName, 8), "Cutoff l");
  EXPECT_EQ(p->ShortName[1] >> 24, static_cast<uint32_t>('l'));  // filled to its width: no terminator
  EXPECT_EQ(PackedText(p->Name, 16), "Cutoff Frequency");
  // Uuid bytes are packed with the first in the lowest bits of a word, so the leading 1 is the
  // value of word 0 and the closing 0x77 is the top byte of word 3.
  EXPECT_EQ(p->Key.uuid[0], 1u);
  EXPECT_EQ(p->Key.uuid[3], 0x77000000u);
  EXPECT_EQ(p->Key.contextId, 0u);  // on the root module
  EXPECT_TRUE(p->Value.IsInteger());
  EXPECT_EQ(p->Value.GetInteger(), 42);
  EXPECT_EQ(p->DisplayObject, nullptr);

  auto* q = static_cast<CParameter*>(module_.ParameterAt(1));
  EXPECT_EQ(q->RangeMin, 0);  // truncated
  EXPECT_EQ(q->RangeMax, 2);
  EXPECT_EQ(PackedText(q->ShortName, 8), "Res");  // no label: the name
  EXPECT_EQ(q->Key.contextId, 9u);                // its own module's context id
  auto* r = static_cast<CParameter*>(module_.ParameterAt(2));
  EXPECT_EQ(r->RangeMax, INT32_MAX);  // saturated
  EXPECT_EQ(r->RangeMin, INT32_MIN);
  EXPECT_TRUE(boxes_.empty());

  // With a null root this module does not count as the root, so its own context id is asked for,
  // and that is 0 while none has been set.
  RODModule unnumbered;
  CModule other;
  ConvertPCParameters(&other, nullptr, {Host(unnumbered, "x", ROCParam(0))}, false);
  EXPECT_EQ(static_cast<CParameter*>(other.ParameterAt(0))->Key.contextId, 0u);  // carries none
}

TEST_F(Conversion, AParameterWithoutPadStopsWithTheBox) {
  RODModule host;
  ROCParameter* first = Host(host, "First", ROCParam(1));
  const uint8_t uuid[16] = {9};
  // The percent signs in the name must come out unchanged in the box, which shows that it is
  // inserted as text and not used as a format.
  ROCParameter* padless = host.AddParameter(uuid, "100%s %d Gain");
  // Convertible in itself, but it comes after the failure and must not be added.
  ROCParameter* after = Host(host, "After", ROCParam(1), 4);
  EXPECT_FALSE(ConvertPCParameters(&module_, &host, {first, padless, after}, true));
  EXPECT_EQ(module_.ParameterCount(), 1);  // the one before stays
  EXPECT_EQ(boxes_, std::vector<std::string>{"Conversion Error: Unresolved parameter 100%s %d Gain"});
  EXPECT_STREQ(ConversionMessage(0), "Creation of class %s for module %s failed");
  // The %s inside the first argument must not take up the second one.
  EXPECT_EQ(ConversionText({0, {"Synth%s", "Lead"}}), "Creation of class Synth%s for module Lead failed");
}

TEST_F(Conversion, DisplayValuesFromTheParameterOrItsTextController) {
  RODModule host;
  // Has no text controller, so its display takes range, curve and inversion from the parameter.
  ROCParameter* plain = Host(host, "Plain", ROCParam(20));
  plain->maximum = 100;
  plain->taper = 4;
  ROCParameter* controlled = Host(host, "Ctl", ROCParam(3), 2);
  TextController controller;
  // Covers each variable the converter asks for. Intensity starts as an empty entry because it is
  // set as a double just below.
  controller.variables = {{"Intensity", ROCParam()}, {"Min", ROCParam(-5)}, {"Max", ROCParam(5)},
                          {"Step", ROCParam(0)}, {"Invert", ROCParam(1)}};
  controller.variables[0].second.SetDouble(12.5);
  TextControllerWrapper wrapper;
  // Connects the wrapper to the controller, so that the search through the links can find its
  // class name.
  wrapper.SetObject(&controller);
  RIOObject unrelated;
  // Linked first, so the search has to go past an object that is no text controller.
  static_cast<ParameterPad*>(controlled->pad)->Link(&unrelated);
  static_cast<ParameterPad*>(controlled->pad)->Link(&controller);

  ASSERT_TRUE(ConvertPCParameters(&module_, &host, {plain, controlled}, true));
  auto* p = static_cast<CParameter*>(module_.ParameterAt(0));
  auto* d = dynamic_cast<CDisplayValue*>(p->DisplayObject);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Parameter(), p);
  EXPECT_EQ(d->RangeMin, 0);
  EXPECT_EQ(d->RangeMax, 100);
  EXPECT_EQ((d->Format & CDisplayBase::kCurveMask) >> CDisplayBase::kCurveShift, 4u);
  EXPECT_NE(d->Format & CDisplayBase::kInvertOutput, 0u);  // the opposite of the parameter's
  EXPECT_EQ(d->Format & CDisplayBase::kInvertInput, 0u);
  // The held value 20 is mirrored in the range 0 to 100, and 100 - 20 is 80.
  EXPECT_EQ(d->RangedValue, 80);  // computed at the end, through the inverted output

  auto* c = dynamic_cast<CDisplayValue*>(static_cast<CParameter*>(module_.ParameterAt(1))->DisplayObject);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Intensity, 12.5f);
  EXPECT_EQ(c->RangeMin, -5);
  EXPECT_EQ(c->RangeMax, 5);
  EXPECT_EQ(c->EncoderSteps, 1.0f);  // a step of 0 counts as 1
  EXPECT_EQ(c->Format & CDisplayBase::kInvertOutput, 0u);
  EXPECT_NE(c->Format & CDisplayBase::kInvertInput, 0u);
  // Separates the two while both still exist; the wrapper, declared later, is destroyed before the
  // controller.
  wrapper.SetObject(nullptr);
}

TEST(ROCParamToVariant, ByHostType) {
  // One variant serves all the steps, because some of them check that the earlier content
  // survives. Their order therefore matters.
  Variant v;
  ROCParam integers;
  integers.SetArray();
  for (int i : {1, 2, 3}) integers.AppendElement(newROCParam(i));
  ROCParamToVariant(integers, v);
  // The low part of the header is the payload size in bytes: three integers of 4 bytes make 12.
  EXPECT_EQ(v.GetHeader(), Variant::kHeaderInteger | 12u);
  EXPECT_EQ(v.GetPayload()[2], 3u);

  ROCParam mixed;
  mixed.SetArray();
  mixed.AppendElement(newROCParam(2.0f));
  mixed.AppendElement(newROCParam("not a number"));
  // In an array marked as float the true arrives as the integer word 1, not as the bit pattern of
  // 1.0f, which would be 0x3F800000.
  mixed.AppendElement(newROCParam(true));
  ROCParamToVariant(mixed, v);
  EXPECT_EQ(v.GetHeader(), Variant::kHeaderFloat | 12u);
  EXPECT_EQ(v.GetPayload()[0], 0x40000000u);
  EXPECT_EQ(v.GetPayload()[1], 0u);  // never the text's bytes or pointer
  EXPECT_EQ(v.GetPayload()[2], 1u);

  ROCParam texts;
  texts.SetArray();
  texts.AppendElement(newROCParam("a"));
  texts.AppendElement(newROCParam("bc"));
  ROCParamToVariant(texts, v);
  // Texts do not fit in single words, so each becomes a variant of its own inside an array.
  ASSERT_TRUE(v.IsVariantArray());
  EXPECT_STREQ(v.GetArray()->GetAt(1)->GetCString(), "bc");

  // An empty array has no element to take a type from, so the variant keeps the text array from
  // the step before.
  ROCParam none;
  none.SetArray();
  ROCParamToVariant(none, v);
  EXPECT_TRUE(v.IsVariantArray());  // unchanged
  // A null object changes nothing either.
  ROCParamToVariant(ROCParam(static_cast<RIOObject*>(nullptr), nullptr), v);
  EXPECT_TRUE(v.IsVariantArray());
  ROCParamToVariant(ROCParam(7), v);
  EXPECT_EQ(v.GetInteger(), 7);
  ROCParam f;
  f.SetFloat(0.5f);
  ROCParamToVariant(f, v);
  EXPECT_EQ(v.GetFloat(), 0.5f);
  ROCParamToVariant(ROCParam("a long string of text"), v);
  EXPECT_STREQ(v.GetCString(), "a long string of text");
}

}  // namespace
