// A parameter's value in every value kind, its key, owner and sending.
#include <cstring>

#include "plugin/model/displays/CDisplayBase.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"
#include "plugin/pepkivo/model/PepKivoParameter.h"

// LABEL(GetValue) becomes "PepUnresolvedKivoParameter::GetValue", the name handed to the argument
// checks for their errors.
#define LABEL(method) "PepUnresolvedKivoParameter::" #method

using namespace ModelRows;

void PepUnresolvedKivoParameter::SetUp() {
  // Static, so the table outlives the call that registers it.
  static const ScriptMethod<PepUnresolvedKivoParameter> methods[] = {
      {"GetValue", &PepUnresolvedKivoParameter::GetValue},
      {"SetValue", &PepUnresolvedKivoParameter::SetValue},
      {"Resolved", &PepUnresolvedKivoParameter::Resolved},
      {"UUID", &PepUnresolvedKivoParameter::UUID},
      {"ContextID", &PepUnresolvedKivoParameter::ContextID},
      {"Owner", &PepUnresolvedKivoParameter::Owner},
      {"Send", &PepUnresolvedKivoParameter::Send},
  };
  SetUpScriptClass<PepUnresolvedKivoParameter>("PepUnresolvedKivoParameter", "PepKivoBase", methods);
}

namespace {

enum class Kind { Integer, Float, String, VariantArray, ObjectKey, IntegerArray, Other };

// The order of the tests counts. IsInteger takes the single integers first, so what is left under
// kTypeInteger with a payload is an array. Strings are told by their type code and not by
// IsString(), which GetValue relies on. A value that matches nothing is Other, and both GetValue
// and SetValue answer false for it.
Kind KindOf(const Variant& v) {
  if (v.IsInteger()) return Kind::Integer;
  if (v.IsFloat()) return Kind::Float;
  if (v.GetType() == Variant::kTypeString) return Kind::String;
  if (v.IsVariantArray()) return Kind::VariantArray;
  if (v.IsObjectKey()) return Kind::ObjectKey;
  if (v.GetType() == Variant::kTypeInteger && v.HasPayload()) return Kind::IntegerArray;
  return Kind::Other;
}

// The argument that the value kind needs at position 1 (and the optional
// ContextID of an object key at 2).
int ValueArgument(ROCParams* args, ROCParam** result, const char* label, Kind kind, ROCParam** value,
                  ROCParam** contextID) {
  *contextID = nullptr;
  // The type asked of the script follows what the value holds now: an integer value demands
  // ROC_INT, an object key demands text. For Other the result is 0 with *value untouched, so a
  // caller must leave through its default case before it uses the pointer.
  switch (kind) {
    case Kind::Integer: return ScriptArgs::RequiredArgument(args, result, label, "Value", ROC_INT, 1, value);
    case Kind::Float: return ScriptArgs::RequiredArgument(args, result, label, "Value", ROC_FLOAT, 1, value);
    case Kind::String: return ScriptArgs::RequiredArgument(args, result, label, "Value", ROC_STRING, 1, value);
    case Kind::VariantArray: return ScriptArgs::RequiredArgument(args, result, label, "Value", ROC_ARRAY, 1, value);
    case Kind::ObjectKey:
      if (int error = ScriptArgs::RequiredArgument(args, result, label, "Value", ROC_STRING, 1, value)) return error;
      return ScriptArgs::OptionalArgument(args, result, label, "ContextID", ROC_INT, 2, contextID);
    case Kind::IntegerArray:
      return ScriptArgs::RequiredArgument(args, result, label, "Values", ROC_ARRAY, 1, value);
    default: return 0;
  }
}

}  // namespace

// The value travels out through the script's own first argument; the method's answer only says
// whether that worked. With no parameter it is false before the arguments are looked at.
int PepUnresolvedKivoParameter::GetValue(ROCParams* args, ROCParam** result) {
  CUnresolvedParameter* parameter = Unresolved();
  if (!parameter) return Answer(result, false);
  const Variant& v = parameter->Value;
  const Kind kind = KindOf(v);
  ROCParam* value = nullptr;
  ROCParam* contextID = nullptr;
  if (int error = ValueArgument(args, result, LABEL(GetValue), kind, &value, &contextID)) return error;
  switch (kind) {
    case Kind::Integer: value->SetInt(v.GetInteger()); break;
    case Kind::Float: value->SetFloat(v.GetFloat()); break;
    // Kind::String goes by the type code alone, so a value of that type can still fail IsString();
    // it then reads as empty text.
    case Kind::String: value->SetStr(v.IsString() ? v.GetCString() : ""); break;
    case Kind::VariantArray: break;
    case Kind::ObjectKey: {
      UuidRef key;
      v.GetObjectKey(key);
      value->SetStr(UuidText(key).c_str());
      // Null when the script left out the optional second argument.
      if (contextID) contextID->SetInt(static_cast<int32_t>(key.contextId));
      break;
    }
    case Kind::IntegerArray: {
      // The payload size is cut down to whole 4-byte words: 10 bytes give 8 here, and the loop
      // below fills elements 0 and 1.
      value->SetSize(v.GetSize() / 4 * 4);
      const uint32_t* words = v.GetPayload();
      for (uint32_t i = 0; i < v.GetSize() / 4; ++i)
        if (ROCParam* element = value->Element(i)) element->SetInt(static_cast<int32_t>(words[i]));
      break;
    }
    default: return Answer(result, false);
  }
  return Answer(result, true);
}

