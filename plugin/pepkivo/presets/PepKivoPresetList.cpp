/*
 * Lets scripts work on a preset list, and on its links to lists of other modules, through two
 * classes whose methods are called by name. Argument checks come before any change to the model,
 * so a refused call returns the exception's answer and leaves the model as it was. The methods
 * reach the core object through List() or Link() and give an empty answer where that is null.
 * Parameters join a list as keys, a UUID plus a ContextID, which are handed over to the list.
 * Settings go through shared field helpers that answer the value from before the call and write
 * only when an argument is given.
 */
#include "plugin/pepkivo/presets/PepKivoPresetList.h"

#include <cstring>

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RODModule.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/model/conversion/ROCParamToVariant.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/parameters/CUnresolvedParameter.h"
#include "plugin/model/parameters/FieldBits.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

using namespace ModelRows;

namespace {

// An object argument that must hold a wrapper of the class (not null): 0
// with *object set, or the exception's answer.
template <class Core>
int ObjectOfClass(ROCParams* args, ROCParam** result, const char* label, const char* name, uint32_t position,
                  const char* className, Core** object) {
  *object = nullptr;
  ROCParam* arg = nullptr;
  // RequiredArgument lets an object argument through even when its object is null; it is
  // CheckWrapperClass below that refuses null, with a PepArgValueException.
  if (int error = ScriptArgs::RequiredArgument(args, result, label, name, ROC_OBJECT, position, &arg)) return error;
  PepDispatch* wrapper = nullptr;
  if (int error = ScriptArgs::CheckWrapperClass(arg, result, label, name, position, className, &wrapper))
    return error;
  *object = dynamic_cast<Core*>(arg->Object());
  // The cast can leave *object null although 0 is returned, so the callers that read from the
  // object test it again first.
  return 0;
}

// The same where a null object is allowed (*object stays null).
template <class Core>
int ObjectOfClassOrNull(ROCParams* args, ROCParam** result, const char* label, const char* name,
                        uint32_t position, const char* className, Core** object) {
  *object = nullptr;
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, label, name, ROC_OBJECT, position, &arg)) return error;
  // A null object ends here as success, before the class check could refuse it. Any other object
  // goes through the full check of ObjectOfClass.
  if (!arg->Object()) return 0;
  return ObjectOfClass(args, result, label, name, position, className, object);
}

// The root module of an optional "RootModule" argument (a host algorithm).
int RootArgument(ROCParams* args, ROCParam** result, const char* label, RODModule** root) {
  *root = nullptr;
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::OptionalArgument(args, result, label, "RootModule", ROC_OBJECT, 2, &arg)) return error;
  // Without the argument the root stays null, and KeyOfHostParameter then gives every parameter
  // held by a host module that module's ContextID.
  if (!arg) return 0;
  RIOObject* algorithm = nullptr;
  if (int error = ScriptArgs::CheckHostObjectKind(arg, result, label, "RootModule", 2, &RIOObject::isROCAlgo,
                                                  "ROCAlgo", &algorithm))
    return error;
  *root = static_cast<ROCAlgo*>(algorithm)->GetModule();
  return 0;
}

// Makes a fresh key object with only Key filled in. It is a new object on each call, so a list
// never shares the parameter a script passed in. Null comes back if none can be created; otherwise
// the caller owns it until it hands it to a list.
CUnresolvedParameter* NewKey(const UuidRef& key) {
  auto* parameter = static_cast<CUnresolvedParameter*>(CUnresolvedParameter::Create());
  if (parameter) parameter->Key = key;
  return parameter;
}

// A Variant that holds no string reads as empty text rather than being converted: a name set to
// the integer 5 gives "".
std::string TextOf(const Variant& v) { return v.IsString() ? v.GetCString() : ""; }

}  // namespace

