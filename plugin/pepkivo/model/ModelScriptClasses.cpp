/*
 * Sets up the script classes of the data model one after another. The calls run from base to
 * derived class: PepKivoBase comes first, modules precede devices and performances, and the
 * unresolved parameter precedes the parameter and its special kinds. A new class belongs below the
 * one it names as its base.
 */
#include "plugin/pepkivo/model/ModelScriptClasses.h"

#include "plugin/pepkivo/model/PepKivoBase.h"
#include "plugin/pepkivo/model/PepKivoDevice.h"
#include "plugin/pepkivo/model/PepKivoDisplayValues.h"
#include "plugin/pepkivo/model/PepKivoModule.h"
#include "plugin/pepkivo/model/PepKivoModuleInfo.h"
#include "plugin/pepkivo/model/PepKivoParameter.h"
#include "plugin/pepkivo/model/PepKivoPerformance.h"
#include "plugin/pepkivo/presets/PepKivoBasicPreset.h"
#include "plugin/pepkivo/presets/PepKivoPreset.h"
#include "plugin/pepkivo/presets/PepKivoPresetBank.h"
#include "plugin/pepkivo/presets/PepKivoPresetFile.h"
#include "plugin/pepkivo/presets/PepKivoPresetList.h"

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
  // The display base and then the display value come ahead of the string, directory and preset
  // list kinds built on them.
  PepKivoDisplayBase::SetUp();
  PepKivoDisplayValue::SetUp();
  PepKivoDisplayString::SetUp();
  PepKivoDisplayDirMapping::SetUp();
  PepKivoDisplayPresetListMapping::SetUp();
  // Banks and presets.
  PepKivoPresetBank::SetUp();
  // Base of the two preset classes that follow.
  PepKivoBasicPreset::SetUp();
  PepKivoPreset::SetUp();
  PepKivoExternalPreset::SetUp();
  // Preset files, preset lists and their links.
  PepKivoPresetFile::SetUp();
  PepKivoPresetList::SetUp();
  PepKivoExternalPresetList::SetUp();
}
