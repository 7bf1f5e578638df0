/*
 * Lets scripts list, find, create and delete the modules of a performance, create or load its
 * display, and write the file that ties its parameters to DSP addresses of a host project.
 * Arguments are checked first, and a checker's nonzero code is returned at once with the error in
 * the result. The model object then comes from Perf(), which may be null; the calls then answer
 * null, false or 0, or write a mapping without parameters. Shrinking the module list and deleting
 * a single module share one removal path, so the engine sees both in the same way.
 */
#include "plugin/pepkivo/model/PepKivoPerformance.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/base/objects/ROCAtom.h"
#include "platform/base/objects/RODModule.h"
#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileReplacement.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/model/performance/CDevice.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/displays/PerformanceDisplay.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

// Joins two string literals at compile time, so LABEL(Display) is "PepKivoPerformance::Display".
// The label opens the error text a script gets, and the argument must match the method's name.
#define LABEL(method) "PepKivoPerformance::" #method

using namespace ModelRows;

void PepKivoPerformance::SetUp() {
  static const ScriptMethod<PepKivoPerformance> methods[] = {
      {"CreateModule", &PepKivoPerformance::CreateModule},
      {"LoadModule", &PepKivoPerformance::LoadModule},
      {"CreateDevice", &PepKivoPerformance::CreateDevice},
      {"ModuleCount", &PepKivoPerformance::ModuleCount},
      {"ModuleByIndex", &PepKivoPerformance::ModuleByIndex},
      {"ModuleByUUID", &PepKivoPerformance::ModuleByUUID},
      {"ModuleByContextID", &PepKivoPerformance::ModuleByContextID},
      {"DeleteModule", &PepKivoPerformance::DeleteModule},
      {"Display", &PepKivoPerformance::Display},
      {"LoadDisplay", &PepKivoPerformance::LoadDisplay},
      {"CreateDSPMapping", &PepKivoPerformance::CreateDSPMapping},
      {"Kivo", &PepKivoPerformance::Kivo},
  };
  // A new method needs a row above and a higher kMethodCount in the header. Changing one without
  // the other stops the build.
  static_assert(sizeof methods / sizeof methods[0] == kMethodCount, "one row per method");
  SetUpScriptClass<PepKivoPerformance>("PepKivoPerformance", "PepKivoModule", methods);
}

namespace {

// Takes a module out of its performance as the engine must see it go, then
// deletes it.
void DropModule(CPerformance* performance, CModule* module) {
  // A module made by ModuleCount has no owner; while it goes it must still
  // reach the performance's display, which may be showing its pages.
  if (module->Owner == nullptr) module->Owner = performance;
  // The module leaves the list before it is deleted, so the performance never holds a pointer to a
  // deleted module, and the engine can let go of it while it still exists.
  performance->RemoveModule(module);
  module->Delete();
}

}  // namespace

int PepKivoPerformance::CreateModule(ROCParams*, ROCParam** result) {
  CPerformance* performance = Perf();
  if (!performance) return AnswerObject(result, nullptr);
  auto* module = static_cast<CModule*>(CModule::Create());
  if (!module) return AnswerObject(result, nullptr);
  // A module made here has its owner from the start, unlike those that ModuleCount adds.
  module->Owner = performance;
  performance->AppendModule(module);
  return AnswerObject(result, module);
}

int PepKivoPerformance::LoadModule(ROCParams* args, ROCParam** result) {
  ROCParam* path = nullptr;
  // A nonzero code means that the result already holds the error, so nothing may be answered after
  // it.
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(LoadModule), "Path", ROC_STRING, 1, &path))
    return error;
  CPerformance* performance = Perf();
  return AnswerObject(result, performance ? performance->LoadModuleFile(path->String()) : nullptr);
}

// Works like CreateModule, but with a CDevice. The device joins the same list, so it counts in
// ModuleCount and is found by ModuleByIndex.
int PepKivoPerformance::CreateDevice(ROCParams*, ROCParam** result) {
  CPerformance* performance = Perf();
  if (!performance) return AnswerObject(result, nullptr);
  auto* device = static_cast<CDevice*>(CDevice::Create());
  if (!device) return AnswerObject(result, nullptr);
  device->Owner = performance;
  performance->AppendModule(device);
  return AnswerObject(result, device);
}