// Builds the key in two parts, the UUID from the host parameter and the ContextID from the module
// that holds it, then adds the current host value. The list can look up the matching module
// parameter from the key alone; the value matters where no module knows the key and the key itself
// stays in the list. An object that is no host parameter gives null.
CUnresolvedParameter* KeyOfHostParameter(RIOObject* hostObject, RODModule* root) {
  auto* host = dynamic_cast<ROCParameter*>(hostObject);
  if (!host) return nullptr;
  hvUuid uuid;
  // The host keeps the UUID as 16 raw bytes; they pass through hvUuid so that SetUuid turns them
  // into the form UuidRef compares.
  std::memcpy(uuid.bytes, host->keyUuid, 16);
  UuidRef key;
  key.SetUuid(uuid);
  // ContextID 0 stands for the module that owns the list. A parameter held by the root, or by no
  // module, therefore gets 0, while one in a host module with ContextID 2 gets 2 and leads to that
  // other module.
  key.contextId = !host->module || host->module == root ? 0u : static_cast<uint32_t>(host->module->ContextID());
  CUnresolvedParameter* parameter = NewKey(key);
  // A parameter without a pad, or whose pad holds no value, still gives a usable key; its Value
  // just stays as created.
  if (parameter && host->pad)
    if (const ROCParam* held = host->pad->HeldValue()) ROCParamToVariant(*held, parameter->Value);
  return parameter;
}

// --- PepKivoPresetList --------------------------------------------------------

#define LABEL(method) "PepKivoPresetList::" #method

// Binds each script name to its method. A new method needs a declaration in the header, a row here
// and a higher kMethodCount.
void PepKivoPresetList::SetUp() {
  static const ScriptMethod<PepKivoPresetList> methods[] = {
      {"AddPCParameter", &PepKivoPresetList::AddPCParameter},
      {"AddPCParameters", &PepKivoPresetList::AddPCParameters},
      {"AddParameter", &PepKivoPresetList::AddParameter},
      {"DeleteParameter", &PepKivoPresetList::DeleteParameter},
      {"AddParameterByModule", &PepKivoPresetList::AddParameterByModule},
      {"ParameterCount", &PepKivoPresetList::ParameterCount},
      {"ParameterByIndex", &PepKivoPresetList::ParameterByIndex},
      {"ParameterByUUID", &PepKivoPresetList::ParameterByUUID},
      {"ParameterIndex", &PepKivoPresetList::ParameterIndex},
      {"Owner", &PepKivoPresetList::Owner},
      {"OwnerUUID", &PepKivoPresetList::OwnerUUID},
      {"OwnerContextID", &PepKivoPresetList::OwnerContextID},
      {"OwnerVersion", &PepKivoPresetList::OwnerVersion},
      {"RestoreCompare", &PepKivoPresetList::RestoreCompare},
      {"RestoreLastRestored", &PepKivoPresetList::RestoreLastRestored},
      {"StoreComparePreset", &PepKivoPresetList::StoreComparePreset},
      {"AddExternalList", &PepKivoPresetList::AddExternalList},
      {"InsertExternalList", &PepKivoPresetList::InsertExternalList},
      {"DeleteExternalList", &PepKivoPresetList::DeleteExternalList},
      {"ExternalListCount", &PepKivoPresetList::ExternalListCount},
      {"ExternalListByIndex", &PepKivoPresetList::ExternalListByIndex},
      {"ExternalListIndex", &PepKivoPresetList::ExternalListIndex},
      {"ExternalPresetListByIndex", &PepKivoPresetList::ExternalPresetListByIndex},
      {"FixedBankPresetCount", &PepKivoPresetList::FixedBankPresetCount},
      {"FixedBankCount", &PepKivoPresetList::FixedBankCount},
      {"CompareCurrentValuesWithLastRestored", &PepKivoPresetList::CompareCurrentValuesWithLastRestored},
      {"ComparePresetWithCurrentValues", &PepKivoPresetList::ComparePresetWithCurrentValues},
      {"LastRestoredPreset", &PepKivoPresetList::LastRestoredPreset},
      {"Comparing", &PepKivoPresetList::Comparing},
      {"AddFile", &PepKivoPresetList::AddFile},
      {"DeleteFile", &PepKivoPresetList::DeleteFile},
      {"FileCount", &PepKivoPresetList::FileCount},
      {"FileByIndex", &PepKivoPresetList::FileByIndex},
      {"CheckFileHeader", &PepKivoPresetList::CheckFileHeader},
      {"Name", &PepKivoPresetList::Name},
      {"Public", &PepKivoPresetList::Public},
      {"Version", &PepKivoPresetList::Version},
      {"FreezeGroup", &PepKivoPresetList::FreezeGroup},
  };
  // The array size comes from the rows, so a forgotten or extra row stops the build. Only the
  // number is compared: a row bound to the wrong method would still compile.
  static_assert(sizeof methods / sizeof methods[0] == kMethodCount, "one row per method");
  SetUpScriptClass<PepKivoPresetList>("PepKivoPresetList", "PepKivoBase", methods);
}

