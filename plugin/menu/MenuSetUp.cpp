#include "plugin/menu/MenuSetUp.h"

#include "plugin/menu/items/CMenuItem.h"
#include "plugin/model/parameters/CParameterDevice.h"
#include "plugin/model/performance/CModule.h"

namespace {
// The display hands its watching items to SetWatched as menu items.
uint32_t* LayoutWordOf(void* menuItem) { return menuItem != nullptr ? &static_cast<CMenuItem*>(menuItem)->Layout : nullptr; }
}  // namespace

void SetUpMenuModelAccess() {
  CParameterDevice::SetLayoutWordAccess(&LayoutWordOf);
  CModule::SetDeletedHook(&CMenuCommandTarget::LetGoOfDeletedModule);
}
