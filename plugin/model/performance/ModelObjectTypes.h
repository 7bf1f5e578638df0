/*
 * Supplies, as one macro, the pairs of type id and Create function from which objects of the
 * model's classes are built by number. A caller expands it inside the braces of
 * ObjectTypeTable::Fill, and CreateObjectByType can then turn an id into a new object. The names
 * in the macro are looked up only where it is expanded, so the includes here are what makes the
 * classes and ids visible to that caller. Fill has to run before the first object is created by
 * id, which is why the test does it in an environment's SetUp.
 */
#pragma once
// The object type table's entries of the model's classes, for the list that
// the plug-in's set-up hands to ObjectTypeTable::Fill:
//   ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, ...});
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/model/performance/CDevice.h"
#include "plugin/model/displays/CDisplayDirMapping.h"
#include "plugin/model/displays/CDisplayPresetListMapping.h"
#include "plugin/model/displays/CDisplayString.h"
#include "plugin/model/performance/CModuleInfo.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/parameters/CCallbackParameter.h"
#include "plugin/model/parameters/CParameterDevice.h"
#include "plugin/model/parameters/CParameterEditMode.h"
#include "plugin/model/parameters/CParameterEffectPart.h"
#include "plugin/model/parameters/CParameterFreeze.h"
#include "plugin/model/parameters/CParameterInsertSelect.h"
#include "plugin/model/parameters/CParameterMasterPart.h"
#include "plugin/model/parameters/CParameterMultiMode.h"
#include "plugin/model/parameters/CParameterPartCount.h"
#include "plugin/model/parameters/CParameterPartMode.h"

// An entry must pair an id with the class whose GetObjectType returns that same id; the test
// creates an object for each number and compares the two. The last entry has neither comma nor
// backslash, so a caller can close the list right after it or write a comma and add entries. A new
// entry before it needs both. A // comment inside the macro would swallow the entries after it,
// because continued lines are joined before comments are removed.
#define KIVO_MODEL_OBJECT_TYPES                                                 \
  {kObjectTypePerformance, &CPerformance::Create},                              \
      {kObjectTypeDisplayString, &CDisplayString::Create},                      \
      {kObjectTypeDisplayValue, &CDisplayValue::Create},                        \
      {kObjectTypeModule, &CModule::Create},                                    \
      {kObjectTypeParameter, &CParameter::Create},                              \
      {kObjectTypeUnresolvedParameter, &CUnresolvedParameter::Create},          \
      {kObjectTypeDevice, &CDevice::Create},                                    \
      {kObjectTypeModuleInfo, &CModuleInfo::Create},                            \
      {kObjectTypeDisplayPresetListMapping, &CDisplayPresetListMapping::Create}, \
      {kObjectTypeDisplayDirMapping, &CDisplayDirMapping::Create},              \
      {kObjectTypePresetList, &CPresetList::Create},                            \
      {kObjectTypeExternalPresetList, &CExternalPresetList::Create},            \
      {kObjectTypePresetBank, &CPresetBank::Create},                            \
      {kObjectTypeBasicPreset, &CBasicPreset::Create},                          \
      {kObjectTypeExternalPreset, &CExternalPreset::Create},                    \
      {kObjectTypePreset, &CPreset::Create},                                    \
      {kObjectTypePresetFile, &CPresetFile::Create},                            \
      {kObjectTypeParameterFreeze, &CParameterFreeze::Create},                  \
      {kObjectTypeParameterPartCount, &CParameterPartCount::Create},            \
      {kObjectTypeParameterDevice, &CParameterDevice::Create},                  \
      {kObjectTypeParameterPartMode, &CParameterPartMode::Create},              \
      {kObjectTypeParameterInsertSelect, &CParameterInsertSelect::Create},      \
      {kObjectTypeParameterMasterPart, &CParameterMasterPart::Create},          \
      {kObjectTypeParameterEffectPart, &CParameterEffectPart::Create},          \
      {kObjectTypeCallbackParameter, &CCallbackParameter::Create},              \
      {kObjectTypeParameterMultiMode, &CParameterMultiMode::Create},            \
      {kObjectTypeParameterEditMode, &CParameterEditMode::Create}
