// The menu page rows of PepKivoModule.
#include "platform/base/PepExceptions.h"
#include "plugin/core/ObjectTypeTable.h"
#include "plugin/core/ScriptArgs.h"
#include "plugin/model/ModulePages.h"
#include "plugin/pepkivo/PepKivoModule.h"

// #method turns the row's name into text that joins the literals around it, so MENU_ROW(PageCount)
// raises its exception under "PepKivoModule::PageCount".
#define MENU_ROW(method)                                                                                     \
  int PepKivoModule::method(ROCParams*, ROCParam** result) {                                               \
    return PepException(result, "PepKivoModule::" #method " needs the menu pages, which are not built yet"); \
  }

MENU_ROW(PageCount)
MENU_ROW(PageByIndex)
MENU_ROW(PageByID)
MENU_ROW(PageIndex)
MENU_ROW(LoadPage)
MENU_ROW(AddPage)
MENU_ROW(RemovePage)

namespace {

// The module's page collection, made (and owned by the module) when missing.
ModulePages* PagesOf(CModule& module) {
  if (module.Pages == nullptr) {
    module.Pages = CreateObjectByType(kObjectTypeMenuPageCollection);
    // Only a newly made collection gets its owner here; later calls find Pages set and skip the
    // block.
    if (module.Pages != nullptr) module.Pages->SetOwner(&module);
  }
  // Creation can leave Pages null, which is why both callers test the answer before using it.
  return module.PageCollection();
}

// Arg(1) is the first script argument and is used without a null test, so ScriptArgs::Check must
// have passed before this is called.
Variant PathArgument(ROCParams* args) {
  Variant path;
  path.SetCString(args->Arg(1)->String());
  return path;
}

}  // namespace

int PepKivoModule::LoadPages(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, "PepKivoModule::LoadPages", {{"Path", ROC_STRING}})) return error;
  CModule* module = Module();
  if (module != nullptr) {
    if (ModulePages* pages = PagesOf(*module)) pages->LoadFile(PathArgument(args), module);
  }
  // The answer is the same whether or not there was a module or a collection to load into.
  return ScriptArgs::AnswerNothing(result);
}

int PepKivoModule::SavePages(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, "PepKivoModule::SavePages", {{"Path", ROC_STRING}})) return error;
  CModule* module = Module();
  ModulePages* pages = module != nullptr ? PagesOf(*module) : nullptr;
  // Unlike LoadPages this answers a truth value: false without a module, without a collection, or
  // when SaveFile fails. A module that had no pages gets a collection from PagesOf first.
  return ScriptArgs::Answer(result, pages != nullptr && pages->SaveFile(PathArgument(args)));
}
