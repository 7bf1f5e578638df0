/*
 * Shows a module found anew from ModuleKey whenever it is needed, so commands change the key and
 * hold no module pointer. Stepping stores the full key of the module it finds, while setting an
 * index or taking over stores a context id alone. DisplayMode carries two choices: its last two
 * digits select the filter for stepping, and values from 100 up select the other form of the name.
 * Mode 102, for instance, draws ShownModuleName and steps with filter 2.
 */
#include "plugin/menu/items/CMenuModuleItem.h"

#include <new>

#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/items/CMenuTextItem.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/model/performance/CPerformance.h"

namespace {

bool Within(int32_t c, int32_t low, int32_t high) { return c >= low && c <= high; }

constexpr int32_t kNamesFrom = 100;

}  // namespace

CPersistent* CMenuModuleItem::Create() { return new (std::nothrow) CMenuModuleItem(); }

int CMenuModuleItem::Read(WordStream& stream) {
  CMenuItem::Read(stream);
  uint32_t mode = 0;
  stream.ReadWord(&mode);
  DisplayMode = static_cast<int32_t>(mode);
  ModuleKey.Read(stream);
  return 1;
}

void CMenuModuleItem::Write(WordStream& stream) {
  CMenuItem::Write(stream);
  const uint32_t mode = static_cast<uint32_t>(DisplayMode);
  stream.WriteWord(&mode);
  ModuleKey.Write(stream);
}

CModule* CMenuModuleItem::GetModule() { return ModuleOfKey(ModuleKey); }

void CMenuModuleItem::Render(char* buffer, int width) {
  CModule* module = GetModule();
  if (module == nullptr) return;
  RenderText(DisplayMode >= kNamesFrom ? ShownModuleName(*module) : module->Info.Name, buffer, width);
}

bool CMenuModuleItem::MatchesModuleFilter(int32_t c) const {
  // Modes without a case, such as 0, 100 or a negative one, let every module pass. Mode 105 leaves
  // 5 and accepts context ids 100 to 102.
  switch (DisplayMode % 100) {
    case 1: return Within(c, 1, 50) || c == 110 || c == 111;
    case 2: return c == 1 || c == 2;
    case 3: return c == 110 || c == 111;
    case 4: return Within(c, 91, 98);
    case 5: return Within(c, 100, 102);
    case 6: return Within(c, 91, 94);
    case 7: return Within(c, 95, 98);
    case 8: return Within(c, 1, 50) || c == 91 || c == 95 || Within(c, 100, 111);
    default: return true;
  }
}

void CMenuModuleItem::SetKeyContextID(int32_t contextID) {
  // The old UUID has to go first: ModuleOfKey looks at the context id only where the UUID is zero.
  // A contextID of 0 leaves an empty key, which means the owner module.
  ModuleKey = UuidRef{};
  ModuleKey.contextId = static_cast<uint32_t>(contextID);
}

// Uses just the sign of direction: the key moves to the next module that passes the filter,
// however large the number is. The search does not wrap, and without a match the key stays. With 5
// modules and the shown one at 2, a direction of 3 tries 3 and then 4.
void CMenuModuleItem::StepModule(int32_t direction) {
  CPerformance* performance = OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
  if (direction == 0 || performance == nullptr) return;
  const int32_t count = performance->ModuleCount();
  const int32_t at = performance->Modules.Find(GetModule());
  int32_t index;
  if (direction > 0)
    index = at + 1;  // from the first module when the shown one is not in the list
  else if (at < 0)
    return;
  else
    index = at - 1;
  for (; index >= 0 && index < count; index += direction > 0 ? 1 : -1) {
    CModule* module = performance->ModuleAt(index);
    if (!MatchesModuleFilter(module->ContextID())) continue;
    ModuleKey = module->Info.Key;
    return;
  }
}

// Sources 1, 2 and 5 have meanings of their own, so lines with these indexes cannot be named;
// another number is a line index and needs the item index as second argument.
CModule* CMenuModuleItem::SourceModule(CMenuCommand* command) {
  CMenuPage* page = Page();
  const int32_t source = command->IntArgument(0);
  switch (source) {
    case 1: {
      CMenuItem* focused = page != nullptr ? page->GetFocusedItem() : nullptr;
      return focused != nullptr ? focused->GetModule() : nullptr;
    }
    case 2: {
      CMenuPage* back = page != nullptr ? page->FindPageByKey(page->ReturnKey1) : nullptr;
      if (back == nullptr) return nullptr;
      CMenuItem* focused = back->GetFocusedItem();
      // A return page without a focused item still answers with its own module.
      return focused != nullptr ? focused->GetModule() : back->OwnerModule;
    }
    case 5: {
      CMenuDisplay* display = GetDisplay();
      return display != nullptr ? display->ControllerModule() : nullptr;
    }
    default: {
      if (page == nullptr || !command->HasIntArgument(1)) return nullptr;
      CMenuLine* line = page->LineAt(source);
      CMenuItem* item = line != nullptr ? line->ItemAt(command->IntArgument(1)) : nullptr;
      return item != nullptr ? item->GetModule() : nullptr;
    }
  }
}

int CMenuModuleItem::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = true;
  switch (command->Code()) {
    case MenuCode::kSelectController:
      if (CMenuDisplay* display = GetDisplay())
        display->SelectControllerModule(static_cast<int32_t>(ModuleKey.contextId));
      break;
    case MenuCode::kSetIndex:
      SetKeyContextID(command->IntArgument(0));
      break;
    case MenuCode::kStepIndex:
      StepModule(command->IntArgument(0));
      break;
    case MenuCode::kTakeOver: {
      CModule* module = SourceModule(command);
      // When the source gives no module the key becomes empty, and the item shows its owner module
      // again.
      SetKeyContextID(module != nullptr ? module->ContextID() : 0);
      break;
    }
    default:
      handled = false;
  }
  if (handled && !command->IsNotHandled()) return 1;
  return CMenuItem::Execute(command, event);
}
