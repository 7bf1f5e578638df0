/*
 * Runs the set-up of each menu script class in one fixed sequence, so that a caller needs a single
 * call before it registers the classes with the host.
 */
#include "plugin/pepkivo/menu/MenuScriptClasses.h"

#include "plugin/pepkivo/menu/PepKivoDisplay.h"
#include "plugin/pepkivo/menu/PepKivoMenuCommand.h"
#include "plugin/pepkivo/menu/PepKivoMenuCommandTarget.h"
#include "plugin/pepkivo/menu/PepKivoMenuControlHandler.h"
#include "plugin/pepkivo/menu/PepKivoMenuItem.h"
#include "plugin/pepkivo/menu/PepKivoMenuLine.h"
#include "plugin/pepkivo/menu/PepKivoMenuModuleItem.h"
#include "plugin/pepkivo/menu/PepKivoMenuPage.h"
#include "plugin/pepkivo/menu/PepKivoMenuParameterItems.h"
#include "plugin/pepkivo/menu/PepKivoMenuPresetItems.h"
#include "plugin/pepkivo/menu/PepKivoMenuTextItem.h"

// Each class stands below the menu class it names as its base: PepKivoMenuCommandTarget precedes
// PepKivoMenuItem, which precedes PepKivoMenuParameterItem and then
// PepKivoMenuPerformanceParameterItem. Keep that order when adding a class.
void SetUpMenuScriptClasses() {
  PepKivoMenuCommand::SetUp();
  PepKivoMenuCommandTarget::SetUp();
  PepKivoMenuControlHandler::SetUp();
  PepKivoDisplay::SetUp();
  PepKivoMenuItem::SetUp();
  PepKivoMenuTextItem::SetUp();
  PepKivoMenuModuleItem::SetUp();
  PepKivoMenuParameterItem::SetUp();
  PepKivoMenuPerformanceParameterItem::SetUp();
  PepKivoMenuExternalParameterItem::SetUp();
  PepKivoMenuPresetBankItem::SetUp();
  PepKivoMenuPresetItem::SetUp();
  PepKivoMenuLine::SetUp();
  PepKivoMenuPage::SetUp();
}
