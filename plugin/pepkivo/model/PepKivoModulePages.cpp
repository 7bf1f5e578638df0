// The menu page rows of PepKivoModule.
#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/core/script/ScriptArgs.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/pages/CMenuPageCollection.h"
#include "plugin/model/displays/ModulePages.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"
#include "plugin/pepkivo/model/PepKivoModule.h"

namespace {

// The module's page collection, made (and owned by the module) when missing.
ModulePages* PagesOf(CModule& module) {
  // Runs on reads as well as writes, so even asking for the page count gives a module its
  // collection. The owner is set only on a collection made here. Creation can fail, so callers
  // test the result for null.
  if (module.Pages == nullptr) {
    module.Pages = CreateObjectByType(kObjectTypeMenuPageCollection);
    if (module.Pages != nullptr) module.Pages->SetOwner(&module);
  }
  return module.PageCollection();
}

// Reads argument 1 without looking at its type, so the caller must have passed ScriptArgs::Check
// for a string first.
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
    // The answer is the same with no module, with no collection and after a load, so a script
    // can't tell from it whether pages were loaded.
    if (ModulePages* pages = PagesOf(*module)) pages->LoadFile(PathArgument(args), module);
  }
  return ScriptArgs::AnswerNothing(result);
}

int PepKivoModule::SavePages(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, "PepKivoModule::SavePages", {{"Path", ROC_STRING}})) return error;
  CModule* module = Module();
  // PagesOf makes a missing collection, so a module that never had pages still reaches SaveFile
  // with a new one. False without a call to SaveFile means there was no module or no collection.
  ModulePages* pages = module != nullptr ? PagesOf(*module) : nullptr;
  return ScriptArgs::Answer(result, pages != nullptr && pages->SaveFile(PathArgument(args)));
}

namespace {

// The rows below need the page methods of the concrete class. The cast passes a null from PagesOf
// on as null.
CMenuPageCollection* CollectionOf(CModule& module) { return dynamic_cast<CMenuPageCollection*>(PagesOf(module)); }

CMenuPage* NewPage() { return dynamic_cast<CMenuPage*>(CreateObjectByType(kObjectTypeMenuPage)); }

}  // namespace

int PepKivoModule::PageCount(ROCParams* args, ROCParam** result) {
  ROCParam* given = nullptr;
  // The argument is optional: given stays null when the script only asks for the count.
  if (int error = ScriptArgs::OptionalArgument(args, result, "PepKivoModule::PageCount", "NewCount", ROC_INT, 1, &given))
    return error;
  CModule* module = Module();
  CMenuPageCollection* pages = module ? CollectionOf(*module) : nullptr;
  // Taken before any change, because the row answers the count from before the call. Growing 0
  // pages to 3 answers 0.
  const int32_t old = pages ? pages->PageCount() : 0;
  // A negative count changes nothing.
  if (pages && given && given->Int() >= 0) {
    const int32_t count = given->Int();
    // Pages go from the end, so those that stay keep their index. RemoveAt takes the page out of
    // the list first, and Delete then disposes of it; a script must not use a removed page
    // afterwards.
    while (pages->PageCount() > count)
      static_cast<CMenuPage*>(pages->Pages.RemoveAt(pages->PageCount() - 1))->Delete();
    while (pages->PageCount() < count) {
      CMenuPage* page = NewPage();
      // Without this exit a failed creation would leave the count unchanged and the loop would
      // never end. The pages added so far stay.
      if (!page) break;
      pages->AddPage(page);
    }
  }
  return AnswerLong(result, old);
}

int PepKivoModule::PageByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, "PepKivoModule::PageByIndex", "Index", ROC_INT, 1, &index))
    return error;
  CModule* module = Module();
  CMenuPageCollection* pages = module ? CollectionOf(*module) : nullptr;
  // The index goes to PageAt as given; this row does no range check of its own.
  return AnswerObject(result, pages ? pages->PageAt(index->Int()) : nullptr);
}

