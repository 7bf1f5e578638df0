#pragma once
// The object type table's entries of the menu classes, for the list that the
// plug-in's set-up hands to ObjectTypeTable::Fill:
//   ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, KIVO_MENU_OBJECT_TYPES});
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/menu/CMenuCommand.h"
#include "plugin/menu/CMenuCommandTarget.h"
#include "plugin/menu/CMenuControlHandler.h"
#include "plugin/menu/CMenuDisplay.h"
#include "plugin/menu/CMenuEvent.h"
#include "plugin/menu/CMenuItem.h"
#include "plugin/menu/CMenuLine.h"
#include "plugin/menu/CMenuModuleItem.h"
#include "plugin/menu/CMenuObject.h"
#include "plugin/menu/CMenuPage.h"
#include "plugin/menu/CMenuPageCollection.h"
#include "plugin/menu/CMenuTextItem.h"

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
      {kObjectTypeMenuPageCollection, &CMenuPageCollection::Create}
