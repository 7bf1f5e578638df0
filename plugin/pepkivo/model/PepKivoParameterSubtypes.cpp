// The added fields of three parameter subtypes.
#include "plugin/model/parameters/CParameterDevice.h"
#include "plugin/model/parameters/CParameterFreeze.h"
#include "plugin/model/parameters/CParameterInsertSelect.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"
#include "plugin/pepkivo/model/PepKivoParameter.h"

using namespace ModelRows;

void PepKivoParameterDevice::SetUp() {
  // The rows sit in a static array, so they outlive this call. The third argument of
  // SetUpScriptClass names the parent script class, and it has to agree with the base given to
  // ScriptClass in the header.
  static const ScriptMethod<PepKivoParameterDevice> methods[] = {
      {"DeviceContextID", &PepKivoParameterDevice::DeviceContextID}};
  SetUpScriptClass<PepKivoParameterDevice>("PepKivoParameterDevice", "PepKivoParameter", methods);
}

// With no argument this reads the field and with one it sets it. The current value is taken before
// IntField runs the setter, so a setting call answers the old ID.
int PepKivoParameterDevice::DeviceContextID(ROCParams* args, ROCParam** result) {
  // The cast gives null when the wrapped object is gone or of another class. The read then answers
  // 0 and the setter does nothing.
  auto* p = dynamic_cast<CParameterDevice*>(GetObject());
  return IntField(args, result, "PepKivoParameterDevice::DeviceContextID", "NewContextID",
                  p ? p->DeviceContextID : 0, [p](int32_t id) {
                    if (p) p->DeviceContextID = id;
                  });
}

void PepKivoParameterFreeze::SetUp() {
  static const ScriptMethod<PepKivoParameterFreeze> methods[] = {{"FreezeGroup", &PepKivoParameterFreeze::FreezeGroup}};
  SetUpScriptClass<PepKivoParameterFreeze>("PepKivoParameterFreeze", "PepKivoParameter", methods);
}

int PepKivoParameterFreeze::FreezeGroup(ROCParams* args, ROCParam** result) {
  // The lambda captures this pointer by value, so the null test has to be repeated inside it.
  auto* p = dynamic_cast<CParameterFreeze*>(GetObject());
  return IntField(args, result, "PepKivoParameterFreeze::FreezeGroup", "NewFreezeGroup", p ? p->FreezeGroup : 0,
                  [p](int32_t group) {
                    if (p) p->FreezeGroup = group;
                  });
}

void PepParameterInsertSelect::SetUp() {
  static const ScriptMethod<PepParameterInsertSelect> methods[] = {
      {"DeviceContextID", &PepParameterInsertSelect::DeviceContextID}};
  SetUpScriptClass<PepParameterInsertSelect>("PepParameterInsertSelect", "PepKivoParameter", methods);
}

int PepParameterInsertSelect::DeviceContextID(ROCParams* args, ROCParam** result) {
  // The script name matches the one in PepKivoParameterDevice, but the field belongs to another
  // model class, so each needs its own cast.
  auto* p = dynamic_cast<CParameterInsertSelect*>(GetObject());
  return IntField(args, result, "PepParameterInsertSelect::DeviceContextID", "NewContextID",
                  p ? p->DeviceContextID : 0, [p](int32_t id) {
                    if (p) p->DeviceContextID = id;
                  });
}
