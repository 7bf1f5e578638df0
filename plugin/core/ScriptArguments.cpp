/*
 * Holds the single-argument checks that script methods and ScriptArgs::Check build on. Each one
 * clears *out first and fills it only on success, so after a failure the caller holds null and the
 * exception's answer.
 */
#include "plugin/core/ScriptArguments.h"

#include "platform/base/PepDispatch.h"

int RequiredArgument(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t type,
                     uint32_t position, ROCParam** out) {
  // A null args counts as an absent argument.
  ROCParam* arg = args ? args->Arg(position) : nullptr;
  *out = nullptr;
  if (!arg || arg->Type() != type)
    return PepArgTypeException(result, label, name, type, static_cast<int>(position));
  *out = arg;
  return 0;
}

int OptionalArgument(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t type,
                     uint32_t position, ROCParam** out) {
  *out = nullptr;
  // Absence is settled here as success with a null *out; a present argument then follows the same
  // type rule as a required one.
  if (!args || !args->Has(position)) return 0;
  return RequiredArgument(args, result, label, name, type, position, out);
}

int CheckHostObjectKind(const ROCParam* arg, ROCParam** result, const char* label, const char* name,
                        uint32_t position, HostKindTest isKind, const char* kindName, RIOObject** out) {
  *out = nullptr;
  RIOObject* object = arg ? arg->Object() : nullptr;
  if (!object) return PepArgValueException(result, label, name, static_cast<int>(position));
  // isKind must not be null. The exception names the object's own type beside the kind that was
  // wanted.
  if (!(object->*isKind)())
    return PepArgPTypeException(result, label, object->GetTypeName(), kindName, static_cast<int>(position));
  *out = object;
  return 0;
}

int CheckWrapperClass(const ROCParam* arg, ROCParam** result, const char* label, const char* name,
                      uint32_t position, const char* className, PepDispatch** out) {
  *out = nullptr;
  RIOObject* object = arg ? arg->Object() : nullptr;
  if (!object) return PepArgValueException(result, label, name, static_cast<int>(position));
  // The class is judged on the wrapper, while the exception still names the type of the wrapped
  // object.
  PepDispatch* wrapper = Dispatcher(object);
  if (!PepIsKindOf(wrapper, className))
    return PepArgDispatchException(result, label, object->GetTypeName(), className, static_cast<int>(position));
  *out = wrapper;
  return 0;
}
