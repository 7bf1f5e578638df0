#pragma once
#include "plugin/menu/items/CMenuExternalParameterItem.h"
#include "plugin/menu/items/CMenuParameterItem.h"
#include "plugin/menu/items/CMenuPerformanceParameterItem.h"
#include "plugin/pepkivo/menu/PepKivoMenuItem.h"

// A parameter item: the parameter it shows and its index in the module.
class PepKivoMenuParameterItem
    : public ScriptClass<PepKivoMenuParameterItem, PepKivoMenuItem, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuParameterItem* ParameterItem() const { return CoreObject<CMenuParameterItem>(); }

  int Parameter(ROCParams* args, ROCParam** result);
  int ParameterIndex(ROCParams* args, ROCParam** result);
};

// A performance parameter item: its root key, the page a picker starts on.
class PepKivoMenuPerformanceParameterItem
    : public ScriptClass<PepKivoMenuPerformanceParameterItem, PepKivoMenuParameterItem, WrapperKind::Temporary,
                         InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuPerformanceParameterItem* PerformanceItem() const { return CoreObject<CMenuPerformanceParameterItem>(); }

  int RootContextID(ROCParams* args, ROCParam** result);
  int RootPageID(ROCParams* args, ROCParam** result);
};

// An external parameter item: the key of the parameter it shows.
class PepKivoMenuExternalParameterItem
    : public ScriptClass<PepKivoMenuExternalParameterItem, PepKivoMenuItem, WrapperKind::Temporary,
                         InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuExternalParameterItem* ExternalItem() const { return CoreObject<CMenuExternalParameterItem>(); }

  int UUID(ROCParams* args, ROCParam** result);
  int ContextID(ROCParams* args, ROCParam** result);
};
