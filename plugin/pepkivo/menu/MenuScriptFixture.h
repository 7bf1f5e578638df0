#pragma once
// Test fixture for the menus' script classes: the model's and the menus'
// classes registered with the host, and a performance whose display shows
// the pages of a module.
#include "plugin/menu/MenuTestSupport.h"
#include "plugin/model/performance/ModelObjectTypes.h"
#include "plugin/pepkivo/menu/MenuScriptClasses.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

class MenuScriptFixture : public ModelScriptFixture {
 protected:
  static void SetUpTestSuite() {
    ModelScriptFixture::SetUpTestSuite();
    static bool ready = false;
    if (ready) return;
    ready = true;
    SetUpMenuScriptClasses();
    RegisterAllClasses("PepKivo");
  }
  void SetUp() override {
    ModelScriptFixture::SetUp();
    FillMenuObjectTypes();
    display = new CMenuDisplay();
    performance.SetDisplay(display);
    display->Attach(&performance, nullptr);
    module = new CModule();
    module->SetContextID(2);
    performance.AppendModule(module);
    module->AttachToPerformance(&performance);
    page = Made<CMenuPage>(Call(module, "AddPage"));
  }

  // The core object of an answer, of the class the test expects.
  template <class Core>
  static Core* Made(ROCParam* answer) {
    return dynamic_cast<Core*>(answer->Object());
  }
  static ROCParam* Int(long value) { return newROCParam(value); }
  static ROCParam* Str(const char* text) { return newROCParam(text); }
  static ROCParam* Bool(bool value) { return newROCParam(value); }

  CPerformance performance;
  CMenuDisplay* display = nullptr;
  CModule* module = nullptr;
  CMenuPage* page = nullptr;
};
