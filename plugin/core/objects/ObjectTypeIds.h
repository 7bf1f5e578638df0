#pragma once
// The object type ids stored in every model file: a typed object is its id
// followed by its body. Each persistent class answers its own id from
// CPersistent::GetObjectType. Ids without a class (0, 31, 32, 37 to 39, 53)
// create nothing; ids of 54 and above do not exist.

#include <cstdint>

enum ObjectTypeId : uint32_t {
  kObjectTypeNone = 0,
  kObjectTypePersistent = 1,
  kObjectTypeMenuObject = 2,
  kObjectTypeMenuEvent = 3,
  kObjectTypeMenuCommand = 4,
  kObjectTypeMenuCommandTarget = 5,
  kObjectTypePerformance = 6,
  kObjectTypeMenuDisplay = 7,
  kObjectTypeMenuPage = 8,
  kObjectTypeMenuLine = 9,
  kObjectTypeMenuItem = 10,
  kObjectTypeMenuParameterItem = 11,
  kObjectTypeMenuPresetBankItem = 12,
  kObjectTypeMenuPresetItem = 13,
  kObjectTypeMenuControlHandler = 14,
  kObjectTypeDisplayString = 15,
  kObjectTypeDisplayValue = 16,
  kObjectTypeMenuTextItem = 17,
  kObjectTypeMenuModuleItem = 18,
  kObjectTypeMenuExternalParameterItem = 19,
  kObjectTypeModule = 20,
  kObjectTypeDspLinkList = 21,
  kObjectTypePresetList = 22,
  kObjectTypeExternalPresetList = 23,
  kObjectTypePresetBank = 24,
  kObjectTypeBasicPreset = 25,
  kObjectTypeExternalPreset = 26,
  kObjectTypePreset = 27,
  kObjectTypeParameter = 28,
  kObjectTypeUnresolvedParameter = 29,
  kObjectTypeDevice = 30,
  kObjectTypeValueHolder = 33,
  kObjectTypeModuleInfo = 34,
  kObjectTypeMenuPageCollection = 35,
  kObjectTypeDisplayPresetListMapping = 36,
  kObjectTypeMenuPerformanceParameterItem = 40,
  kObjectTypeParameterFreeze = 41,
  kObjectTypeDisplayDirMapping = 42,
  kObjectTypeParameterPartCount = 43,
  kObjectTypeParameterDevice = 44,
  kObjectTypeParameterPartMode = 45,
  kObjectTypeParameterInsertSelect = 46,
  kObjectTypeParameterMasterPart = 47,
  kObjectTypeParameterEffectPart = 48,
  kObjectTypeCallbackParameter = 49,
  kObjectTypePresetFile = 50,
  kObjectTypeParameterMultiMode = 51,
  kObjectTypeParameterEditMode = 52,
};

// Number of entries of the object type table: ids 0 to 53.
constexpr uint32_t kObjectTypeCount = 54;