int PepKivoModule::PageByID(ROCParams* args, ROCParam** result) {
  ROCParam* id = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, "PepKivoModule::PageByID", "ID", ROC_INT, 1, &id))
    return error;
  // Goes through CMenuPageCollection::Of rather than PagesOf, and answers null when that finds no
  // collection.
  CMenuPageCollection* pages = CMenuPageCollection::Of(Module());
  return AnswerObject(result, pages ? pages->FindPage(id->Int()) : nullptr);
}

int PepKivoModule::PageIndex(ROCParams* args, ROCParam** result) {
  ROCParam* page = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, "PepKivoModule::PageIndex", "Page", ROC_OBJECT, 1, &page))
    return error;
  CModule* module = Module();
  // An object argument without an object answers -1, as does a wrapper without a module.
  return AnswerLong(result, module && page->Object() ? module->PageIndex(page->Object()) : -1);
}

int PepKivoModule::LoadPage(ROCParams* args, ROCParam** result) {
  ROCParam* path = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, "PepKivoModule::LoadPage", "Path", ROC_STRING, 1, &path))
    return error;
  CModule* module = Module();
  CMenuPageCollection* pages = module ? CollectionOf(*module) : nullptr;
  if (!pages) return AnswerObject(result, nullptr);
  // A file that yields no menu page ends here with null, before the collection is touched.
  auto* page = dynamic_cast<CMenuPage*>(
      LoadObjectFile(wxString::FromUTF8(path->String()), static_cast<uint32_t>(kObjectTypeMenuPage)));
  if (!page) return AnswerObject(result, nullptr);
  // The page gets its module before it joins the collection, in the same order as in AddPage.
  page->Attach(module, nullptr);
  pages->AddPage(page);
  return AnswerObject(result, page);
}

int PepKivoModule::AddPage(ROCParams*, ROCParam** result) {
  CModule* module = Module();
  CMenuPageCollection* pages = module ? CollectionOf(*module) : nullptr;
  CMenuPage* page = pages ? NewPage() : nullptr;
  if (!page) return AnswerObject(result, nullptr);
  page->Attach(module, nullptr);
  // The first id, counting up from the page count, that no page has.
  int32_t id = pages->PageCount();
  while (pages->FindPage(id) != nullptr && id < CMenuPageCollection::kLastPageId) ++id;
  // The id takes the low 16 bits of the word and the upper 16 are kept. With 3 pages and ids 2, 3
  // and 7, the search starts at 3, finds it taken and settles on 4. It runs before the page joins
  // the collection, so the new page's own id is not among those compared.
  page->PageIdWord = (page->PageIdWord & ~0xFFFFu) | static_cast<uint32_t>(id);
  pages->AddPage(page);
  return AnswerObject(result, page);
}

int PepKivoModule::RemovePage(ROCParams* args, ROCParam** result) {
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, "PepKivoModule::RemovePage", "MenuPage", ROC_OBJECT, 1, &arg))
    return error;
  PepDispatch* wrapper = nullptr;
  // Only the class check matters here; the wrapper it hands back is not used further.
  if (int error = ScriptArgs::CheckWrapperClass(arg, result, "PepKivoModule::RemovePage", "MenuPage", 1,
                                                "PepKivoMenuPage", &wrapper))
    return error;
  // The page leaves the collection; it is not deleted. It names no module
  // from then on, so nothing in it points at a module that may go first.
  auto* page = dynamic_cast<CMenuPage*>(arg->Object());
  CMenuPageCollection* pages = CMenuPageCollection::Of(Module());
  // The page is detached only if Remove found it in this collection, so a page of another module
  // keeps its module.
  if (pages != nullptr && page != nullptr && pages->Pages.Remove(page) != nullptr) page->Attach(nullptr, nullptr);
  return AnswerNothing(result);
}
