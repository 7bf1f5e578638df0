/*
 * Vets a script's object argument in stages: presence and type, then content, then wrapper class.
 */
#include "plugin/pepkivo/menu/MenuScriptArgs.h"

#include "platform/base/objects/PepDispatch.h"

namespace MenuScriptArgs {

int ObjectToRemove(ROCParams* args, ROCParam** result, const char* label, const char* name,
                   const char* className, RIOObject** out) {
  *out = nullptr;
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, label, name, ROC_OBJECT, 1, &arg)) return error;
  // Tested before the class, so an empty object passes whatever className is; a return of 0
  // therefore doesn't promise a non-null *out.
  if (arg->Object() == nullptr) return 0;
  if (className != nullptr) {
    PepDispatch* wrapper = nullptr;
    if (int error = ScriptArgs::CheckWrapperClass(arg, result, label, name, 1, className, &wrapper)) return error;
  }
  *out = arg->Object();
  return 0;
}

}  // namespace MenuScriptArgs
