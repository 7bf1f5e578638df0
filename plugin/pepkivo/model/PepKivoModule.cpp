/*
 * Implements the script rows of a module: preset lists, parameters, header fields, file references
 * and MIDI output. SetUp registers a table from row names to methods. A row checks its arguments,
 * fetches the CModule through Module(), works on it and writes an answer into result. Argument
 * errors return before the model is changed, and a null module gives a neutral answer such as 0,
 * -1, false or null. Rows that take a parameter share ParameterArgument, while header-field rows
 * pass a current value and a setter to the ModelRows helpers. These methods keep no state in the
 * wrapper; it lives in the model.
 */
#include "plugin/pepkivo/model/PepKivoModule.h"

#include <cstring>
#include <vector>

#include "platform/base/objects/RODModule.h"
#include "platform/hvwindows/Uuid.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/parameters/CCallbackParameter.h"
#include "plugin/model/displays/CDisplayBase.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/conversion/ConvertPCParameters.h"
#include "plugin/model/presets/PresetListLink.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/parameters/ValueKinds.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

// Joins the class name and the method name into one string literal at compile time: LABEL(Name)
// becomes "PepKivoModule::Name", the prefix for argument error texts.
#define LABEL(method) "PepKivoModule::" #method

using namespace ModelRows;

void PepKivoModule::SetUp() {
  // Scripts find a method by the string in its row, so renaming a string breaks scripts that call
  // it, while renaming only the C++ method does not.
  static const ScriptMethod<PepKivoModule> methods[] = {
      {"Name", &PepKivoModule::Name},
      {"AddPresetList", &PepKivoModule::AddPresetList},
      {"DeletePresetList", &PepKivoModule::DeletePresetList},
      {"PresetListCount", &PepKivoModule::PresetListCount},
      {"PresetListByIndex", &PepKivoModule::PresetListByIndex},
      {"PresetListIndex", &PepKivoModule::PresetListIndex},
      {"AddPCParameters", &PepKivoModule::AddPCParameters},
      {"ParameterCount", &PepKivoModule::ParameterCount},
      {"ParameterArray", &PepKivoModule::ParameterArray},
      {"ParameterByIndex", &PepKivoModule::ParameterByIndex},
      {"ParameterIndex", &PepKivoModule::ParameterIndex},
      {"ParameterIndexByUUID", &PepKivoModule::ParameterIndexByUUID},
      {"ParameterByUUID", &PepKivoModule::ParameterByUUID},
      {"AddParameter", &PepKivoModule::AddParameter},
      {"AddSpecialParameter", &PepKivoModule::AddSpecialParameter},
      {"DeleteParameter", &PepKivoModule::DeleteParameter},
      {"ConvertToCBParameter", &PepKivoModule::ConvertToCBParameter},
      {"UUID", &PepKivoModule::UUID},
      {"Type", &PepKivoModule::Type},
      {"Persistent", &PepKivoModule::Persistent},
      {"ContextID", &PepKivoModule::ContextID},
      {"PageCount", &PepKivoModule::PageCount},
      {"PageByIndex", &PepKivoModule::PageByIndex},
      {"PageByID", &PepKivoModule::PageByID},
      {"PageIndex", &PepKivoModule::PageIndex},
      {"LoadPage", &PepKivoModule::LoadPage},
      {"LoadPages", &PepKivoModule::LoadPages},
      {"SavePages", &PepKivoModule::SavePages},
      {"AddPage", &PepKivoModule::AddPage},
      {"RemovePage", &PepKivoModule::RemovePage},
      {"ExportFile", &PepKivoModule::ExportFile},
      {"WriteReferences", &PepKivoModule::WriteReferences},
      {"ReadReferences", &PepKivoModule::ReadReferences},
      {"Persistent", &PepKivoModule::Persistent},
      {"Performance", &PepKivoModule::Performance},
      {"SendMIDIData", &PepKivoModule::SendMIDIData},
  };
  // Stops the build when the number of rows and kMethodCount differ, so a new row needs the
  // constant raised with it.
  static_assert(sizeof methods / sizeof methods[0] == kMethodCount, "one row per method");
  SetUpScriptClass<PepKivoModule>("PepKivoModule", "PepKivoBase", methods);
}