// Shared body of AddPCParameter and AddPCParameters. The label is passed in so that an exception
// names the method the script called. All arguments are checked first, then the list is fetched,
// and only then are keys made, so no key is created that nobody would take over.
int PepKivoPresetList::AddHostParameters(ROCParams* args, ROCParam** result, const char* label, bool array) {
  ROCParam* given = nullptr;
  RIOObject* single = nullptr;
  if (array) {
    if (int error = ScriptArgs::RequiredArgument(args, result, label, "Parameters", ROC_ARRAY, 1, &given))
      return error;
  } else {
    if (int error = ScriptArgs::RequiredArgument(args, result, label, "Parameter", ROC_OBJECT, 1, &given))
      return error;
    // The single form is strict: an object of another kind is an error. The array form below
    // checks only that it was given an array and is lenient about what is in it.
    if (int error = ScriptArgs::CheckHostObjectKind(given, result, label, "Parameter", 1, &RIOObject::isROCParameter,
                                                    "ROCParameter", &single))
      return error;
  }
  RODModule* root = nullptr;
  // The root is checked before the list is looked at, so a wrong RootModule is reported even if
  // there is no list to change.
  if (int error = RootArgument(args, result, label, &root)) return error;
  CPresetList* list = List();
  if (!list) return AnswerNothing(result);
  if (!array) {
    // The list takes the key over; nothing here deletes it. Where the key matches a module
    // parameter, the list afterwards holds that parameter in its place.
    list->AddParameter(KeyOfHostParameter(single, root));
    return AnswerNothing(result);
  }
  // Elements that are no host parameters are passed over.
  for (uint32_t i = 0; i < given->ElementCount(); ++i) {
    // An element can be missing or of another type, so its type is tested before Object() is asked
    // for, and the object's kind before a key is made.
    const ROCParam* element = given->Element(i);
    RIOObject* object = element && element->Type() == ROC_OBJECT ? element->Object() : nullptr;
    if (object && object->isROCParameter()) list->AddParameter(KeyOfHostParameter(object, root));
  }
  return AnswerNothing(result);
}

int PepKivoPresetList::AddPCParameter(ROCParams* args, ROCParam** result) {
  return AddHostParameters(args, result, LABEL(AddPCParameter), false);
}

int PepKivoPresetList::AddPCParameters(ROCParams* args, ROCParam** result) {
  return AddHostParameters(args, result, LABEL(AddPCParameters), true);
}

