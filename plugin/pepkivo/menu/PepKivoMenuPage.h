#pragma once
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/pepkivo/menu/PepKivoMenuCommandTarget.h"

// A page of a module's menus as scripts see it: its lines, the lines its two
// rows show, the cursor row and its page id.
class PepKivoMenuPage
    : public ScriptClass<PepKivoMenuPage, PepKivoMenuCommandTarget, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuPage* Page() const { return CoreObject<CMenuPage>(); }

  int AddLine(ROCParams* args, ROCParam** result);
  int InsertLine(ROCParams* args, ROCParam** result);
  int RemoveLine(ROCParams* args, ROCParam** result);
  int LineCount(ROCParams* args, ROCParam** result);
  int LineByIndex(ROCParams* args, ROCParam** result);
  int LineIndex(ROCParams* args, ROCParam** result);
  int DisplayLine(ROCParams* args, ROCParam** result);
  int FocusLine(ROCParams* args, ROCParam** result);
  int PageID(ROCParams* args, ROCParam** result);

 private:
  // A new line inserted at index (clamped to the list), attached to the page.
  int NewLine(ROCParam** result, int32_t index);
};