// The new value is stored in the kind the parameter already has; a script cannot change the kind
// here. The store comes first, then the resolved parameter's display and sending, and OnChanged
// last. A refused value returns before these steps, so nobody is notified of a change that did not
// happen.
int PepUnresolvedKivoParameter::SetValue(ROCParams* args, ROCParam** result) {
  CUnresolvedParameter* parameter = Unresolved();
  if (!parameter) return Answer(result, false);
  // A reference, so the writes below change the parameter's own value. The kind has to be taken
  // before them.
  Variant& v = parameter->Value;
  const Kind kind = KindOf(v);
  ROCParam* value = nullptr;
  ROCParam* contextID = nullptr;
  if (int error = ValueArgument(args, result, LABEL(SetValue), kind, &value, &contextID)) return error;
  // Stored directly: no frozen test and no equality test.
  switch (kind) {
    case Kind::Integer: v.SetInteger(value->Int()); break;
    case Kind::Float: v.SetFloat(value->Float()); break;
    case Kind::String: v.SetCString(value->String()); break;
    case Kind::VariantArray: break;
    case Kind::ObjectKey: {
      UuidRef key;
      // The stored key is the starting point, and its contextId is overwritten only when the
      // script passed a ContextID.
      v.GetObjectKey(key);
      SetUuidFromText(key, value->String());
      if (contextID) key.contextId = static_cast<uint32_t>(contextID->Int());
      v.SetObjectKey(key);
      break;
    }
    case Kind::IntegerArray: {
      const uint32_t count = value->ElementCount();
      // An array the value's size field cannot hold is refused.
      if (count == 0 || count > Variant::kMaxSize / 4) return Answer(result, false);
      // The words are gathered in a separate variant and assigned once complete, so a failed
      // allocation leaves the old array in place. An empty array was already refused above, and
      // the limit is tested by division, so count * 4 cannot overflow here.
      Variant array;
      uint32_t* words = array.SetPayload(Variant::kTypeInteger, count * 4);
      if (!words) return Answer(result, false);
      for (uint32_t i = 0; i < count; ++i) words[i] = static_cast<uint32_t>(value->Element(i)->Int());
      v.Assign(array);
      break;
    }
    default: return Answer(result, false);
  }
  // Without a resolved parameter only OnChanged below runs. With one, its display is brought up to
  // date before the parameter is sent.
  if (CParameter* resolved = parameter->Resolved()) {
    if (CDisplayBase* display = resolved->DisplayObject) {
      display->UpdateRangedValueFromParameter(-1);
      // This display type alone needs the second step, which runs in the opposite direction and so
      // must follow the first.
      if (display->GetObjectType() == kPresetListMappingType) display->UpdateParameterValueFromRanged(-1);
    }
    resolved->Send();
  }
  parameter->OnChanged();
  return Answer(result, true);
}

// False covers both cases: no parameter at all, and a parameter that has no target at present.
int PepUnresolvedKivoParameter::Resolved(ROCParams*, ROCParam** result) {
  CUnresolvedParameter* parameter = Unresolved();
  return Answer(result, parameter && parameter->Resolved() != nullptr);
}

// Works on the parameter's Key, not on an object key held in its Value, which GetValue and
// SetValue handle. The text is formed before TextField runs, so it shows the key as it was before
// a new one is set. Neither Send nor OnChanged follows a change.
int PepUnresolvedKivoParameter::UUID(ROCParams* args, ROCParam** result) {
  CUnresolvedParameter* parameter = Unresolved();
  return TextField(args, result, LABEL(UUID), "NewUuid", parameter ? UuidText(parameter->Key) : "",
                   [parameter](const char* text) {
                     if (parameter) SetUuidFromText(parameter->Key, text);
                   });
}

// The casts keep all 32 bits both ways: -1 from a script is stored as 0xFFFFFFFF and reads back as
// -1.
int PepUnresolvedKivoParameter::ContextID(ROCParams* args, ROCParam** result) {
  CUnresolvedParameter* parameter = Unresolved();
  return IntField(args, result, LABEL(ContextID), "NewContextID",
                  parameter ? static_cast<int32_t>(parameter->Key.contextId) : 0, [parameter](int32_t id) {
                    if (parameter) parameter->Key.contextId = static_cast<uint32_t>(id);
                  });
}

int PepUnresolvedKivoParameter::Owner(ROCParams*, ROCParam** result) {
  CUnresolvedParameter* parameter = Unresolved();
  return AnswerObject(result, parameter ? parameter->Owner : nullptr);
}

// A missing parameter and an unresolved one both end quietly with the same answer; a script that
// must know asks Resolved first.
int PepUnresolvedKivoParameter::Send(ROCParams*, ROCParam** result) {
  CUnresolvedParameter* parameter = Unresolved();
  if (CParameter* resolved = parameter ? parameter->Resolved() : nullptr) resolved->Send();
  return AnswerNothing(result);
}
