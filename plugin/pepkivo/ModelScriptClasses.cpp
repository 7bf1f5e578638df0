/*
 * Sets up the script classes for the model's modules, devices, performances, parameters and
 * display values in one fixed sequence. The function takes no arguments and returns nothing, so a
 * caller learns nothing here about how the single SetUp calls went.
 */
#include "plugin/pepkivo/ModelScriptClasses.h"

#include "plugin/pepkivo/PepKivoBase.h"
#include "plugin/pepkivo/PepKivoDevice.h"
#include "plugin/pepkivo/PepKivoDisplayValues.h"
#include "plugin/pepkivo/PepKivoModule.h"
#include "plugin/pepkivo/PepKivoModuleInfo.h"
#include "plugin/pepkivo/PepKivoParameter.h"
#include "plugin/pepkivo/PepKivoPerformance.h"

void SetUpModelScriptClasses() {
  PepKivoBase::SetUp();
  PepKivoModule::SetUp();
  PepKivoDevice::SetUp();
  PepKivoModuleInfo::SetUp();
  PepKivoPerformance::SetUp();
  PepUnresolvedKivoParameter::SetUp();
  PepKivoParameter::SetUp();
  PepKivoParameterDevice::SetUp();
  PepKivoParameterFreeze::SetUp();
  PepParameterInsertSelect::SetUp();
  PepKivoDisplayBase::SetUp();
  PepKivoDisplayValue::SetUp();
  PepKivoDisplayString::SetUp();
  PepKivoDisplayDirMapping::SetUp();
  PepKivoDisplayPresetListMapping::SetUp();
}
