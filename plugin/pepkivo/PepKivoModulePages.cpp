// The menu page rows of PepKivoModule.
#include "platform/base/PepExceptions.h"
#include "plugin/pepkivo/PepKivoModule.h"

#define MENU_ROW(method)                                                                                     \
  int PepKivoModule::method(ROCParams*, ROCParam** result) {                                               \
    return PepException(result, "PepKivoModule::" #method " needs the menu pages, which are not built yet"); \
  }

MENU_ROW(PageCount)
MENU_ROW(PageByIndex)
MENU_ROW(PageByID)
MENU_ROW(PageIndex)
MENU_ROW(LoadPage)
MENU_ROW(LoadPages)
MENU_ROW(SavePages)
MENU_ROW(AddPage)
MENU_ROW(RemovePage)