namespace {

// A UUID text argument parsed; an unparsable text reads as the zero UUID.
UuidRef KeyOfText(const ROCParam* text, int32_t contextID) {
  UuidRef key;
  SetUuidFromText(key, text->String());
  // The ContextID comes from the caller, not from the text, and is set after parsing so that it
  // holds whatever the parse did to the key.
  key.contextId = static_cast<uint32_t>(contextID);
  return key;
}

// A value that is not a string reads as empty text; it is not converted. The returned std::string
// is a copy, so it stays valid when the Variant changes.
std::string TextOf(const Variant& v) { return v.IsString() ? v.GetCString() : ""; }

}  // namespace

// Reads argument 1 as a parameter for the rows that take one. A nonzero return is an error that
// the caller hands straight back. A return of 0 does not promise a parameter: the pointer stays
// null for a null object, and also for an object that passes the wrapper check but is not a
// CParameter. Callers have to allow for both.
int PepKivoModule::ParameterArgument(ROCParams* args, ROCParam** result, const char* label,
                                     CParameter** parameter) {
  *parameter = nullptr;
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, label, "Parameter", ROC_OBJECT, 1, &arg)) return error;
  // A null object has no wrapper class to compare, so it leaves here as "no parameter" instead of
  // as an error.
  if (!arg->Object()) return 0;
  PepDispatch* wrapper = nullptr;
  if (int error = ScriptArgs::CheckWrapperClass(arg, result, label, "Parameter", 1, "PepKivoParameter", &wrapper))
    return error;
  *parameter = dynamic_cast<CParameter*>(arg->Object());
  return 0;
}

// Pattern for the header-field rows: the current value is worked out before the helper runs, and
// the lambda does the writing. Both test the module, because the helper is called even when there
// is none.
int PepKivoModule::Name(ROCParams* args, ROCParam** result) {
  CModule* module = Module();
  return TextField(args, result, LABEL(Name), "NewName", module ? TextOf(module->Info.Name) : "",
                   [module](const char* text) {
                     if (module) module->Info.Name.SetCString(text);
                   });
}

int PepKivoModule::AddPresetList(ROCParams*, ROCParam** result) {
  CModule* module = Module();
  return AnswerObject(result, module ? module->AddPresetList() : nullptr);
}

int PepKivoModule::DeletePresetList(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(DeletePresetList), "Index", &index)) return error;
  CModule* module = Module();
  // The index is checked here because RemoveAt follows directly. A bad index is not a script
  // error; it answers false and leaves the list alone.
  if (!module || index < 0 || index >= module->PresetListCount()) return Answer(result, false);
  // The list leaves the module's array first and is then passed to PresetListLink for deletion, so
  // the array holds no pointer to it at that time.
  PresetListLink::DeletePresetList(static_cast<CPersistent*>(module->PresetLists.RemoveAt(index)));
  return Answer(result, true);
}

int PepKivoModule::PresetListCount(ROCParams*, ROCParam** result) {
  CModule* module = Module();
  return AnswerLong(result, module ? module->PresetListCount() : 0);
}

int PepKivoModule::PresetListByIndex(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(PresetListByIndex), "Index", &index)) return error;
  CModule* module = Module();
  return AnswerObject(result, module ? module->PresetListAt(index) : nullptr);
}

int PepKivoModule::PresetListIndex(ROCParams* args, ROCParam** result) {
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(PresetListIndex), "PresetList", ROC_OBJECT, 1, &arg))
    return error;
  // A null list answers -1, the same as no module, and skips the wrapper check, which is meant for
  // real objects.
  if (!arg->Object()) return AnswerLong(result, -1);
  PepDispatch* wrapper = nullptr;
  if (int error = ScriptArgs::CheckWrapperClass(arg, result, LABEL(PresetListIndex), "PresetList", 1,
                                                "PepKivoPresetList", &wrapper))
    return error;
  CModule* module = Module();
  return AnswerLong(result, module ? module->PresetListIndex(dynamic_cast<CPersistent*>(arg->Object())) : -1);
}

