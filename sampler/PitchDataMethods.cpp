// Script methods that start, watch, cancel and clear pitch-data calculations
// and hand pitch data to scripts.
#include <cstdint>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/akai/genericSample.h"
#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/samples/SampleArgument.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/pitch/PitchDataManager.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

// The manager is made at load; a method called outside that time finds none.
CPitchDataManager* Manager() { return ThePitchDataManager(); }

// Follows argument 1 to its dispatch one link at a time and gives null as soon as a link is
// missing. PitchPad passes that null on to the manager rather than failing.
PepDispatch* ModuleScriptObject(ROCParams* args) {
    ROCParam* module = Present(args, 1);
    RIOObject* object = module ? module->Object() : nullptr;
    return object ? object->GetDispatch(false) : nullptr;
}

}  // namespace

// The five settings from position first on, stored into the editor whether
// given or not.
int PepSamplerProgram::StorePitchSettings(ROCParams* args, uint32_t first, const char* label, ROCParam** result) {
    // Same order as the arguments and as the indices given to integer() below; a new setting has
    // to be placed alike in all three.
    const char* names[] = {"MinPeriod", "MaxPeriod", "SmoothLength", "findPitchLen"};
    // The types of all five arguments are checked before a field is written, so a call that fails
    // here leaves the editor's earlier settings as they were.
    for (uint32_t i = 0; i < 4; ++i)
        if (int f = CheckType(args, first + i, ROC_INT, false, label, names[i], result)) return f;
    if (int f = CheckType(args, first + 4, ROC_DOUBLE, false, label, "RMSthres", result)) return f;
    // A setting left out takes the fallback, not the value of an earlier call: after 1000 and 60,
    // a call that gives only 2000 leaves maxPeriod at 50.
    auto integer = [&](uint32_t i, int32_t fallback) {
        ROCParam* v = Present(args, first + i);
        return v ? v->Int() : fallback;
    };
    minPeriod = integer(0, 2000);
    maxPeriod = integer(1, 50);
    smoothLength = integer(2, 0);
    findPitchLen = integer(3, 10);
    ROCParam* rms = Present(args, first + 4);
    rmsThreshold = rms ? rms->Double() : 1e-5;
    return 0;
}

// Gathers the editor's fields into one value for the manager. The Calc methods call it after
// StorePitchSettings, so it holds the settings of the same call.
PitchSettings PepSamplerProgram::CurrentPitchSettings() const {
    PitchSettings s;
    s.MinPeriod = minPeriod;
    s.MaxPeriod = maxPeriod;
    s.SmoothLength = smoothLength;
    s.findPitchLen = findPitchLen;
    s.RMSthres = rmsThreshold;
    return s;
}

// Shared body of the two callback methods; finish picks which of the manager's two pads gets the
// module. The argument is checked even when there is no manager, so a wrong one fails either way.
int PepSamplerProgram::PitchPad(const char* method, bool finish, ROCParams* args, ROCParam** result) {
    const std::string label = Label(method);
    if (int f = CheckAlgo(args, 1, true, label.c_str(), "CBModule", result)) return f;
    if (CPitchDataManager* m = Manager()) {
        if (finish)
            m->SetFinishPad(ModuleScriptObject(args));
        else
            m->SetProgressPad(ModuleScriptObject(args));
    }
    return AnswerNothing(result);
}

int PepSamplerProgram::PitchDataProgressCB(ROCParams* args, ROCParam** result) {
    return PitchPad("PitchDataProgressCB", false, args, result);
}

int PepSamplerProgram::PitchDataProgressCBFinish(ROCParams* args, ROCParam** result) {
    return PitchPad("PitchDataProgressCBFinish", true, args, result);
}

// Without a manager there is nothing to cancel, and the script gets the same empty answer.
int PepSamplerProgram::PitchDataCalcCancel(ROCParams*, ROCParam** result) {
    if (CPitchDataManager* m = Manager()) m->CancelAll();
    return AnswerNothing(result);
}

// A script can't tell a missing manager from an idle one: both answer 0. The three figures below
// follow the same rule.
int PepSamplerProgram::PitchDataCalculating(ROCParams*, ROCParam** result) {
    return AnswerLong(result, Manager() ? Manager()->Calculating() : 0);
}

int PepSamplerProgram::PitchDataTimeLeft(ROCParams*, ROCParam** result) {
    return AnswerLong(result, Manager() ? Manager()->TimeLeft() : 0);
}

int PepSamplerProgram::PitchDataTimeTotal(ROCParams*, ROCParam** result) {
    return AnswerLong(result, Manager() ? Manager()->TimeTotal() : 0);
}

int PepSamplerProgram::PitchDataProgressRatio(ROCParams*, ROCParam** result) {
    return AnswerLong(result, Manager() ? Manager()->ProgressRatio() : 0);
}

// The script's array goes to the manager, whose count is the answer. Without a manager the array
// is left untouched and the answer is 0.
int PepSamplerProgram::PitchDataCalcSamples(ROCParams* args, ROCParam** result) {
    const std::string label = Label("PitchDataCalcSamples");
    if (int f = CheckType(args, 1, ROC_ARRAY, true, label.c_str(), "SampleArray", result)) return f;
    return AnswerLong(result, Manager() ? Manager()->CurrentSampleNames(Present(args, 1)) : 0);
}

