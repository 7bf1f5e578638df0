/*
 * Maps script calls to the layout, display mode, cursor and alignment of a menu item. Two byte
 * fields and three flags share the packed Layout word, and LayoutByte and LayoutFlag change only
 * their own bits of it. The getter-setters work out the old value first and pass it to ModelRows
 * along with a setter. Without a core item they read as zero or false and set nothing. The content
 * methods at the end give fixed answers that mean the item has no such content.
 */
#include "plugin/pepkivo/menu/PepKivoMenuItem.h"

#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoMenuItem::" #method

void PepKivoMenuItem::SetUp() {
  static const ScriptMethod<PepKivoMenuItem> methods[] = {
      {"StartPos", &PepKivoMenuItem::StartPos},
      {"EndPos", &PepKivoMenuItem::EndPos},
      {"DisplayMode", &PepKivoMenuItem::DisplayMode},
      {"Selectable", &PepKivoMenuItem::Selectable},
      {"SubMenu", &PepKivoMenuItem::SubMenu},
      {"SubMenuClk", &PepKivoMenuItem::SubMenuClk},
      {"CursorPos", &PepKivoMenuItem::CursorPos},
      {"Alignment", &PepKivoMenuItem::Alignment},
      {"Type", &PepKivoMenuItem::Type},
      {"Text", &PepKivoMenuItem::Text},
      {"Character", &PepKivoMenuItem::Character},
      {"ContextID", &PepKivoMenuItem::ContextID},
      {"UUID", &PepKivoMenuItem::UUID},
      {"Parameter", &PepKivoMenuItem::Parameter},
      {"ParameterIndex", &PepKivoMenuItem::ParameterIndex},
      {"PresetListIndex", &PepKivoMenuItem::PresetListIndex},
      {"RootContextID", &PepKivoMenuItem::RootContextID},
      {"RootPageID", &PepKivoMenuItem::RootPageID},
  };
  SetUpScriptClass<PepKivoMenuItem>("PepKivoMenuItem", "PepKivoMenuCommandTarget", methods);
}

// With Layout 0x1405 and shift 8 the old value is 0x14, or 20. Setting 30 clears that byte and ORs
// in 0x1E00, which gives 0x1E05, and the low byte 5 stays.
int PepKivoMenuItem::LayoutByte(ROCParams* args, ROCParam** result, const char* label, const char* name,
                                uint32_t shift) {
  CMenuItem* item = Item();
  const int32_t old = item != nullptr ? static_cast<int32_t>((item->Layout >> shift) & 0xFF) : 0;
  // The value is cut to 8 bits before the shift, or it would spill into the neighbouring bits. 300
  // is therefore stored as 44 and -1 as 255.
  return ModelRows::IntField(args, result, label, name, old, [item, shift](int32_t value) {
    if (item != nullptr)
      item->Layout = (item->Layout & ~(0xFFu << shift)) | ((static_cast<uint32_t>(value) & 0xFF) << shift);
  });
}

int PepKivoMenuItem::StartPos(ROCParams* args, ROCParam** result) {
  return LayoutByte(args, result, LABEL(StartPos), "NewStartPos", 0);
}
int PepKivoMenuItem::EndPos(ROCParams* args, ROCParam** result) {
  return LayoutByte(args, result, LABEL(EndPos), "NewEndPos", 8);
}

// This is a field of its own, not part of Layout, and takes the whole integer without a range
// check.
int PepKivoMenuItem::DisplayMode(ROCParams* args, ROCParam** result) {
  CMenuItem* item = Item();
  return ModelRows::IntField(args, result, LABEL(DisplayMode), "NewDisplayMode",
                             item != nullptr ? item->DisplayMode : 0, [item](int32_t mode) {
                               if (item != nullptr) item->DisplayMode = mode;
                             });
}

int PepKivoMenuItem::LayoutFlag(ROCParams* args, ROCParam** result, const char* label, const char* name,
                                uint32_t flag) {
  CMenuItem* item = Item();
  return ModelRows::BoolField(args, result, label, name, item != nullptr && (item->Layout & flag) != 0,
                              [item, flag](bool on) {
                                // Works on Layout as it is when the setter runs, and leaves the
                                // other bits alone.
                                if (item != nullptr) item->Layout = on ? item->Layout | flag : item->Layout & ~flag;
                              });
}