// Adds a module parameter by its UUID. The ContextID is taken from the argument and not from the
// parameter, so a parameter of another module given without ContextID is looked up in the list's
// own module.
int PepKivoPresetList::AddParameter(ROCParams* args, ROCParam** result) {
  CParameter* parameter = nullptr;
  if (int error = ObjectOfClass(args, result, LABEL(AddParameter), "Parameter", 1, "PepKivoParameter", &parameter))
    return error;
  ROCParam* contextID = nullptr;
  if (int error = ScriptArgs::OptionalArgument(args, result, LABEL(AddParameter), "ContextID", ROC_INT, 2, &contextID))
    return error;
  CPresetList* list = List();
  if (list && parameter) {
    // This is a copy, so replacing the ContextID below leaves the passed parameter's own Key
    // alone.
    UuidRef key = parameter->Key;
    // An absent argument gives 0, the list's own module; 2 gives the module with ContextID 2.
    key.contextId = contextID ? static_cast<uint32_t>(contextID->Int()) : 0u;
    list->AddParameter(NewKey(key));
  }
  return AnswerNothing(result);
}

// Takes the parameter out of the list without destroying it. A key that belonged to the list alone
// must then be deleted by whoever still holds it. A null object is accepted and removes nothing.
int PepKivoPresetList::DeleteParameter(ROCParams* args, ROCParam** result) {
  CUnresolvedParameter* parameter = nullptr;
  if (int error = ObjectOfClassOrNull(args, result, LABEL(DeleteParameter), "Parameter", 1,
                                      "PepUnresolvedKivoParameter", &parameter))
    return error;
  if (CPresetList* list = List()) list->TakeParameter(parameter);
  return AnswerNothing(result);
}

// Adds one key for each parameter of the module. Unlike AddParameter it keeps the ContextID in
// each parameter's key, so the entries lead back to the given module and not to the list's own.
int PepKivoPresetList::AddParameterByModule(ROCParams* args, ROCParam** result) {
  CModule* module = nullptr;
  if (int error = ObjectOfClass(args, result, LABEL(AddParameterByModule), "kivoModule", 1, "PepKivoModule", &module))
    return error;
  CPresetList* list = List();
  // Empty parameter slots are skipped. Nothing here looks for parameters already in the list, so
  // adding the same module twice enters them twice.
  if (list && module)
    for (int32_t i = 0; i < module->ParameterCount(); ++i)
      if (CUnresolvedParameter* parameter = module->ParameterAt(i)) list->AddParameter(NewKey(parameter->Key));
  return AnswerNothing(result);
}

int PepKivoPresetList::ParameterCount(ROCParams*, ROCParam** result) {
  CPresetList* list = List();
  return AnswerLong(result, list ? list->ParameterCount() : 0);
}

// The index counts from 0. One outside the list, such as -1 or the count itself, answers null and
// is no error.
int PepKivoPresetList::ParameterByIndex(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(ParameterByIndex), "Index", &index)) return error;
  CPresetList* list = List();
  return AnswerObject(result, list ? list->ParameterAt(index) : nullptr);
}

int PepKivoPresetList::ParameterByUUID(ROCParams* args, ROCParam** result) {
  ROCParam* text = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(ParameterByUUID), "UUID", ROC_STRING, 1, &text))
    return error;
  CPresetList* list = List();
  UuidRef key;
  // Text that does not parse as a UUID answers null, the same as a UUID the list does not hold; a
  // script cannot tell the two apart.
  if (!list || !SetUuidFromText(key, text->String())) return AnswerObject(result, nullptr);
  // Only the UUID part goes into the search, so an entry is found whichever module it belongs to.
  return AnswerObject(result, list->ParameterByUUID(key.uuid));
}

// Answers the position from 0, or -1 for a parameter that is not in the list, for a null object
// and for a missing list.
int PepKivoPresetList::ParameterIndex(ROCParams* args, ROCParam** result) {
  CUnresolvedParameter* parameter = nullptr;
  if (int error = ObjectOfClassOrNull(args, result, LABEL(ParameterIndex), "Parameter", 1,
                                      "PepUnresolvedKivoParameter", &parameter))
    return error;
  CPresetList* list = List();
  return AnswerLong(result, list ? list->ParameterIndex(parameter) : -1);
}