int PepSamplerProgram::CalcSamplePitch(ROCParams* args, ROCParam** result) {
    const std::string label = Label("CalcSamplePitch");
    CSample* object = nullptr;
    if (int f = SampleObjectKind(args, 1, 1, true, label.c_str(), "Sample", result, &object)) return f;
    // Stored before the sample is looked at, so a call that answers false below has still changed
    // the editor's settings.
    if (int f = StorePitchSettings(args, 2, label.c_str(), result)) return f;
    genericSample* s = object ? object->Sample() : nullptr;
    // A sample that has pitch data is not calculated again; a script that wants new figures calls
    // ClearSamplePitch first.
    if (!s || PitchDataEntries(s) != 0 || !Manager()) return AnswerFalse(result);
    return AnswerBool(result, Manager()->StartSampleCalculation(s, CurrentPitchSettings()));
}

int PepSamplerProgram::CalcKeygroupPitch(ROCParams* args, ROCParam** result) {
    const std::string label = Label("CalcKeygroupPitch");
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = CheckType(args, 1, ROC_INT, true, label.c_str(), "KeyGroupIndex", result)) return f;
    const int32_t kg = Present(args, 1)->Int();
    // Only an index too high raises the exception. With one keygroup, 1 fails here, while -1
    // passes, has its settings stored and is answered false below.
    if (kg >= Program()->keyGroupCount) return PepException(result, "%s: Keygroup index out of range!", label.c_str());
    if (int f = StorePitchSettings(args, 2, label.c_str(), result)) return f;
    if (Program()->sampleTable.empty() || kg < 0 || !Manager()) return AnswerFalse(result);
    return AnswerBool(result, Manager()->StartKeygroupCalculation(Program(), kg, CurrentPitchSettings()));
}

// No sample or keygroup comes before the settings here, so they start at argument 1 instead of 2.
int PepSamplerProgram::CalcProgramPitch(ROCParams* args, ROCParam** result) {
    const std::string label = Label("CalcProgramPitch");
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = StorePitchSettings(args, 1, label.c_str(), result)) return f;
    if (Program()->sampleTable.empty() || !Manager()) return AnswerFalse(result);
    return AnswerBool(result, Manager()->StartProgramCalculation(Program(), CurrentPitchSettings()));
}

int PepSamplerProgram::ClearProgramPitch(ROCParams*, ROCParam** result) {
    const std::string label = Label("ClearProgramPitch");
    if (!Program()) return NoProgram(label.c_str(), result);
    if (Program()->sampleTable.empty()) return AnswerFalse(result);
    // Walks the four zones of each keygroup, skipping zones without a sample. The answer is true
    // even when no sample had pitch data.
    for (int32_t kg = 0; kg < Program()->keyGroupCount; ++kg)
        for (int zone = 0; zone < 4; ++zone) {
            genericSample* s = Program()->zoneSample(kg, zone);
            if (!s) continue;
            SampleDeletionNotice(s);
            // Done before the test for empty data, because a sample still being calculated may
            // have none yet and must leave its worker all the same.
            TakeSampleFromPitchWorkers(s);
            // A sample used by two zones is met twice. The second time its data is already gone,
            // so the manager is told of the clearing once.
            if (s->getPitchData().empty()) continue;
            s->setPitchData(nullptr, 0);
            if (Manager()) Manager()->NotifyCleared(s->getName());
        }
    return AnswerBool(result, true);
}

int PepSamplerProgram::ClearSamplePitch(ROCParams* args, ROCParam** result) {
    const std::string label = Label("ClearSamplePitch");
    CSample* object = nullptr;
    if (int f = SampleObjectKind(args, 1, 1, true, label.c_str(), "Sample", result, &object)) return f;
    genericSample* s = object ? object->Sample() : nullptr;
    if (!s) return AnswerFalse(result);
    // The notice and the release from the workers come before the data goes, so that no worker is
    // still busy with the sample when it is cleared. Unlike ClearProgramPitch, this reports the
    // clearing even if there was no data.
    object->NotifyDeleting();
    TakeSampleFromPitchWorkers(s);
    s->clearPitchData();
    if (Manager()) Manager()->NotifyCleared(s->getName());
    return AnswerBool(result, true);
}

// Gives two results: the number of entries as the answer and the address of the first one written
// into argument 2. For a cleared sample both are 0.
int PepSamplerProgram::SampleGetPitchData(ROCParams* args, ROCParam** result) {
    const std::string label = Label("SampleGetPitchData");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_INT, true, label.c_str(), "Buffer", result)) return f;
    const float* address;
    const size_t entries = PitchDataEntries(object->Sample(), &address);
    // The whole address, at the pointer width of this machine.
    Present(args, 2)->SetInt(static_cast<int64_t>(reinterpret_cast<intptr_t>(address)));
    return AnswerLong(result, static_cast<long>(entries));
}

int PepSamplerProgram::SampleCompare(ROCParams* args, ROCParam** result) {
    const std::string label = Label("SampleCompare");
    CSample *first = nullptr, *second = nullptr;
    if (int f = SampleObjectKind(args, 1, 1, true, label.c_str(), "Sample1", result, &first)) return f;
    if (int f = SampleObjectKind(args, 2, 2, true, label.c_str(), "Sample2", result, &second)) return f;
    genericSample* a = first ? first->Sample() : nullptr;
    genericSample* b = second ? second->Sample() : nullptr;
    // Two arguments without a sample count as equal, whether the object is null or merely holds
    // none. If just one has a sample, the line below answers false.
    if (!a && !b) return AnswerBool(result, true);
    return AnswerBool(result, a && b && a->identity == b->identity);
}