// Collects the objects of the script array and lets ConvertPCParameters turn them into parameters
// of this module. RootModule and CreateDisplayRepresentation are optional; without them the root
// is null and displays are made.
int PepKivoModule::AddPCParameters(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(AddPCParameters),
                                    {{"Parameters", ROC_ARRAY},
                                     {"RootModule", ROC_OBJECT, true, "ROCAlgo"},
                                     {"CreateDisplayRepresentation", ROC_BOOL, true}}))
    return error;
  RODModule* root = nullptr;
  if (args->Has(2)) {
    RIOObject* algorithm = nullptr;
    // The cast to ROCAlgo below is a static_cast, which checks nothing itself, so the object's
    // kind has to be established first.
    if (int error = ScriptArgs::CheckHostObjectKind(args->Arg(2), result, LABEL(AddPCParameters), "RootModule", 2,
                                                    &RIOObject::isROCAlgo, "ROCAlgo", &algorithm))
      return error;
    root = static_cast<ROCAlgo*>(algorithm)->GetModule();
  }
  const bool displays = args->Has(3) ? args->Arg(3)->Bool() : true;
  CModule* module = Module();
  if (!module) return Answer(result, false);
  std::vector<RIOObject*> list;
  const ROCParam* array = args->Arg(1);
  for (uint32_t i = 0; i < array->ElementCount(); ++i) list.push_back(array->Element(i)->Object());
  return Answer(result, ConvertPCParameters(module, root, list, displays));
}

int PepKivoModule::ParameterCount(ROCParams*, ROCParam** result) {
  CModule* module = Module();
  return AnswerLong(result, module ? module->ParameterCount() : 0);
}

// Fills the array passed in by the caller and answers the number of parameters. Without a module
// the array is resized to 0 and the answer is 0.
int PepKivoModule::ParameterArray(ROCParams* args, ROCParam** result) {
  ROCParam* array = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(ParameterArray), "Array", ROC_ARRAY, 1, &array))
    return error;
  CModule* module = Module();
  const int32_t count = module ? module->ParameterCount() : 0;
  // SetSize is given four per parameter: three parameters ask for 12, and the loop then fills
  // elements 0 to 2.
  array->SetSize(static_cast<uint32_t>(count) * 4);
  for (int32_t i = 0; i < count; ++i) {
    ROCParam* element = array->Element(static_cast<uint32_t>(i));
    if (!element) continue;
    // A temporary ROCParam carries the object into the array slot by assignment. It is deleted in
    // the same pass, so it does not outlive its element.
    ROCParam* object = newROCParam(static_cast<RIOObject*>(module->ParameterAt(i)));
    *element = *object;
    deleteROCParam(object);
  }
  return AnswerLong(result, count);
}

int PepKivoModule::ParameterByIndex(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(ParameterByIndex), "Index", &index)) return error;
  CModule* module = Module();
  return AnswerObject(result, module ? module->ParameterAt(index) : nullptr);
}

// Answers the parameter's position and, when NewIndex is given, moves it there. The answer is the
// position from before the move, or -1 when the parameter is not in this module, and then nothing
// moves.
int PepKivoModule::ParameterIndex(ROCParams* args, ROCParam** result) {
  CParameter* parameter = nullptr;
  if (int error = ParameterArgument(args, result, LABEL(ParameterIndex), &parameter)) return error;
  ROCParam* newIndex = nullptr;
  if (int error = ScriptArgs::OptionalArgument(args, result, LABEL(ParameterIndex), "NewIndex", ROC_INT, 2, &newIndex))
    return error;
  CModule* module = Module();
  const int32_t position = module && parameter ? module->Parameters.Find(parameter) : -1;
  if (newIndex && position >= 0) {
    int32_t target = newIndex->Int();
    // NewIndex counts positions in the list before removal. Taking out an earlier entry shifts the
    // later ones down by one, so the target follows. In A B C D, moving A to 3 gives target 2 and
    // the order B C A D: A lands in front of D, which stood at 3.
    if (position < target) --target;
    module->Parameters.RemoveAt(position);
    // The limits are applied after the removal, so the upper one is the shortened count, which
    // means the end. With four parameters, moving the first to 10 gives 9, then 3, the last place.
    if (target < 0) target = 0;
    if (target > module->ParameterCount()) target = module->ParameterCount();
    module->Parameters.InsertAt(target, parameter);
  }
  return AnswerLong(result, position);
}

