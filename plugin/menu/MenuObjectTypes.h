/*
 * Pairs the type codes of the menu classes with their Create functions in one macro, so that a
 * single call can fill the object type table with these entries and those of other groups. The
 * macro is expanded where it is used and takes the address of each Create there, which is why the
 * full class declarations are included here.
 */
#pragma once
// The object type table's entries of the menu classes, for the list that the
// plug-in's set-up hands to ObjectTypeTable::Fill:
//   ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, KIVO_MENU_OBJECT_TYPES});
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/CMenuCommandTarget.h"
#include "plugin/menu/commands/CMenuControlHandler.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/commands/CMenuEvent.h"
#include "plugin/menu/items/CMenuItem.h"
#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/menu/items/CMenuModuleItem.h"
#include "plugin/menu/CMenuObject.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/pages/CMenuPageCollection.h"
#include "plugin/menu/items/CMenuTextItem.h"
#include "plugin/menu/items/CMenuParameterItem.h"
#include "plugin/menu/items/CMenuPerformanceParameterItem.h"
#include "plugin/menu/items/CMenuExternalParameterItem.h"
#include "plugin/menu/items/CMenuPresetBankItem.h"
#include "plugin/menu/items/CMenuPresetItem.h"

// The list has no outer braces and no comma after its last entry, so it can stand between other
// entries of an initializer list. A new class needs both its include and an entry here.
// CMenuObject::Create and CMenuCommand::Create have the same signature, so the compiler would not
// notice if their codes were swapped.
#define KIVO_MENU_OBJECT_TYPES                                          \
  {kObjectTypeMenuObject, &CMenuObject::Create},                        \
      {kObjectTypeMenuEvent, &CMenuEvent::Create},                      \
      {kObjectTypeMenuCommand, &CMenuCommand::Create},                  \
      {kObjectTypeMenuCommandTarget, &CMenuCommandTarget::Create},      \
      {kObjectTypeMenuDisplay, &CMenuDisplay::Create},                  \
      {kObjectTypeMenuPage, &CMenuPage::Create},                        \
      {kObjectTypeMenuLine, &CMenuLine::Create},                        \
      {kObjectTypeMenuItem, &CMenuItem::Create},                        \
      {kObjectTypeMenuControlHandler, &CMenuControlHandler::Create},    \
      {kObjectTypeMenuTextItem, &CMenuTextItem::Create},                \
      {kObjectTypeMenuModuleItem, &CMenuModuleItem::Create},            \
      {kObjectTypeMenuPageCollection, &CMenuPageCollection::Create},                  \
      {kObjectTypeMenuParameterItem, &CMenuParameterItem::Create},                    \
      {kObjectTypeMenuPerformanceParameterItem, &CMenuPerformanceParameterItem::Create}, \
      {kObjectTypeMenuExternalParameterItem, &CMenuExternalParameterItem::Create},    \
      {kObjectTypeMenuPresetBankItem, &CMenuPresetBankItem::Create},                  \
      {kObjectTypeMenuPresetItem, &CMenuPresetItem::Create}
