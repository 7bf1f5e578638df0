#pragma once
// Test fixture for the data model's script classes: the classes registered
// with the host once, a temporary mirror, and calls by method name through
// the wrapper the host makes for a core object, as a script makes them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/ValueText.h"
#include "plugin/core/script/ClassList.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/pepkivo/model/PepKivoBase.h"
#include "plugin/pepkivo/model/PepKivoDevice.h"
#include "plugin/pepkivo/model/PepKivoDisplayValues.h"
#include "plugin/pepkivo/model/PepKivoModule.h"
#include "plugin/pepkivo/model/PepKivoModuleInfo.h"
#include "plugin/pepkivo/model/PepKivoParameter.h"
#include "plugin/pepkivo/model/PepKivoPerformance.h"

// Sets up the classes and registers them with the host, once.
void RegisterModelScriptClasses();

// The names of a registered class's own method rows, in table order; each row
// as the frame makes it (flags 1, no index), the second table empty.
inline std::vector<std::string> ScriptRowNames(const char* className) {
  std::vector<std::string> names;
  PepDispatch* wrapper = PepMakeWrapper(className, nullptr);
  if (!wrapper) return names;
  for (const PepFuncInfo* row = wrapper->GetMethodTable(); row && row->name; ++row) {
    names.push_back(row->name);
    EXPECT_EQ(row->flags, 1u);
    EXPECT_EQ(row->firstIndex, 0xFFFF);
  }
  EXPECT_EQ(wrapper->GetSecondTable()->name, nullptr);
  wrapper->DropHostRef();
  return names;
}

class ModelScriptFixture : public ModelFileFixture {
 protected:
  static void SetUpTestSuite() { RegisterModelScriptClasses(); }
  void TearDown() override {
    for (ROCParam* r : results_) deleteROCParam(r);
    results_.clear();
    ModelFileFixture::TearDown();
  }

  // Calls the method on the object's wrapper; the answer (kept until the
  // test ends) or the exception the method raised.
  ROCParam* Call(RIOObject* object, const char* method, std::initializer_list<ROCParam*> args = {}) {
    ROCParams list;
    for (ROCParam* a : args) list.AddTail(a);
    return CallWith(object, method, list);
  }
  ROCParam* CallWith(RIOObject* object, const char* method, ROCParams& list) {
    ROCParam* wrapped = newROCParam(object);
    PepDispatch* wrapper = wrapped->Dispatch();
    ROCParam* result = nullptr;
    if (wrapper) wrapper->CallFunctionIndirect(method, &list, &result);
    deleteROCParam(wrapped);
    if (!result) result = newROCParam();
    results_.push_back(result);
    return result;
  }
  std::string Text(RIOObject* object, const char* method, std::initializer_list<ROCParam*> args = {}) {
    return ValueText(Call(object, method, args));
  }
  static ROCParam* Obj(RIOObject* object) { return newROCParam(object); }
  static ROCParam* Nothing() { return new ROCParam(static_cast<RIOObject*>(nullptr), nullptr); }

  std::vector<ROCParam*> results_;
};
