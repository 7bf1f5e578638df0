#pragma once
#include "plugin/menu/items/CMenuItem.h"
#include "plugin/pepkivo/menu/PepKivoMenuCommandTarget.h"

// A menu item as scripts see it: its columns, layout flags, cursor and
// alignment, and the content rows' answers for an item without that content
// (the item classes with content answer them in their own tables first).
class PepKivoMenuItem
    : public ScriptClass<PepKivoMenuItem, PepKivoMenuCommandTarget, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuItem* Item() const { return CoreObject<CMenuItem>(); }

  int StartPos(ROCParams* args, ROCParam** result);
  int EndPos(ROCParams* args, ROCParam** result);
  int DisplayMode(ROCParams* args, ROCParam** result);
  int Selectable(ROCParams* args, ROCParam** result);
  int SubMenu(ROCParams* args, ROCParam** result);
  int SubMenuClk(ROCParams* args, ROCParam** result);
  int CursorPos(ROCParams* args, ROCParam** result);
  int Alignment(ROCParams* args, ROCParam** result);
  int Type(ROCParams* args, ROCParam** result);
  int Text(ROCParams* args, ROCParam** result);
  int Character(ROCParams* args, ROCParam** result);
  int ContextID(ROCParams* args, ROCParam** result);
  int UUID(ROCParams* args, ROCParam** result);
  int Parameter(ROCParams* args, ROCParam** result);
  int ParameterIndex(ROCParams* args, ROCParam** result);
  int PresetListIndex(ROCParams* args, ROCParam** result);
  int RootContextID(ROCParams* args, ROCParam** result);
  int RootPageID(ROCParams* args, ROCParam** result);

 private:
  int LayoutFlag(ROCParams* args, ROCParam** result, const char* label, const char* name, uint32_t flag);
  // A getter-setter of the layout byte at shift (StartPos 0, EndPos 8).
  int LayoutByte(ROCParams* args, ROCParam** result, const char* label, const char* name, uint32_t shift);
};