// Reads the number of modules, or sets it by removing or adding at the end of the list. The count
// is taken before the setter runs, so going from 2 to 4 answers 2.
int PepKivoPerformance::ModuleCount(ROCParams* args, ROCParam** result) {
  CPerformance* performance = Perf();
  return IntField(args, result, LABEL(ModuleCount), "NewCount", performance ? performance->ModuleCount() : 0,
                  [performance](int32_t count) {
                    // A negative count changes nothing, and the call still answers the present
                    // count.
                    if (!performance || count < 0) return;
                    // Modules go from the end, so the places of those that stay do not shift.
                    // Going from 4 to 1 drops index 3, then 2, then 1.
                    while (performance->ModuleCount() > count)
                      DropModule(performance, performance->ModuleAt(performance->ModuleCount() - 1));
                    while (performance->ModuleCount() < count) {
                      auto* module = static_cast<CModule*>(CModule::Create());
                      // When a module can't be made the loop ends early, and the list stays
                      // shorter than asked.
                      if (!module) return;
                      // The new module gets no Owner here. DropModule depends on that null to tell
                      // when it must fill the owner in.
                      performance->AppendModule(module);
                    }
                  });
}

// The index is the zero-based place in the list, so it changes when an earlier module is removed.
// Use ModuleByContextID for a lookup that does not depend on the order.
int PepKivoPerformance::ModuleByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(ModuleByIndex), "Index", ROC_INT, 1, &index))
    return error;
  CPerformance* performance = Perf();
  return AnswerObject(result, performance ? performance->ModuleAt(index->Int()) : nullptr);
}

// Looks a module up by UUID and ContextID together. Both arguments are required, and their
// positions count from 1. The performance itself can be the answer when the key is its own.
int PepKivoPerformance::ModuleByUUID(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(ModuleByUUID), {{"UUID", ROC_STRING}, {"ContextID", ROC_INT}}))
    return error;
  CPerformance* performance = Perf();
  if (!performance) return AnswerObject(result, nullptr);
  UuidRef key;
  SetUuidFromText(key, args->Arg(1)->String());
  key.contextId = static_cast<uint32_t>(args->Arg(2)->Int());
  return AnswerObject(result, performance->ModuleByUUID(key));
}

int PepKivoPerformance::ModuleByContextID(ROCParams* args, ROCParam** result) {
  ROCParam* id = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(ModuleByContextID), "ContextID", ROC_INT, 1, &id))
    return error;
  CPerformance* performance = Perf();
  return AnswerObject(result, performance ? performance->ModuleByContextID(id->Int()) : nullptr);
}

int PepKivoPerformance::DeleteModule(ROCParams* args, ROCParam** result) {
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(DeleteModule), "KModule", ROC_OBJECT, 1, &arg))
    return error;
  // An object argument that holds null is answered with false, not with an error, and it has to be
  // caught before the wrapper check.
  if (!arg->Object()) return Answer(result, false);
  PepDispatch* wrapper = nullptr;
  if (int error =
          ScriptArgs::CheckWrapperClass(arg, result, LABEL(DeleteModule), "KModule", 1, "PepKivoModule", &wrapper))
    return error;
  CPerformance* performance = Perf();
  // The performance's script class derives from PepKivoModule, so a performance passes the class
  // check above. That is why it is ruled out by pointer below, along with modules that sit in
  // another performance's list.
  auto* module = dynamic_cast<CModule*>(arg->Object());
  // Only a module of this performance goes, never the performance itself.
  if (!performance || !module || module == performance || performance->Modules.Find(module) < 0)
    return Answer(result, false);
  DropModule(performance, module);
  return Answer(result, true);
}

// Answers the display, and makes a menu display first if there is none and CreateKivo is true. An
// existing display is never replaced.
int PepKivoPerformance::Display(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(Display), {{"CreateKivo", ROC_BOOL, true}})) return error;
  CPerformance* performance = Perf();
  if (performance == nullptr) return AnswerObject(result, nullptr);
  // The argument is optional, so the list may be null or empty. Both are tested before Arg(1) is
  // read.
  if (performance->Display == nullptr && args != nullptr && args->Has(1) && args->Arg(1)->Bool()) {
    if (CPersistent* display = CreateObjectByType(kObjectTypeMenuDisplay)) {
      // The owner is set before the display is handed to the performance, so it is never installed
      // without one.
      display->SetOwner(performance);
      performance->SetDisplay(display);
    }
  }
  return AnswerObject(result, performance->Display);
}

