// Script methods of the program lifecycle: read, find, create, write, the file
// name and the program's state.
#include "platform/akai/akaiProgram.h"
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerMethodLabel.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

// Passed to the checks and to NoProgram, so that a failure names the script method it came from.
const char kRead[] = "PepSamplerProgram::Read";
const char kFind[] = "PepSamplerProgram::Find";
const char kCreate[] = "PepSamplerProgram::Create";
const char kWrite[] = "PepSamplerProgram::Write";
const char kFileName[] = "PepSamplerProgram::FileName";
const char kUnique[] = "PepSamplerProgram::SetUniqueFilePath";
const char kDirty[] = "PepSamplerProgram::Dirty";

}  // namespace

// The arguments are checked in order before anything is read, so a wrong type in the third leaves
// the editor as it was. No loaded program is needed.
int PepSamplerProgram::Read(ROCParams* args, ROCParam** result) {
    if (int f = CheckType(args, 1, ROC_STRING, true, kRead, "PrgName", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, kRead, "LoadSmpl", result)) return f;
    if (int f = CheckType(args, 3, ROC_INT, false, kRead, "MC", result)) return f;
    ROCParam* load = Present(args, 2);
    ROCParam* mc = Present(args, 3);
    int32_t channel = mc ? mc->Int() : 0;
    // The first argument can be used without a null test because the required check above has
    // passed. The channel goes by pointer so that an omitted MC, passed as null, differs from a
    // given 0. LoadSmpl counts as 1 when omitted.
    bool ok = ReadProgram(Present(args, 1)->String(), load ? load->Int() : 1, mc ? &channel : nullptr);
    return Answer(result, newROCParam(ok));
}

int PepSamplerProgram::Find(ROCParams* args, ROCParam** result) {
    if (int f = CheckType(args, 1, ROC_STRING, true, kFind, "PrgName", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, kFind, "MC", result)) return f;
    ROCParam* mc = Present(args, 2);
    int32_t channel = mc ? mc->Int() : 0;
    // The same null-or-pointer passing of the channel as in Read, though MC is the second argument
    // here.
    bool ok = FindProgram(Present(args, 1)->String(), mc ? &channel : nullptr);
    return Answer(result, newROCParam(ok));
}

int PepSamplerProgram::Create(ROCParams* args, ROCParam** result) {
    // The argument must be given but may hold no object: a call with an empty object reference
    // passes this check and still goes on to CreateProgram.
    if (int f = CheckAlgo(args, 1, true, kCreate, "ProgramToCopy", result)) return f;
    if (int f = CheckType(args, 2, ROC_BOOL, false, kCreate, "CopySamples", result)) return f;
    ROCParam* copy = Present(args, 2);
    const PepSamplerProgram* source = EditorBehind(Present(args, 1));
    // Samples are copied unless the script passes false.
    bool ok = CreateProgram(source, copy ? copy->Bool() : true);
    return Answer(result, newROCParam(ok));
}

int PepSamplerProgram::Write(ROCParams* args, ROCParam** result) {
    // Comes before the argument checks, so with no program loaded even a call with wrong types
    // reports the missing program.
    if (!Program()) return NoProgram(kWrite, result);
    if (int f = CheckType(args, 1, ROC_STRING, false, kWrite, "PrgPath", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, kWrite, "WriteMode", result)) return f;
    ROCParam* path = Present(args, 1);
    ROCParam* mode = Present(args, 2);
    // An omitted path is handed on as null, not as an empty string, and an omitted mode as 51.
    bool ok = WriteProgram(path ? path->String() : nullptr, mode ? mode->Int() : 51);
    return Answer(result, newROCParam(ok));
}

int PepSamplerProgram::FileName(ROCParams* args, ROCParam** result) {
    if (!Program()) return NoProgram(kFileName, result);
    if (int f = CheckType(args, 1, ROC_STRING, false, kFileName, "NewFileName", result)) return f;
    // Copied before the name is set, so the script gets the former name back; without an argument
    // the call only reads. The qualification is needed because the script method of the same name
    // hides the editor's own.
    std::string old = SamplerEditor::FileName();
    if (ROCParam* name = Present(args, 1)) SetFileName(name->String());
    return Answer(result, newROCParam(old.c_str()));
}

int PepSamplerProgram::SetUniqueFilePath(ROCParams*, ROCParam** result) {
    if (!Program()) return NoProgram(kUnique, result);
    std::string path = SamplerEditor::SetUniqueFilePath();
    return Answer(result, newROCParam(path.c_str()));
}

int PepSamplerProgram::IsValid(ROCParams*, ROCParam** result) {
    // Answers without a loaded program too, so a script can ask this before it calls methods that
    // would fail with NoProgram.
    return Answer(result, newROCParam(SamplerEditor::IsValid()));
}

int PepSamplerProgram::IsLocked(ROCParams*, ROCParam** result) {
    return Answer(result, newROCParam(SamplerEditor::IsLocked()));
}

int PepSamplerProgram::Dirty(ROCParams* args, ROCParam** result) {
    if (int f = CheckType(args, 1, ROC_BOOL, false, kDirty, "NewDirty", result)) return f;
    // Read before the flag is changed: Dirty(false) on a changed program answers true. The answer
    // covers the samples as well as the program.
    bool answer = ProgramOrSamplesDirty();
    if (ROCParam* dirty = Present(args, 1)) SetDirty(dirty->Bool());
    return Answer(result, newROCParam(answer));
}
