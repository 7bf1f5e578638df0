/*
 * Ties each object type id of the model to the static function that creates such an object, so
 * that CreateObjectByType can build it from the id alone. CModule, CDisplayValue,
 * CUnresolvedParameter, CBasicPreset and CExternalPreset have no header of their own name in the
 * list below; their declarations come in through the other headers.
 */
#pragma once
// The object type table's entries of the model's classes, for the list that
// the plug-in's set-up hands to ObjectTypeTable::Fill:
//   ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, ...});
#include "plugin/core/ObjectTypeTable.h"
#include "plugin/model/CDevice.h"
#include "plugin/model/CDisplayDirMapping.h"
#include "plugin/model/CDisplayPresetListMapping.h"
#include "plugin/model/CDisplayString.h"
#include "plugin/model/CModuleInfo.h"
#include "plugin/model/CParameter.h"
#include "plugin/model/CPerformance.h"
#include "plugin/model/CExternalPresetList.h"
#include "plugin/model/CPreset.h"
#include "plugin/model/CPresetBank.h"
#include "plugin/model/CPresetFile.h"
#include "plugin/model/CPresetList.h"
#include "plugin/model/CCallbackParameter.h"
#include "plugin/model/CParameterDevice.h"
#include "plugin/model/CParameterEditMode.h"
#include "plugin/model/CParameterEffectPart.h"
#include "plugin/model/CParameterFreeze.h"
#include "plugin/model/CParameterInsertSelect.h"
#include "plugin/model/CParameterMasterPart.h"
#include "plugin/model/CParameterMultiMode.h"
#include "plugin/model/CParameterPartCount.h"
#include "plugin/model/CParameterPartMode.h"

// The macro expands to braced pairs separated by commas, without outer braces and without a comma
// at the end, so the caller supplies the braces and may add entries after it. A new class needs
// its header above and its pair here, with a comma and a backslash on the line that was last
// before.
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