int PepKivoPresetList::Owner(ROCParams*, ROCParam** result) {
  CPresetList* list = List();
  return AnswerObject(result, list ? list->Owner() : nullptr);
}

// Reads and writes the UUID of the module that owns the list, so a new value renames the module
// itself for everything that refers to it by key. The ContextID in the same key is kept.
int PepKivoPresetList::OwnerUUID(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  CModule* owner = list ? list->Owner() : nullptr;
  return TextField(args, result, LABEL(OwnerUUID), "NewUUID", owner ? UuidText(owner->Info.Key) : "",
                   [owner](const char* text) {
                     if (owner) SetUuidFromText(owner->Info.Key, text);
                   });
}

// Changes the module too, and does so through SetContextID rather than by writing the key. The
// list keeps its owner when the number changes.
int PepKivoPresetList::OwnerContextID(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  CModule* owner = list ? list->Owner() : nullptr;
  return IntField(args, result, LABEL(OwnerContextID), "NewContextID", owner ? owner->ContextID() : 0,
                  [owner](int32_t id) {
                    if (owner) owner->SetContextID(id);
                  });
}

// Answers 0 and drops a new value, since the setter does nothing. The argument is still checked,
// so text in place of a number is refused.
int PepKivoPresetList::OwnerVersion(ROCParams* args, ROCParam** result) {
  return IntField(args, result, LABEL(OwnerVersion), "NewVersion", 0, [](int32_t) {});
}

// Goes back to the values kept by StoreComparePreset and ends the comparison. The usual order is
// StoreComparePreset, RestoreLastRestored to hear the stored preset, then RestoreCompare.
int PepKivoPresetList::RestoreCompare(ROCParams*, ROCParam** result) {
  if (CPresetList* list = List()) list->RestoreCompare();
  return AnswerNothing(result);
}

// Puts the values of LastRestoredPreset back into the parameters and leaves the list comparing.
// Edits made since are lost unless StoreComparePreset kept them before.
int PepKivoPresetList::RestoreLastRestored(ROCParams*, ROCParam** result) {
  if (CPresetList* list = List()) list->RestoreLastRestored();
  return AnswerNothing(result);
}

int PepKivoPresetList::StoreComparePreset(ROCParams*, ROCParam** result) {
  if (CPresetList* list = List()) list->StoreComparePreset();
  return AnswerNothing(result);
}

// Appends by inserting at the current count. The null means that no target list is given, so the
// new link has still to be pointed at one.
int PepKivoPresetList::AddExternalList(ROCParams*, ROCParam** result) {
  CPresetList* list = List();
  return AnswerObject(result, list ? list->InsertExternalList(list->ExternalListCount(), nullptr) : nullptr);
}

// The index is clamped, not refused: -5 inserts at the front.
int PepKivoPresetList::InsertExternalList(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(InsertExternalList), "InsertIndex", &index)) return error;
  CPresetList* list = List();
  return AnswerObject(result, list ? list->InsertExternalList(index, nullptr) : nullptr);
}

// The argument is the list a link points at, not the link itself; links are matched by the module
// that owns this target.
int PepKivoPresetList::DeleteExternalList(ROCParams* args, ROCParam** result) {
  CPresetList* target = nullptr;
  if (int error = ObjectOfClass(args, result, LABEL(DeleteExternalList), "NewKivoPresetList", 1, "PepKivoPresetList",
                                &target))
    return error;
  if (CPresetList* list = List()) list->DeleteExternalList(target);
  return AnswerNothing(result);
}

// Growing adds links without a target and shrinking drops links from the end. A negative count is
// ignored, and 0 removes them all.
int PepKivoPresetList::ExternalListCount(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  return IntField(args, result, LABEL(ExternalListCount), "NewCount", list ? list->ExternalListCount() : 0,
                  [list](int32_t count) {
                    if (list) list->SetExternalListCount(count);
                  });
}

