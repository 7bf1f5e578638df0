#pragma once
#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/pepkivo/menu/PepKivoMenuCommandTarget.h"

// A line of a page as scripts see it: its items, made by type, moved and
// removed, its focused item and its scroll offset.
class PepKivoMenuLine
    : public ScriptClass<PepKivoMenuLine, PepKivoMenuCommandTarget, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuLine* Line() const { return CoreObject<CMenuLine>(); }

  int AddItem(ROCParams* args, ROCParam** result);
  int RemoveItem(ROCParams* args, ROCParam** result);
  int ItemCount(ROCParams* args, ROCParam** result);
  int ItemByIndex(ROCParams* args, ROCParam** result);
  int ItemIndex(ROCParams* args, ROCParam** result);
  int FocusItem(ROCParams* args, ROCParam** result);
  int ScrollOffset(ROCParams* args, ROCParam** result);
};
