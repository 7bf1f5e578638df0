/*
 * Lets scripts build a menu page from lines and choose what its two rows show. AddLine and
 * InsertLine both go through NewLine, which makes, inserts and attaches a line; RemoveLine takes
 * one out and deletes it. The setting methods read the present value before they change it, so a
 * script gets the old one back. With no page behind the wrapper the methods answer null, 0 or -1
 * and change nothing.
 */
#include "plugin/pepkivo/menu/PepKivoMenuPage.h"

#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/pepkivo/menu/MenuScriptArgs.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoMenuPage::" #method

void PepKivoMenuPage::SetUp() {
  static const ScriptMethod<PepKivoMenuPage> methods[] = {
      {"AddLine", &PepKivoMenuPage::AddLine},
      {"InsertLine", &PepKivoMenuPage::InsertLine},
      {"RemoveLine", &PepKivoMenuPage::RemoveLine},
      {"LineCount", &PepKivoMenuPage::LineCount},
      {"LineByIndex", &PepKivoMenuPage::LineByIndex},
      {"LineIndex", &PepKivoMenuPage::LineIndex},
      {"DisplayLine", &PepKivoMenuPage::DisplayLine},
      {"FocusLine", &PepKivoMenuPage::FocusLine},
      {"PageID", &PepKivoMenuPage::PageID},
  };
  SetUpScriptClass<PepKivoMenuPage>("PepKivoMenuPage", "PepKivoMenuCommandTarget", methods);
}

int PepKivoMenuPage::NewLine(ROCParam** result, int32_t index) {
  CMenuPage* page = Page();
  auto* line = page != nullptr ? static_cast<CMenuLine*>(CMenuLine::Create()) : nullptr;
  if (line == nullptr) return AnswerObject(result, nullptr);
  // Inserting comes before attaching, so a line the list refuses can be deleted without having
  // been tied to the page.
  if (page->Lines.InsertAt(index, line) < 0) {
    line->Delete();
    return AnswerObject(result, nullptr);
  }
  // The line takes the page's module and has the page as its parent.
  line->Attach(page->OwnerModule, page);
  return AnswerObject(result, line);
}

int PepKivoMenuPage::AddLine(ROCParams*, ROCParam** result) {
  CMenuPage* page = Page();
  // An index equal to the line count appends. Without a page the 0 is not used, as NewLine answers
  // null first.
  return NewLine(result, page != nullptr ? page->LineCount() : 0);
}

int PepKivoMenuPage::InsertLine(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(InsertLine), "Index", ROC_INT, 1, &index))
    return error;
  return NewLine(result, index->Int());  // the list clamps the index
}

int PepKivoMenuPage::RemoveLine(ROCParams* args, ROCParam** result) {
  RIOObject* object = nullptr;
  if (int error = MenuScriptArgs::ObjectToRemove(args, result, LABEL(RemoveLine), "pLine", nullptr, &object))
    return error;
  CMenuPage* page = Page();
  auto* line = dynamic_cast<CMenuLine*>(object);
  // Only a line of this page goes.
  if (page != nullptr && line != nullptr && page->LineIndex(line) >= 0) {
    // The line leaves the list before it is deleted, so the page does not keep a pointer to freed
    // memory.
    page->Lines.Remove(line);
    line->Delete();
  }
  return AnswerNothing(result);
}

int PepKivoMenuPage::LineCount(ROCParams*, ROCParam** result) {
  CMenuPage* page = Page();
  return AnswerLong(result, page != nullptr ? page->LineCount() : 0);
}

int PepKivoMenuPage::LineByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(LineByIndex), "Index", ROC_INT, 1, &index))
    return error;
  CMenuPage* page = Page();
  return AnswerObject(result, page != nullptr ? page->LineAt(index->Int()) : nullptr);
}

int PepKivoMenuPage::LineIndex(ROCParams* args, ROCParam** result) {
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(LineIndex), "Line", ROC_OBJECT, 1, &arg))
    return error;
  CMenuPage* page = Page();
  auto* line = dynamic_cast<CMenuLine*>(arg->Object());
  // An object that is no line, a null object and a line of another page all answer -1.
  return AnswerLong(result, page != nullptr && line != nullptr ? page->LineIndex(line) : -1);
}

int PepKivoMenuPage::DisplayLine(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(DisplayLine),
                                    {{"Index", ROC_INT}, {"NewLineIndex", ROC_INT, true}}))
    return error;
  CMenuPage* page = Page();
  const int32_t row = args->Arg(1)->Int();
  CMenuLine* shown = page != nullptr ? page->GetRowLine(row) : nullptr;
  // A row or line index that does not fit changes nothing.
  if (page != nullptr && args->Has(2)) page->SetRowLine(row, args->Arg(2)->Int(), true);
  return AnswerObject(result, shown);
}

int PepKivoMenuPage::FocusLine(ROCParams* args, ROCParam** result) {
  // The answer is the cursor row from before the call. It is 0 both for the first row and when
  // there is no page.
  CMenuPage* page = Page();
  // Any non-zero row is row 1; the line's focused item stays.
  return ModelRows::IntField(args, result, LABEL(FocusLine), "NewLineIndex", page != nullptr ? page->CursorRow() : 0,
                             [page](int32_t row) {
                               if (page != nullptr) page->SetCursor(row != 0 ? 1 : 0, -1, true);
                             });
}

int PepKivoMenuPage::PageID(ROCParams* args, ROCParam** result) {
  CMenuPage* page = Page();
  return ModelRows::IntField(args, result, LABEL(PageID), "NewPageID", page != nullptr ? page->PageId() : 0,
                             [page](int32_t id) {
                               // Just the lower half of the word is the page id; the upper half is
                               // kept. 0xABCD0001 given 0x12345 becomes 0xABCD2345.
                               if (page != nullptr)
                                 page->PageIdWord = (page->PageIdWord & 0xFFFF0000u) | (static_cast<uint32_t>(id) & 0xFFFF);
                             });
}
