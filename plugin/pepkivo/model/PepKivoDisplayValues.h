/*
 * Declares the script wrappers for a parameter's display objects: a common base, a numeric form,
 * and three forms that choose a string, a directory name or a preset. The wrapped model object
 * holds the settings; each class narrows the same GetObject pointer to the type its own rows need.
 * The choosing classes derive from the numeric one, so its range, step and curve rows work on them
 * too. A row takes its arguments in args, leaves its answer in result and returns an int.
 */
#pragma once
#include "plugin/model/displays/CDisplayBase.h"
#include "plugin/model/displays/CDisplayDirMapping.h"
#include "plugin/model/displays/CDisplayPresetListMapping.h"
#include "plugin/model/displays/CDisplayString.h"
#include "plugin/model/displays/CDisplayValue.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

// A parameter's display value object: format, position and the two
// conversions between position and value.
class PepKivoDisplayBase
    : public ScriptClass<PepKivoDisplayBase, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  // The dynamic_cast gives null when there is no object or it is of another class, so a row has to
  // test the pointer before using it.
  CDisplayBase* Display() const { return dynamic_cast<CDisplayBase*>(GetObject()); }

  int Unit(ROCParams* args, ROCParam** result);
  int UnitChars(ROCParams* args, ROCParam** result);
  int FltPntIndex(ROCParams* args, ROCParam** result);
  int RangedCurve(ROCParams* args, ROCParam** result);
  int InvertInput(ROCParams* args, ROCParam** result);
  int InvertOutput(ROCParams* args, ROCParam** result);
  int Sync(ROCParams* args, ROCParam** result);
  int IsHex(ROCParams* args, ROCParam** result);
  int RangedValue(ROCParams* args, ROCParam** result);
  int UpdateRangedValueFromParameter(ROCParams* args, ROCParam** result);
  int UpdateParameterValueFromRanged(ROCParams* args, ROCParam** result);

 private:
  int FormatField(ROCParams* args, ROCParam** result, const char* label, const char* name, uint32_t mask,
                  uint32_t shift);
  int FormatFlag(ROCParams* args, ROCParam** result, const char* label, const char* name, uint32_t flag);
};

// A numeric display: range, encoder steps and curve strength.
class PepKivoDisplayValue
    : public ScriptClass<PepKivoDisplayValue, PepKivoDisplayBase, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  CDisplayValue* Value() const { return dynamic_cast<CDisplayValue*>(GetObject()); }

  int RangeMin(ROCParams* args, ROCParam** result);
  // On a directory display that nobody has configured this answers 2147483647, the largest 32-bit
  // signed value.
  int RangeMax(ROCParams* args, ROCParam** result);
  int EncoderSteps(ROCParams* args, ROCParam** result);
  int Intensity(ROCParams* args, ROCParam** result);
};

// A display that names listed values.
class PepKivoDisplayString
    : public ScriptClass<PepKivoDisplayString, PepKivoDisplayValue, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  CDisplayString* StringDisplay() const { return dynamic_cast<CDisplayString*>(GetObject()); }

  int Strings(ROCParams* args, ROCParam** result);
  int Values(ROCParams* args, ROCParam** result);
};

// A display that chooses a name of a mirror directory.
class PepKivoDisplayDirMapping
    : public ScriptClass<PepKivoDisplayDirMapping, PepKivoDisplayValue, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  CDisplayDirMapping* Dir() const { return dynamic_cast<CDisplayDirMapping*>(GetObject()); }

  int ExtensionFilter(ROCParams* args, ROCParam** result);
  int Path(ROCParams* args, ROCParam** result);
  int FolderSearch(ROCParams* args, ROCParam** result);
  int FileSearch(ROCParams* args, ROCParam** result);
  // Appends after the existing entries: with two present, the new string gets index 2.
  int AddAdditionalString(ROCParams* args, ROCParam** result);
  int AdditionalStrings(ROCParams* args, ROCParam** result);
  int AdditionalStringCount(ROCParams* args, ROCParam** result);
  // Reads an entry, or replaces it when a string follows the index. An index past the end answers
  // an empty string and does not grow the list; AdditionalStringCount or AddAdditionalString does
  // that.
  int AdditionalStringByIndex(ROCParams* args, ROCParam** result);
};

// A display that chooses a preset of a preset list.
class PepKivoDisplayPresetListMapping : public ScriptClass<PepKivoDisplayPresetListMapping, PepKivoDisplayValue,
                                                           WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  CDisplayPresetListMapping* Mapping() const { return dynamic_cast<CDisplayPresetListMapping*>(GetObject()); }

  int PresetList(ROCParams* args, ROCParam** result);
  // Shares one 32-bit word with PresetListParameterIndex: this index is the low 16 bits, the other
  // the high 16. Each setter cuts its input to 16 bits and leaves the other half alone, so 0x10001
  // is stored here as 1.
  int PresetListIndex(ROCParams* args, ROCParam** result);
  int PresetListParameterIndex(ROCParams* args, ROCParam** result);
  // Setting a UUID also resets the key's ContextID to 0.
  int DestinationParameterUUID(ROCParams* args, ROCParam** result);
};