// Only the UUID words take part in this search. ContextID is accepted and type-checked, but the
// key is built with 0 and just its uuid part is passed on.
int PepKivoModule::ParameterIndexByUUID(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(ParameterIndexByUUID),
                                    {{"UUID", ROC_STRING}, {"ContextID", ROC_INT, true}}))
    return error;
  CModule* module = Module();
  if (!module) return AnswerLong(result, -1);
  UuidRef key = KeyOfText(args->Arg(1), 0);
  return AnswerLong(result, module->ParameterIndexByUUID(key.uuid));
}

int PepKivoModule::ParameterByUUID(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(ParameterByUUID),
                                    {{"UUID", ROC_STRING}, {"ContextID", ROC_INT, true}}))
    return error;
  CModule* module = Module();
  if (!module) return AnswerObject(result, nullptr);
  // Unlike ParameterIndexByUUID, this passes the whole key with its ContextID, which is 0 when the
  // script leaves it out.
  UuidRef key = KeyOfText(args->Arg(1), args->Has(2) ? args->Arg(2)->Int() : 0);
  return AnswerObject(result, module->FindParameter(key));
}

// Makes a parameter whose starting value matches the requested type, adds it to the module and
// answers it. The script gets null when there is no module or when an integer array has an
// impossible size.
int PepKivoModule::AddParameter(ROCParams* args, ROCParam** result) {
  ROCParam* type = nullptr;
  ROCParam* count = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(AddParameter), "ParameterType", ROC_INT, 1, &type))
    return error;
  const int32_t kind = type->Int();
  // Only type 6, the integer array, needs a BufferCount. For the other types it may be missing,
  // and it is not read if given.
  if (int error = kind == 6 ? ScriptArgs::RequiredArgument(args, result, LABEL(AddParameter), "BufferCount", ROC_INT,
                                                           2, &count)
                            : ScriptArgs::OptionalArgument(args, result, LABEL(AddParameter), "BufferCount", ROC_INT,
                                                           2, &count))
    return error;
  CModule* module = Module();
  if (!module) return AnswerObject(result, nullptr);
  // An integer array must fit the value's size field; no parameter is made
  // for one that does not.
  if (kind == 6 && (count->Int() < 0 || static_cast<uint64_t>(count->Int()) * 4 > Variant::kMaxSize))
    return AnswerObject(result, nullptr);
  auto* parameter = new CParameter();
  // Each new parameter gets a fresh UUID, so it can be looked up by key without clashing with its
  // neighbours.
  parameter->Key.SetUuid(hvCreateUUID());
  switch (kind) {
    case 1: parameter->Value.SetCString(""); break;
    case 2: parameter->Value.SetInteger(0); break;
    case 3: parameter->Value.SetFloat(0.0f); break;
    case 4: parameter->Value.SetArray(0); break;
    case 5: {
      // This UUID belongs to the value, not to the parameter: it is a second one, separate from
      // parameter->Key.
      UuidRef key;
      key.SetUuid(hvCreateUUID());
      parameter->Value.SetObjectKey(key);
      break;
    }
    case 6: {
      // Negative counts and sizes above kMaxSize were refused above. That check multiplies in 64
      // bits because a count of 0x40000000 times 4 would wrap to 0 in 32 bits. A count of 3 gives
      // 12 bytes here.
      const uint32_t bytes = static_cast<uint32_t>(count->Int()) * 4;
      if (bytes > 0) {
        uint32_t* words = parameter->Value.SetPayload(Variant::kTypeInteger, bytes);
        // SetPayload can return null, so the words are cleared only when there are some; the array
        // then starts as zeros.
        if (words) std::memset(words, 0, bytes);
      } else {
        parameter->Value.SetPayload(Variant::kTypeInteger, 0);
      }
      break;
    }
    // An unlisted type is no error: the parameter is still added, with the value its constructor
    // gave it.
    default: break;
  }
  // Added last, so the module receives a parameter that already has its key and value.
  module->AddParameter(parameter);
  return AnswerObject(result, parameter);
}

