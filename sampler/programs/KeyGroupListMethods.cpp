// Script methods over the program's keygroup list: select, move, sort, find,
// create and delete. They neither mark the program changed nor notify.
#include "platform/akai/akaiProgram.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/programs/KeyGroupSort.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerMethodLabel.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

// Callers return this code at once, so nothing after a failed index check runs. The count itself
// is already out of range, since keygroups are numbered from 0.
int KeyGroupOutOfRange(const char* label, ROCParam** result) {
    return PepException(result, "%s: Keygroup index out of range!", label);
}

}  // namespace

// A single index answers the state before the change, while a negative index with a flag answers
// the flag just given. The index is checked before the type of SelectFlag, so a call with both
// wrong reports the index.
int PepSamplerProgram::KGSelect(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::KGSelect";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "KeyGroupIndex", result)) return f;
    int32_t index = Present(args, 1)->Int();
    akaiProgram* p = Program();
    if (index >= p->keyGroupCount) return KeyGroupOutOfRange(label, result);
    if (int f = CheckType(args, 2, ROC_BOOL, false, label, "SelectFlag", result)) return f;
    ROCParam* flag = Present(args, 2);
    if (index >= 0) {
        nimboKeyGroup* ext = p->ext(index);
        // Read before set8 below, or the caller would get the new state back. A keygroup without
        // an extended record answers false and takes nothing.
        bool selected = ext && ext->u8(nimboKg::Selected) != 0;
        if (flag && ext) ext->set8(nimboKg::Selected, flag->Bool() ? 1 : 0);
        return Answer(result, selected);
    }
    // Any negative index means all keygroups. There is no common state to report, so without a
    // flag the answer is false even when some are selected.
    if (!flag) return Answer(result, false);
    for (int kg = 0; kg < p->keyGroupCount; ++kg)
        if (nimboKeyGroup* ext = p->ext(kg)) ext->set8(nimboKg::Selected, flag->Bool() ? 1 : 0);
    return Answer(result, flag->Bool());
}

int PepSamplerProgram::KGMove(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::KGMove";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "From", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, true, label, "To", result)) return f;
    // Handed on as they are; the library refuses an index outside the list.
    Program()->moveKeyGroup(Present(args, 1)->Int(), Present(args, 2)->Int());
    return AnswerNothing(result);
}

// SortByData 100 sorts by the lowest key and 101 by the highest; another value leaves the order as
// it is and raises nothing. Any nonzero Direction sorts descending.
int PepSamplerProgram::KGSort(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::KGSort";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "SortByData", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, true, label, "Direction", result)) return f;
    int32_t by = Present(args, 1)->Int();
    bool descending = Present(args, 2)->Int() != 0;
    akaiProgram* p = Program();
    if (p->keyGroupCount <= 0 || (by != 100 && by != 101)) return AnswerNothing(result);
    const unsigned field = by == 100 ? akaiKg::LowKey : akaiKg::HighKey;
    // The sort reaches the list only through these callbacks. Keys are unsigned bytes, so 200
    // ranks above 90, and a move answering false ends the sort.
    SortKeyGroups([p] { return p->keyGroupCount; },
                  [p, field](int kg) { return p->keyGroup(kg) ? p->keyGroup(kg)->u8(field) : uint8_t{0}; },
                  [p](int from, int to) { return p->moveKeyGroup(from, to); }, descending);
    return AnswerNothing(result);
}

int PepSamplerProgram::KGFindByKey(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::KGFindByKey";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "KeyToFind", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label, "StartAt", result)) return f;
    int32_t key = Present(args, 1)->Int();
    ROCParam* start = Present(args, 2);
    akaiProgram* p = Program();
    // A missing or negative StartAt begins at 0. A start at or past the count skips the loop and
    // answers -1.
    for (int kg = start && start->Int() > 0 ? start->Int() : 0; kg < p->keyGroupCount; ++kg) {
        const akaiKeyGroup* k = p->keyGroup(kg);
        // Both ends of the range belong to it, so a keygroup from 60 to 60 is found by key 60. A
        // range whose low key lies above its high key matches no key.
        if (k && k->u8(akaiKg::LowKey) <= key && key <= k->u8(akaiKg::HighKey)) return Answer(result, newROCParam(kg));
    }
    return Answer(result, newROCParam(-1));
}

int PepSamplerProgram::KGCreate(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::KGCreate";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "NewIndex", result)) return f;
    if (int f = CheckAlgo(args, 2, false, label, "ProgramToCopy", result)) return f;
    const PepSamplerProgram* sourceEditor = EditorBehind(Present(args, 2));
    // Null when no editor was passed or when the passed one has no program. Both cases make a
    // default keygroup, and KGToCopy is then not checked.
    const akaiProgram* source = sourceEditor ? sourceEditor->Program() : nullptr;
    int32_t from = 0;
    if (source) {
        if (int f = CheckType(args, 3, ROC_INT, false, label, "KGToCopy", result)) return f;
        if (ROCParam* kg = Present(args, 3)) from = kg->Int();
    }
    akaiProgram* p = Program();
    akaiKeyGroup* made = p->newKeyGroup(Present(args, 1)->Int(), source, from);
    // Only a keygroup without a source gets the defaults; doing it for a copy would wipe what was
    // copied.
    if (made && !source) made->setDefault();
    // This is the last index of the list after the call, not the place of the new keygroup:
    // NewIndex 1 in a list of two answers 2.
    return Answer(result, newROCParam(p->keyGroupCount - 1));
}

int PepSamplerProgram::KGDelete(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::KGDelete";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "KeyGroupIndex", result)) return f;
    int32_t index = Present(args, 1)->Int();
    // Only the upper end raises: with three keygroups, 3 is an error, while -1 ends quietly with
    // the list unchanged.
    if (index >= Program()->keyGroupCount) return KeyGroupOutOfRange(label, result);
    Program()->deleteKeyGroup(index);  // a negative index is handed on and refused there
    return AnswerNothing(result);
}
