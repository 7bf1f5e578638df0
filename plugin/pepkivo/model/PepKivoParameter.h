#pragma once
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/parameters/CUnresolvedParameter.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

// A parameter's key, owner and value in every value kind; the base of every
// parameter's script class.
class PepUnresolvedKivoParameter
    : public ScriptClass<PepUnresolvedKivoParameter, PepKivoBase, WrapperKind::Persistent, InitVarsKind::Empty> {
 public:
  static void SetUp();
  CUnresolvedParameter* Unresolved() const { return dynamic_cast<CUnresolvedParameter*>(GetObject()); }

  int GetValue(ROCParams* args, ROCParam** result);
  int SetValue(ROCParams* args, ROCParam** result);
  int Resolved(ROCParams* args, ROCParam** result);
  int UUID(ROCParams* args, ROCParam** result);
  int ContextID(ROCParams* args, ROCParam** result);
  int Owner(ROCParams* args, ROCParam** result);
  int Send(ROCParams* args, ROCParam** result);
};

// A module parameter: range, curve, flags, names, MIDI controllers and its
// display value object.
class PepKivoParameter
    : public ScriptClass<PepKivoParameter, PepUnresolvedKivoParameter, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static constexpr unsigned kMethodCount = 30;
  static void SetUp();
  CParameter* Parameter() const { return dynamic_cast<CParameter*>(GetObject()); }

#define PEPKIVOPARAMETER_METHOD(name) int name(ROCParams* args, ROCParam** result);
  PEPKIVOPARAMETER_METHOD(CreateDisplayDirMapping)
  PEPKIVOPARAMETER_METHOD(CreateDisplayPresetListMapping)
  PEPKIVOPARAMETER_METHOD(CreateDisplayString)
  PEPKIVOPARAMETER_METHOD(CreateDisplayValue)
  PEPKIVOPARAMETER_METHOD(DisplayObject)
  PEPKIVOPARAMETER_METHOD(DeleteDisplayObject)
  PEPKIVOPARAMETER_METHOD(RangeMin)
  PEPKIVOPARAMETER_METHOD(RangeMax)
  PEPKIVOPARAMETER_METHOD(Intensity)
  PEPKIVOPARAMETER_METHOD(Name)
  PEPKIVOPARAMETER_METHOD(ShortName)
  PEPKIVOPARAMETER_METHOD(RangedCurve)
  PEPKIVOPARAMETER_METHOD(InvertInput)
  PEPKIVOPARAMETER_METHOD(InvertOutput)
  PEPKIVOPARAMETER_METHOD(Sync)
  PEPKIVOPARAMETER_METHOD(DisableSend2PC)
  PEPKIVOPARAMETER_METHOD(NotComparable)
  PEPKIVOPARAMETER_METHOD(Unit)
  PEPKIVOPARAMETER_METHOD(Symetric)
  PEPKIVOPARAMETER_METHOD(MIDIEqualize)
  PEPKIVOPARAMETER_METHOD(MIDIController)
  PEPKIVOPARAMETER_METHOD(MIDIController2)
  PEPKIVOPARAMETER_METHOD(isString)
  PEPKIVOPARAMETER_METHOD(isArray)
  PEPKIVOPARAMETER_METHOD(isUuid)
  PEPKIVOPARAMETER_METHOD(isInt)
  PEPKIVOPARAMETER_METHOD(isFloat)
  PEPKIVOPARAMETER_METHOD(isUndefined)
  PEPKIVOPARAMETER_METHOD(isCBParameter)
  PEPKIVOPARAMETER_METHOD(isNormalParameter)
#undef PEPKIVOPARAMETER_METHOD

 private:
  // A new display object in place of the old one, pointed at the parameter.
  int MakeDisplay(ROCParams* args, ROCParam** result, uint32_t type);
  // A one-bit flag of Flags as a getter-setter answering 0 or 1.
  int FlagRow(ROCParams* args, ROCParam** result, const char* label, const char* name, uint32_t flag);
};

// The module a device-slot parameter loads into its slot.
class PepKivoParameterDevice
    : public ScriptClass<PepKivoParameterDevice, PepKivoParameter, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  int DeviceContextID(ROCParams* args, ROCParam** result);
};

// The freeze group of a freeze parameter.
class PepKivoParameterFreeze
    : public ScriptClass<PepKivoParameterFreeze, PepKivoParameter, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  int FreezeGroup(ROCParams* args, ROCParam** result);
};

// The device an insert choice places.
class PepParameterInsertSelect
    : public ScriptClass<PepParameterInsertSelect, PepKivoParameter, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  int DeviceContextID(ROCParams* args, ROCParam** result);
};
