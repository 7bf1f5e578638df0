// The preset and bank rows of PepKivo. They check their arguments and answer
// as for an instrument without a connection; the preset commands themselves
// arrive with presets and banks.
#include "platform/base/PepExceptions.h"
#include "plugin/pepkivo/PepKivo.h"
#include "plugin/pepkivo/PepKivoRows.h"

namespace {
// The descriptions hold an argument's name and type. Their order inside a Check call is the order
// in which the script passes the arguments.
const ScriptArgs::Arg kContextID{"ContextID", ROC_INT};
const ScriptArgs::Arg kPLIdx{"PLIdx", ROC_INT};
const ScriptArgs::Arg kBankIdx{"BankIdx", ROC_INT};
const ScriptArgs::Arg kPresetIdx{"PresetIdx", ROC_INT};
const ScriptArgs::Arg kPresetName{"PresetName", ROC_STRING};
// Shares its name and type with kPresetName; the third field is what lets a script leave the
// argument out.
const ScriptArgs::Arg kOptionalPresetName{"PresetName", ROC_STRING, true};
}  // namespace

int PepKivo::USBGetPreset(ROCParams* args, ROCParam** result) {
    // A nonzero answer from Check is handed straight back, so the code below it runs only with
    // arguments that passed.
    if (int error = ScriptArgs::Check(args, result, LABEL(USBGetPreset), {kContextID, kPLIdx, kBankIdx, kPresetIdx}))
        return error;
    *result = newROCParam(static_cast<RIOObject*>(nullptr));
    // The script receives a parameter holding a null object here, whereas USBSetPreset leaves the
    // result pointer itself null.
    return 0;
}

int PepKivo::USBSetPreset(ROCParams* args, ROCParam** result) {
    // PresetFlags is described in place because no other row takes it; its trailing true makes it
    // optional.
    if (int error = ScriptArgs::Check(args, result, LABEL(USBSetPreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName,
                                       {"PresetFlags", ROC_INT, true}}))
        return error;
    *result = nullptr;
    return 0;
}

int PepKivo::USBCreatePreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBCreatePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName}))
        return error;
    return AnswerFalse(result);
}

int PepKivo::USBDeletePreset(ROCParams* args, ROCParam** result) {
    // The name may be left out here, while creating and renaming a preset require it.
    if (int error = ScriptArgs::Check(args, result, LABEL(USBDeletePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kOptionalPresetName}))
        return error;
    return AnswerFalse(result);
}

int PepKivo::USBRenamePreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBRenamePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName}))
        return error;
    return AnswerFalse(result);
}

int PepKivo::USBCreateBank(ROCParams* args, ROCParam** result) {
    // The optional name of a bank goes through the preset name's description, so it too is checked
    // as "PresetName". A bank index is not among the arguments, unlike in the other two bank rows.
    if (int error = ScriptArgs::Check(args, result, LABEL(USBCreateBank), {kContextID, kPLIdx, kOptionalPresetName}))
        return error;
    return AnswerFalse(result);
}

int PepKivo::USBDeleteBank(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBDeleteBank),
                                      {kContextID, kPLIdx, kBankIdx, kOptionalPresetName}))
        return error;
    return AnswerFalse(result);
}

int PepKivo::USBRenameBank(ROCParams* args, ROCParam** result) {
    // Renaming needs both the bank index and a name, so this uses the mandatory description.
    if (int error = ScriptArgs::Check(args, result, LABEL(USBRenameBank), {kContextID, kPLIdx, kBankIdx, kPresetName}))
        return error;
    return AnswerFalse(result);
}

int PepKivo::USBOpenPresetFile(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBOpenPresetFile),
                                      {kContextID, kPLIdx, {"PresetFilePath", ROC_STRING}}))
        return error;
    return AnswerFalse(result);
}

int PepKivo::USBClosePresetFile(ROCParams* args, ROCParam** result) {
    // Closing takes no path: the context and the list index are the whole address. The answer is
    // text, not the truth value USBOpenPresetFile gives.
    if (int error = ScriptArgs::Check(args, result, LABEL(USBClosePresetFile), {kContextID, kPLIdx}))
        return error;
    *result = newROCParam("");
    return 0;
}

// The arguments are left unnamed and unchecked, so whatever a script passes is ignored.
int PepKivo::ReleaseTempPreset(ROCParams*, ROCParam** result) {
    *result = nullptr;
    return 0;
}

int PepKivo::USBGetPerformanceSnapshot(ROCParams*, ROCParam** result) {
    *result = newROCParam(static_cast<RIOObject*>(nullptr));
    // As in USBGetPreset, the result is a parameter with a null object in it, not a null result
    // pointer.
    return 0;
}