// Creates a parameter from an object type id instead of a value type. A negative id turns into a
// large unsigned number and goes through the same type test as the others.
int PepKivoModule::AddSpecialParameter(ROCParams* args, ROCParam** result) {
  int32_t id = 0;
  if (int error = IntArgument(args, result, LABEL(AddSpecialParameter), "ParameterClass", &id)) return error;
  CModule* module = Module();
  if (!module) return AnswerObject(result, nullptr);
  // Only parameter classes may stand in a module's parameter list.
  if (!IsParameterType(static_cast<uint32_t>(id))) return AnswerObject(result, nullptr);
  CPersistent* object = CreateObjectByType(static_cast<uint32_t>(id));
  auto* parameter = dynamic_cast<CUnresolvedParameter*>(object);
  if (!parameter) {
    // The object was created but is not of the parameter base class. Nothing else holds it yet, so
    // it has to be deleted here or it would leak.
    if (object) object->Delete();
    return AnswerObject(result, nullptr);
  }
  module->AddParameter(parameter);
  return AnswerObject(result, parameter);
}

int PepKivoModule::DeleteParameter(ROCParams* args, ROCParam** result) {
  CParameter* parameter = nullptr;
  if (int error = ParameterArgument(args, result, LABEL(DeleteParameter), &parameter)) return error;
  // CModule::DeleteParameter acts only on a parameter of its own.
  if (CModule* module = Module()) module->DeleteParameter(parameter);
  return AnswerNothing(result);
}

// Replaces a plain parameter with a callback parameter at the same place. Value, key, flags,
// range, names and display carry over, so lookups by UUID find the replacement. The row answers
// nothing, whether or not it converted, so a script has to look the parameter up again to see the
// outcome.
int PepKivoModule::ConvertToCBParameter(ROCParams* args, ROCParam** result) {
  CParameter* old = nullptr;
  if (int error = ParameterArgument(args, result, LABEL(ConvertToCBParameter), &old)) return error;
  CModule* module = Module();
  const int32_t position = module && old ? module->Parameters.Find(old) : -1;
  // The type must match exactly: an object of a class derived from CParameter has its own type id
  // and is left as it is.
  if (position < 0 || old->GetObjectType() != CParameter::kObjectType) return AnswerNothing(result);
  auto* replacement = static_cast<CCallbackParameter*>(CreateObjectByType(CCallbackParameter::kObjectType));
  if (!replacement) return AnswerNothing(result);
  replacement->SetValue(old->Value);
  replacement->Owner = old->Owner;
  replacement->Key = old->Key;
  replacement->Flags = old->Flags;
  replacement->RangeMin = old->RangeMin;
  replacement->RangeMax = old->RangeMax;
  replacement->Intensity = old->Intensity;
  replacement->MIDIController = old->MIDIController;
  std::memcpy(replacement->Name, old->Name, sizeof replacement->Name);
  std::memcpy(replacement->ShortName, old->ShortName, sizeof replacement->ShortName);
  // The display object moves: the old parameter must not delete it.
  CDisplayBase* display = old->DisplayObject;
  old->DisplayObject = nullptr;
  replacement->DisplayObject = display;
  // The display has to point at its new parameter before the old one is deleted at the end.
  if (display) display->BindParameter(replacement);
  // SetAt overwrites the slot, so the count and the positions of the other parameters stay the
  // same.
  module->Parameters.SetAt(position, replacement);
  module->Kind15Parameters.Remove(old);
  // Preset lists refer to parameters as well, so each CPresetList of this module swaps the old
  // pointer for the new one.
  for (int32_t i = 0; i < module->PresetListCount(); ++i)
    if (auto* list = dynamic_cast<CPresetList*>(module->PresetListAt(i))) list->ReplaceParameter(old, replacement);
  // Deletion comes last: the steps above still copy from the old object or search for it by its
  // pointer.
  old->Delete();
  return AnswerNothing(result);
}