int PepKivoMenuItem::Selectable(ROCParams* args, ROCParam** result) {
  return LayoutFlag(args, result, LABEL(Selectable), "NewSelectable", CMenuItem::kSelectable);
}
int PepKivoMenuItem::SubMenu(ROCParams* args, ROCParam** result) {
  return LayoutFlag(args, result, LABEL(SubMenu), "NewSubMenu", CMenuItem::kSubMenu);
}
int PepKivoMenuItem::SubMenuClk(ROCParams* args, ROCParam** result) {
  return LayoutFlag(args, result, LABEL(SubMenuClk), "NewSubMenuClk", CMenuItem::kSubMenuClk);
}

// Goes through the item's own accessors and applies no limit to the column here.
int PepKivoMenuItem::CursorPos(ROCParams* args, ROCParam** result) {
  CMenuItem* item = Item();
  return ModelRows::IntField(args, result, LABEL(CursorPos), "NewCursorPos", item != nullptr ? item->CursorPos() : 0,
                             [item](int32_t column) {
                               if (item != nullptr) item->SetCursorPos(column);
                             });
}

int PepKivoMenuItem::Alignment(ROCParams* args, ROCParam** result) {
  CMenuItem* item = Item();
  // Scripts count from 0 (left) where the layout stores 1 to 4.
  const uint32_t stored = item != nullptr ? item->GetAlignment() : 0;
  // A stored value outside 1 to 4, which includes the 0 used when there is no item, reads as 0
  // (left). Stored 4 reads as 3.
  const int32_t old = stored >= CMenuItem::kLeft && stored <= CMenuItem::kZeroFill ? static_cast<int32_t>(stored) - 1 : 0;
  return ModelRows::IntField(args, result, LABEL(Alignment), "NewAlignment", old, [item](int32_t alignment) {
    if (item == nullptr) return;
    // The reverse step: 1 to 3 are stored as 2 to 4, and everything else, 0 and negative numbers
    // included, becomes kLeft.
    item->SetAlignment(alignment >= 1 && alignment <= 3 ? static_cast<uint32_t>(alignment) + 1 : CMenuItem::kLeft);
  });
}

// Read-only: arguments are ignored. This is the same type number that CopyFrom compares.
int PepKivoMenuItem::Type(ROCParams*, ROCParam** result) {
  CMenuItem* item = Item();
  return AnswerLong(result, item != nullptr ? static_cast<long>(item->GetObjectType()) : 0);
}

// The content rows of an item without that content.
int PepKivoMenuItem::Text(ROCParams*, ROCParam** result) { return Answer(result, newROCParam("")); }
int PepKivoMenuItem::Character(ROCParams*, ROCParam** result) { return AnswerLong(result, -1); }
// The answer here is 0, while RootContextID and the index methods answer -1, so the defaults are
// not interchangeable.
int PepKivoMenuItem::ContextID(ROCParams*, ROCParam** result) { return AnswerLong(result, 0); }
int PepKivoMenuItem::UUID(ROCParams*, ROCParam** result) { return Answer(result, newROCParam("")); }
int PepKivoMenuItem::Parameter(ROCParams*, ROCParam** result) { return AnswerObject(result, nullptr); }
int PepKivoMenuItem::ParameterIndex(ROCParams*, ROCParam** result) { return AnswerLong(result, -1); }
// Unlike its neighbours, this one checks its optional argument, so a NewIndex of the wrong type is
// still an error. A valid one is accepted but has no effect, and the answer stays -1.
int PepKivoMenuItem::PresetListIndex(ROCParams* args, ROCParam** result) {
  ROCParam* given = nullptr;
  if (int error =
          ScriptArgs::OptionalArgument(args, result, LABEL(PresetListIndex), "NewIndex", ROC_INT, 1, &given))
    return error;
  return AnswerLong(result, -1);
}
int PepKivoMenuItem::RootContextID(ROCParams*, ROCParam** result) { return AnswerLong(result, -1); }
int PepKivoMenuItem::RootPageID(ROCParams*, ROCParam** result) { return AnswerLong(result, -1); }
