/*
 * Checks which calls a script object records and how values of each type print. The first test
 * compares the object's own record with what the observer saw; the second runs a table of values
 * through ValueText.
 */
#include "platform/base/objects/ScriptObject.h"

#include <gtest/gtest.h>

#include "platform/base/objects/ValueText.h"

TEST(PepScriptObject, RecordsCallsOfItsMethodsAndSkipsOthers) {
  auto* object = new PepScriptObject({"OnKivoProgressStart"});
  std::vector<std::string> seen;
  // The observer is shared and refers to a local vector, so it has to be removed before this test
  // returns.
  PepScriptObject::SetCallObserver([&](const std::string& call) { seen.push_back(call); });
  ROCParams args;
  args.AddTail(newROCParam("copy"));
  args.AddTail(newROCParam(3));
  EXPECT_EQ(PepCallVirtualMethodVoidIfExists(object, "OnKivoProgressStart", &args), 0);
  // An unlisted name and a null object answer 0 just as a recorded call does; only the record
  // below tells them apart.
  EXPECT_EQ(PepCallVirtualMethodVoidIfExists(object, "OnKivoProgressSet", &args), 0);
  EXPECT_EQ(PepCallVirtualMethodVoidIfExists(nullptr, "OnKivoProgressSet", &args), 0);
  EXPECT_EQ(object->Calls(), std::vector<std::string>{"OnKivoProgressStart(\"copy\", 3)"});
  EXPECT_EQ(seen, object->Calls());
  EXPECT_EQ(Dispatcher(object->Target()), object);
  PepScriptObject::SetCallObserver(nullptr);
  object->Release();
}

TEST(ValueText, PrintsEachTypeAsScriptsShowIt) {
  ROCParam* array = newROCParam(ROC_ARRAY);
  array->AppendElement(newROCParam(1));
  array->AppendElement(newROCParam("a\"b\n"));
  ROCParam* error = newROCParam();
  error->SetException("PepArgValueException", {"PepKivoInterface::KivoByIndex", "Index", "1"});
  PepScriptObject* script = new PepScriptObject;
  // The test keeps a host reference of its own until after the loop, which deletes the value made
  // from this script object.
  script->AddHostRef();
  ROCParam* object = new ROCParam(script->Target(), script);
  ROCAlgo module;
  ROCParam bare(&module, nullptr);
  struct Case {
    const ROCParam* value;
    const char* text;
  } cases[] = {
      {newROCParam(-12), "-12"},       {newROCParam(0.25f), "0.25"},
      {newROCParam(1e20), "1e+20"},    {newROCParam(false), "false"},
      {array, "[1, \"a\\\"b\\n\"]"},   {newROCParam(), "null"},
      {newROCParam(ROC_OBJECT), "null"}, {object, "<object>"},
      {&bare, "<ROCAlgo>"},
      {error, "error: PepArgValueException PepKivoInterface::KivoByIndex Index 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueText(c.value), c.text);
    // The bare value lives on the stack, so it alone must not be deleted.
    if (c.value != &bare) deleteROCParam(const_cast<ROCParam*>(c.value));
  }
  script->DropHostRef();
}