int PepKivoModule::UUID(ROCParams* args, ROCParam** result) {
  CModule* module = Module();
  return TextField(args, result, LABEL(UUID), "NewUUID", module ? UuidText(module->Info.Key) : "",
                   [module](const char* text) {
                     if (module) SetUuidFromText(module->Info.Key, text);
                   });
}

// The category shares Info.Type with the persistent flag. WithField replaces only the bits under
// kCategoryMask, so setting a type does not change whether the module is persistent.
int PepKivoModule::Type(ROCParams* args, ROCParam** result) {
  CModule* module = Module();
  return IntField(args, result, LABEL(Type), "NewType", module ? static_cast<int32_t>(module->Info.Category()) : 0,
                  [module](int32_t type) {
                    if (module) module->Info.Type = WithField(module->Info.Type, CModuleInfo::kCategoryMask, 0, type);
                  });
}

// The counterpart of Type: it changes one flag bit of the same word and leaves the category in
// place.
int PepKivoModule::Persistent(ROCParams* args, ROCParam** result) {
  CModule* module = Module();
  return BoolField(args, result, LABEL(Persistent), "NewPersistent",
                   module && (module->Info.Type & CModuleInfo::kPersistent) != 0, [module](bool on) {
                     if (module) module->Info.Type = WithFlag(module->Info.Type, CModuleInfo::kPersistent, on);
                   });
}

int PepKivoModule::ContextID(ROCParams* args, ROCParam** result) {
  CModule* module = Module();
  return IntField(args, result, LABEL(ContextID), "NewContextID", module ? module->ContextID() : 0,
                  [module](int32_t id) {
                    if (module) module->SetContextID(id);
                  });
}

// Answers false both when there is no module and when SaveToFile reports failure, so a script
// cannot tell the two apart.
int PepKivoModule::ExportFile(ROCParams* args, ROCParam** result) {
  ROCParam* path = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(ExportFile), "Path", ROC_STRING, 1, &path))
    return error;
  CModule* module = Module();
  return Answer(result, module && module->SaveToFile(path->String()));
}

int PepKivoModule::WriteReferences(ROCParams*, ROCParam** result) {
  if (CModule* module = Module()) module->SaveFiles();
  return AnswerNothing(result);
}

int PepKivoModule::ReadReferences(ROCParams*, ROCParam** result) {
  if (CModule* module = Module()) module->LoadFiles();
  return AnswerNothing(result);
}

int PepKivoModule::Performance(ROCParams*, ROCParam** result) {
  CModule* module = Module();
  return AnswerObject(result, module ? module->Owner : nullptr);
}

// Sends one packed MIDI word through the global engine. It needs a performance, an engine and a
// module under kMidiModuleContextID in that performance; if one is absent the word is dropped
// without an error.
int PepKivoModule::SendMIDIData(ROCParams* args, ROCParam** result) {
  int32_t word = 0;
  if (int error = IntArgument(args, result, LABEL(SendMIDIData), "val", &word)) return error;
  CModule* module = Module();
  CPerformance* performance = module ? module->OwnerPerformance() : nullptr;
  CMidiEngine* engine = CMidiEngine::Global();
  if (performance && engine && performance->ModuleByContextID(CMidiEngine::kMidiModuleContextID)) {
    // The same word is dispatched twice, first with 1 and then with 0 as the second argument; keep
    // both calls and their order.
    engine->DispatchMidiEvent(static_cast<uint32_t>(word), 1);
    engine->DispatchMidiEvent(static_cast<uint32_t>(word), 0);
  }
  return AnswerNothing(result);
}
