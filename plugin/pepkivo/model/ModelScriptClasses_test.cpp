// The data model's script classes: their records and rows, as the host sees them.
#include <gtest/gtest.h>

#include "platform/base/objects/ClassRegistry.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/menu/MenuObjectTypes.h"
#include "plugin/model/performance/ModelObjectTypes.h"
#include "plugin/pepkivo/model/ModelScriptClasses.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

// ModelScriptFixture calls this before each of its suites and the test below calls it too, so
// whichever runs first has to do the work for the whole test program. The static flag lets that
// first call through and turns later ones back. The function stands outside the unnamed namespace
// because the fixture header declares it for other test sources.
void RegisterModelScriptClasses() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  // The order is class set-up, then the object type table, then registration with the host. A new
  // model class belongs in SetUpModelScriptClasses, not here.
  SetUpModelScriptClasses();
  // The menu's object types go into the same Fill call as the model's, although no menu script
  // class is set up here.
  ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, KIVO_MENU_OBJECT_TYPES});
  RegisterAllClasses("PepKivo");
}

namespace {

using Names = std::vector<std::string>;

// Compares the record the host finds for each listed class with the table here: the name of its
// base class and its own rows in the order its SetUp gives them. Scripts reach methods by these
// names, so a row that is added, dropped, renamed or moved in a SetUp has to be changed here as
// well.
TEST(ModelScriptClasses, RowsInTheirOrder) {
  RegisterModelScriptClasses();
  // The rows are a class's own, without inherited ones. Save therefore stands under PepKivoBase
  // and again under PepKivoDevice, which registers its own version, while PepKivoExternalPreset
  // expects an empty list. Repeats count too: PepKivoModule names Persistent twice and both must
  // be found. The order of the classes themselves does not matter, as they are looked up by name.
  const struct {
    const char* name;
    const char* base;
    Names rows;
  } classes[] = {
      {"PepKivoBase", "PepKBasic", {"Save", "ClassID"}},
      {"PepKivoDevice", "PepKivoModule", {"Save"}},
      {"PepKivoModuleInfo", "PepKivoBase", {"Name", "UUID", "Type"}},
      {"PepKivoModule",
       "PepKivoBase",
       {"Name", "AddPresetList", "DeletePresetList", "PresetListCount", "PresetListByIndex", "PresetListIndex",
        "AddPCParameters", "ParameterCount", "ParameterArray", "ParameterByIndex", "ParameterIndex",
        "ParameterIndexByUUID", "ParameterByUUID", "AddParameter", "AddSpecialParameter", "DeleteParameter",
        "ConvertToCBParameter", "UUID", "Type", "Persistent", "ContextID", "PageCount", "PageByIndex", "PageByID",
        "PageIndex", "LoadPage", "LoadPages", "SavePages", "AddPage", "RemovePage", "ExportFile", "WriteReferences",
        "ReadReferences", "Persistent", "Performance", "SendMIDIData"}},
      {"PepKivoPerformance",
       "PepKivoModule",
       {"CreateModule", "LoadModule", "CreateDevice", "ModuleCount", "ModuleByIndex", "ModuleByUUID",
        "ModuleByContextID", "DeleteModule", "Display", "LoadDisplay", "CreateDSPMapping", "Kivo"}},
      {"PepUnresolvedKivoParameter",
       "PepKivoBase",
       {"GetValue", "SetValue", "Resolved", "UUID", "ContextID", "Owner", "Send"}},
      {"PepKivoParameter",
       "PepUnresolvedKivoParameter",
       {"CreateDisplayDirMapping", "CreateDisplayPresetListMapping", "CreateDisplayString", "CreateDisplayValue",
        "DisplayObject", "DeleteDisplayObject", "RangeMin", "RangeMax", "Intensity", "Name", "ShortName",
        "RangedCurve", "InvertInput", "InvertOutput", "Sync", "DisableSend2PC", "NotComparable", "Unit", "Symetric",
        "MIDIEqualize", "MIDIController", "MIDIController2", "isString", "isArray", "isUuid", "isInt", "isFloat",
        "isUndefined", "isCBParameter", "isNormalParameter"}},
      {"PepKivoParameterDevice", "PepKivoParameter", {"DeviceContextID"}},
      {"PepKivoParameterFreeze", "PepKivoParameter", {"FreezeGroup"}},
      {"PepParameterInsertSelect", "PepKivoParameter", {"DeviceContextID"}},
      {"PepKivoDisplayBase",
       "PepKivoBase",
       {"Unit", "UnitChars", "FltPntIndex", "RangedCurve", "InvertInput", "InvertOutput", "Sync", "IsHex",
        "RangedValue", "UpdateRangedValueFromParameter", "UpdateParameterValueFromRanged"}},
      {"PepKivoDisplayValue", "PepKivoDisplayBase", {"RangeMin", "RangeMax", "EncoderSteps", "Intensity"}},
      {"PepKivoDisplayString", "PepKivoDisplayValue", {"Strings", "Values"}},
      {"PepKivoDisplayDirMapping",
       "PepKivoDisplayValue",
       {"ExtensionFilter", "Path", "FolderSearch", "FileSearch", "AddAdditionalString", "AdditionalStrings",
        "AdditionalStringCount", "AdditionalStringByIndex"}},
      {"PepKivoDisplayPresetListMapping",
       "PepKivoDisplayValue",
       {"PresetList", "PresetListIndex", "PresetListParameterIndex", "DestinationParameterUUID"}},
      {"PepKivoPresetBank", "PepKivoBase", {"Name", "PresetCount", "PresetByIndex", "PresetIndex", "WriteProtected"}},
      {"PepKivoBasicPreset",
       "PepKivoBase",
       {"ValueCount", "ValueByIndex", "StringValueByIndex", "GetDeviceValueByIndex", "SetDeviceValueByIndex"}},
      {"PepKivoPreset",
       "PepKivoBasicPreset",
       {"Name", "Category", "Restore", "Delete", "ExternalPresetCount", "ExternalPresetByIndex"}},
      {"PepKivoExternalPreset", "PepKivoBasicPreset", {}},
      {"PepKivoPresetFile",
       "PepKivoBase",
       {"ReadPreset", "RestorePreset", "SelectBank", "SelectPreset", "SelectedBank", "SelectedPreset",
        "SelectedBankIndex", "SelectedPresetIndex", "DeleteBank", "RecreatePreset", "CreatePreset", "BankCount",
        "BankByIndex", "AddBank", "DeleteContent", "Repair", "CopyPreset", "CopyBank", "ReadBank", "OpenFile",
        "CloseFile", "ExportFile", "FixedBankPresetCount", "FixedBankCount", "FilePath", "PresetList",
        "Copy2XMLPresetFile", "CopyFromXMLPresetFile"}},
      {"PepKivoPresetList",
       "PepKivoBase",
       {"AddPCParameter", "AddPCParameters", "AddParameter", "DeleteParameter", "AddParameterByModule",
        "ParameterCount", "ParameterByIndex", "ParameterByUUID", "ParameterIndex", "Owner", "OwnerUUID",
        "OwnerContextID", "OwnerVersion", "RestoreCompare", "RestoreLastRestored", "StoreComparePreset",
        "AddExternalList", "InsertExternalList", "DeleteExternalList", "ExternalListCount", "ExternalListByIndex",
        "ExternalListIndex", "ExternalPresetListByIndex", "FixedBankPresetCount", "FixedBankCount",
        "CompareCurrentValuesWithLastRestored", "ComparePresetWithCurrentValues", "LastRestoredPreset", "Comparing",
        "AddFile", "DeleteFile", "FileCount", "FileByIndex", "CheckFileHeader", "Name", "Public", "Version",
        "FreezeGroup"}},
      {"PepKivoExternalPresetList",
       "PepKivoBase",
       {"PresetList", "PresetListIndex", "AsReference", "OwnerUUID", "OwnerContextID", "FreezeGroup"}},
  };
  for (const auto& c : classes) {
    // ASSERT ends the test when a class is not registered, because the next check reads through
    // the record. The EXPECT checks let the loop go on, so one run can show the differences of
    // several classes.
    const PepDllRegisterClass* record = PepFindClass(c.name);
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_STREQ(record->baseClassName, c.base);
    // The lists are equal when count, names and order agree. ScriptRowNames reads them off a
    // wrapper made without a core object and checks the flags and index of each row on the way, so
    // a failure can also be reported from there.
    EXPECT_EQ(ScriptRowNames(c.name), c.rows) << c.name;
  }
}

}  // namespace