// Reads a file into the display that is already there. It makes none, so without a display the
// answer is null and a script has to call Display with true first.
int PepKivoPerformance::LoadDisplay(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(LoadDisplay), {{"Path", ROC_STRING}})) return error;
  CPerformance* performance = Perf();
  if (performance == nullptr) return AnswerObject(result, nullptr);
  std::unique_ptr<FileWordStream> file(OpenDeviceFile(wxString::FromUTF8(args->Arg(1)->String()), "rb"));
  CPersistent* display = performance->Display;
  if (file == nullptr || display == nullptr) return AnswerObject(result, nullptr);
  // Another stored type reads nothing (and is reported).
  display->ReadTyped(*file);
  // Attaching comes after the read, when the new contents are in place. Another kind of display
  // gives null here and is left as it is.
  if (PerformanceDisplay* menu = performance->MenuDisplay()) menu->Attach(performance, nullptr);
  file->Close();
  return AnswerObject(result, display);
}

// Writes one record for each parameter that has DSP addresses in the project: four key words, the
// module's ContextID, the number n of pairs, then n pairs of words. A parameter with two addresses
// takes 4 + 2 + 4 = 10 words.
int PepKivoPerformance::CreateDSPMapping(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(CreateDSPMapping),
                                    {{"Project", ROC_OBJECT, false, "ROCAlgo"}, {"Path", ROC_STRING}}))
    return error;
  RIOObject* project = args->Arg(1)->Object();
  // The check above accepts an object argument that holds null, so this case needs its own error
  // before the project is used.
  if (!project) return PepArgValueException(result, LABEL(CreateDSPMapping), "Project", 1);
  RODModule* hostModule = static_cast<ROCAlgo*>(project)->GetModule();
  // This comes before the file is opened, so it happens even when the path can't be written.
  ROCAtom::SimCall(28);
  FileReplacement replacement(wxString::FromUTF8(args->Arg(2)->String()));
  if (!replacement.IsOpen()) return Answer(result, false);
  WordStream& file = replacement.Stream();
  CPerformance* performance = Perf();
  // Each address record is two words, so the buffer holds 1024. It is shared by all parameters,
  // and only the first 2 * n words belong to the current one.
  std::vector<uint32_t> records(2 * kMaxAddressRecords);
  auto walk = [&](CModule* module, RODModule* host) {
    // A module without a counterpart in the project writes nothing, and the walk goes on with the
    // next.
    if (!host) return;
    for (int32_t i = 0; i < module->ParameterCount(); ++i) {
      CUnresolvedParameter* parameter = module->ParameterAt(i);
      const hvUuid uuid = parameter->Key.GetUuid();
      ROCParameter* hostParameter = host->ParameterByUUID(uuid.bytes);
      if (!hostParameter || !hostParameter->pad) continue;
      // Whatever the pad answers, no more records than the buffer holds.
      const int n = std::min(hostParameter->pad->GetDSPAdresses(records.data(), kMaxAddressRecords),
                             kMaxAddressRecords);
      // Parameters without addresses get no head either, so a record in the file never has a count
      // of 0.
      if (n <= 0) continue;
      file.WriteWords(parameter->Key.uuid, 4);
      const uint32_t head[2] = {static_cast<uint32_t>(module->ContextID()), static_cast<uint32_t>(n)};
      file.WriteWords(head, 2);
      file.WriteWords(records.data(), 2 * n);
    }
  };
  if (performance) {
    // The performance is a module too. Its own parameters are matched with the project's top
    // module, and those of its modules with the child of the same ContextID.
    walk(performance, hostModule);
    for (int32_t i = 0; i < performance->ModuleCount(); ++i) {
      CModule* module = performance->ModuleAt(i);
      walk(module, hostModule ? hostModule->ChildByPCID(module->ContextID(), true) : nullptr);
    }
  }
  // The end mark is five words, one less than a record's head, with all bits set where a key would
  // stand. It is written even when no parameter was.
  const uint32_t end[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  file.WriteWords(end, 5);
  // A mapping whose writes failed is reported, never taken for whole.
  return Answer(result, replacement.Commit());
}

// Answers the instrument the performance belongs to, or null if it has none.
int PepKivoPerformance::Kivo(ROCParams*, ROCParam** result) {
  CPerformance* performance = Perf();
  return AnswerObject(result, performance ? static_cast<RIOObject*>(performance->Instrument) : nullptr);
}