// Answers the link object itself. ExternalPresetListByIndex takes the same index but follows the
// link and answers the list it points at.
int PepKivoPresetList::ExternalListByIndex(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(ExternalListByIndex), "Index", &index)) return error;
  CPresetList* list = List();
  return AnswerObject(result, list ? list->ExternalListAt(index) : nullptr);
}

int PepKivoPresetList::ExternalListIndex(ROCParams* args, ROCParam** result) {
  CExternalPresetList* link = nullptr;
  if (int error = ObjectOfClass(args, result, LABEL(ExternalListIndex), "AKivoExternalPresetList", 1,
                                "PepKivoExternalPresetList", &link))
    return error;
  CPresetList* list = List();
  return AnswerLong(result, list ? list->ExternalListPosition(link) : -1);
}

// The target is looked up at the time of the call from the link's key and index, so the answer
// changes when either is rewritten.
int PepKivoPresetList::ExternalPresetListByIndex(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(ExternalPresetListByIndex), "Index", &index)) return error;
  CPresetList* list = List();
  return AnswerObject(result, list ? list->ExternalPresetListByIndex(index) : nullptr);
}

int PepKivoPresetList::FixedBankPresetCount(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  return IntField(args, result, LABEL(FixedBankPresetCount), "NewFixedBankPresetCount",
                  list ? list->FixedBankPresetCount : 0, [list](int32_t count) {
                    if (list) list->FixedBankPresetCount = count;
                  });
}

int PepKivoPresetList::FixedBankCount(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  return IntField(args, result, LABEL(FixedBankCount), "NewFixedBankCount", list ? list->FixedBankCount : 0,
                  [list](int32_t count) {
                    if (list) list->FixedBankCount = count;
                  });
}

// True means the current values equal those of the last restored preset. Without a list the answer
// is false, the same as for a difference.
int PepKivoPresetList::CompareCurrentValuesWithLastRestored(ROCParams*, ROCParam** result) {
  CPresetList* list = List();
  return Answer(result, list && list->LastRestoredPreset.CompareWithList(list));
}

int PepKivoPresetList::ComparePresetWithCurrentValues(ROCParams* args, ROCParam** result) {
  CPreset* preset = nullptr;
  if (int error = ObjectOfClass(args, result, LABEL(ComparePresetWithCurrentValues), "AKivoPreset", 1,
                                "PepKivoPreset", &preset))
    return error;
  CPresetList* list = List();
  return Answer(result, list && preset && preset->CompareWithList(list));
}

// The answer is the preset inside the list, not a copy: changes made through it change what
// RestoreLastRestored plays back, and it lasts no longer than the list.
int PepKivoPresetList::LastRestoredPreset(ROCParams*, ROCParam** result) {
  CPresetList* list = List();
  return AnswerObject(result, list ? &list->LastRestoredPreset : nullptr);
}

int PepKivoPresetList::Comparing(ROCParams*, ROCParam** result) {
  CPresetList* list = List();
  return Answer(result, list && list->Comparing);
}

// The new file has this list as its owner, unlike the files that a higher FileCount creates.
int PepKivoPresetList::AddFile(ROCParams*, ROCParam** result) {
  CPresetList* list = List();
  return AnswerObject(result, list ? list->AddFile() : nullptr);
}

// A null file is allowed and answers null. Without a list the given file is handed back as it
// came.
int PepKivoPresetList::DeleteFile(ROCParams* args, ROCParam** result) {
  CPresetFile* file = nullptr;
  if (int error =
          ObjectOfClassOrNull(args, result, LABEL(DeleteFile), "NewKivoPresetFile", 1, "PepKivoPresetFile", &file))
    return error;
  CPresetList* list = List();
  return AnswerObject(result, list ? list->DeleteFile(file) : file);
}

// Raising the count fills the new slots with files that have no owner. Lowering it drops files
// from the end and clears LastRestoredFile if that was one of them.
int PepKivoPresetList::FileCount(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  return IntField(args, result, LABEL(FileCount), "NewCount", list ? list->FileCount() : 0, [list](int32_t count) {
    if (list) list->SetFileCount(count);
  });
}

int PepKivoPresetList::FileByIndex(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(FileByIndex), "Index", &index)) return error;
  CPresetList* list = List();
  return AnswerObject(result, list ? list->FileAt(index) : nullptr);
}

// Tests whether a file would suit this list without loading it. The answer is -1 if the file
// cannot be opened, otherwise the verdict from its header, where 0 means that it fits.
int PepKivoPresetList::CheckFileHeader(ROCParams* args, ROCParam** result) {
  ROCParam* path = nullptr;
  if (int error =
          ScriptArgs::RequiredArgument(args, result, LABEL(CheckFileHeader), "FilePath", ROC_STRING, 1, &path))
    return error;
  CPresetList* list = List();
  // A scratch file of the list, read-only: the list and its files stay as
  // they are.
  CPresetFile scratch(list);
  // Opening has to come first, and its failure has its own answer so that a missing file is not
  // taken for one with a bad header.
  if (!scratch.OpenStream(path->String())) return AnswerLong(result, -1);
  PresetFileHeader header;
  // The verdict is read from header.result and not from a return value, so a file that is no
  // preset file gets its answer the same way.
  scratch.ReadHeader(&header);
  return AnswerLong(result, header.result);
}

int PepKivoPresetList::Name(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  return TextField(args, result, LABEL(Name), "Name", list ? TextOf(list->Name) : "", [list](const char* text) {
    if (list) list->Name.SetCString(text);
  });
}

// Public, Version and FreezeGroup share the one Flags word. Each setter therefore replaces only
// its own bits; assigning Flags directly would wipe the other two.
int PepKivoPresetList::Public(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  return BoolField(args, result, LABEL(Public), "NewPublic", list && (list->Flags & CPresetList::kPublic) != 0,
                   [list](bool on) {
                     if (list) list->Flags = WithFlag(list->Flags, CPresetList::kPublic, on);
                   });
}

// Version fills the low 16 bits and higher bits of the argument are cut off without an error:
// 70000 is stored as 70000 - 65536 = 4464.
int PepKivoPresetList::Version(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  return IntField(args, result, LABEL(Version), "NewVersion", list ? static_cast<int32_t>(list->Version()) : 0,
                  [list](int32_t version) {
                    if (list) list->Flags = WithField(list->Flags, CPresetList::kVersionMask, 0, version);
                  });
}

// The group has four bits, so 17 is stored as 1 and the bits beside the field stay unchanged.
int PepKivoPresetList::FreezeGroup(ROCParams* args, ROCParam** result) {
  CPresetList* list = List();
  return IntField(args, result, LABEL(FreezeGroup), "NewFreezeGroup", list ? list->FreezeGroup() : 0,
                  [list](int32_t group) {
                    if (list)
                      list->Flags = WithField(list->Flags, CPresetList::kFreezeGroupMask,
                                              CPresetList::kFreezeGroupShift, group);
                  });
}
#undef LABEL

// --- PepKivoExternalPresetList ------------------------------------------------

#define LABEL(method) "PepKivoExternalPresetList::" #method

void PepKivoExternalPresetList::SetUp() {
  static const ScriptMethod<PepKivoExternalPresetList> methods[] = {
      {"PresetList", &PepKivoExternalPresetList::PresetList},
      {"PresetListIndex", &PepKivoExternalPresetList::PresetListIndex},
      {"AsReference", &PepKivoExternalPresetList::AsReference},
      {"OwnerUUID", &PepKivoExternalPresetList::OwnerUUID},
      {"OwnerContextID", &PepKivoExternalPresetList::OwnerContextID},
      {"FreezeGroup", &PepKivoExternalPresetList::FreezeGroup},
  };
  static_assert(sizeof methods / sizeof methods[0] == kMethodCount, "one row per method");
  SetUpScriptClass<PepKivoExternalPresetList>("PepKivoExternalPresetList", "PepKivoBase", methods);
}

// Points the link at a list by noting the list's position in its module and the module's key; no
// pointer is kept. It only sets: the list is a required argument. A list without an owner cannot
// be described this way and leaves the link as it was.
int PepKivoExternalPresetList::PresetList(ROCParams* args, ROCParam** result) {
  CPresetList* target = nullptr;
  if (int error =
          ObjectOfClass(args, result, LABEL(PresetList), "NewKivoPresetList", 1, "PepKivoPresetList", &target))
    return error;
  CExternalPresetList* link = Link();
  CModule* module = target ? target->Owner() : nullptr;
  if (link && module) {
    // The position goes into the low bits of the link word and leaves the rest: 0xC1000000 with
    // position 1 becomes 0xC1000001.
    link->SetPresetListIndex(static_cast<uint32_t>(module->PresetListIndex(target)));
    // Copies the UUID and the ContextID together, so index and key describe the same list.
    link->Target = module->Info.Key;
  }
  return AnswerNothing(result);
}

// The index has 16 bits: 0x10000 is stored as 0. Whether the target module has such a list is not
// checked here.
int PepKivoExternalPresetList::PresetListIndex(ROCParams* args, ROCParam** result) {
  CExternalPresetList* link = Link();
  return IntField(args, result, LABEL(PresetListIndex), "NewPresetListIndex",
                  link ? static_cast<int32_t>(link->PresetListIndex()) : 0, [link](int32_t index) {
                    if (link) link->SetPresetListIndex(static_cast<uint32_t>(index));
                  });
}

// The flag is one bit of the same word that holds the index and the freeze group, so it is set and
// cleared by mask.
int PepKivoExternalPresetList::AsReference(ROCParams* args, ROCParam** result) {
  CExternalPresetList* link = Link();
  return BoolField(args, result, LABEL(AsReference), "NewAsReference",
                   link && (link->Link & CExternalPresetList::kAsReference) != 0, [link](bool on) {
                     if (link) link->Link = WithFlag(link->Link, CExternalPresetList::kAsReference, on);
                   });
}

// Rewrites only the UUID of the target key and keeps its ContextID. Unlike the row of the same
// name on a preset list, it changes where the link points and not the module.
int PepKivoExternalPresetList::OwnerUUID(ROCParams* args, ROCParam** result) {
  CExternalPresetList* link = Link();
  return TextField(args, result, LABEL(OwnerUUID), "NewUUID", link ? UuidText(link->Target) : "",
                   [link](const char* text) {
                     if (link) SetUuidFromText(link->Target, text);
                   });
}

// Writes into the link's own copy of the key, so no module is renumbered. The link finds a list
// again only if a module matches the new key.
int PepKivoExternalPresetList::OwnerContextID(ROCParams* args, ROCParam** result) {
  CExternalPresetList* link = Link();
  return IntField(args, result, LABEL(OwnerContextID), "NewContextID", link ? link->TargetContextID() : 0,
                  [link](int32_t id) {
                    if (link) link->Target.contextId = static_cast<uint32_t>(id);
                  });
}

// Four bits again, so 17 becomes 1, but at the link's own shift, which differs from the one in a
// preset list's Flags.
int PepKivoExternalPresetList::FreezeGroup(ROCParams* args, ROCParam** result) {
  CExternalPresetList* link = Link();
  return IntField(args, result, LABEL(FreezeGroup), "NewFreezeGroup",
                  link ? static_cast<int32_t>(link->FreezeGroup()) : 0, [link](int32_t group) {
                    if (link)
                      link->Link = WithField(link->Link, CExternalPresetList::kFreezeGroupMask,
                                             CExternalPresetList::kFreezeGroupShift, group);
                  });
}
#undef LABEL
