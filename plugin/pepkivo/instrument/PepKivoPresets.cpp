// The preset and bank rows of PepKivo. They check their arguments; the preset
// commands themselves are not built yet, so each then answers an exception
// that names it.
#include "platform/base/objects/PepExceptions.h"
#include "plugin/pepkivo/instrument/PepKivo.h"
#include "plugin/pepkivo/instrument/PepKivoRows.h"

namespace {
const ScriptArgs::Arg kContextID{"ContextID", ROC_INT};
const ScriptArgs::Arg kPLIdx{"PLIdx", ROC_INT};
const ScriptArgs::Arg kBankIdx{"BankIdx", ROC_INT};
const ScriptArgs::Arg kPresetIdx{"PresetIdx", ROC_INT};
const ScriptArgs::Arg kPresetName{"PresetName", ROC_STRING};
const ScriptArgs::Arg kOptionalPresetName{"PresetName", ROC_STRING, true};
}  // namespace

int PepKivo::USBGetPreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBGetPreset), {kContextID, kPLIdx, kBankIdx, kPresetIdx}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBGetPreset));
}

int PepKivo::USBSetPreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBSetPreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName,
                                       {"PresetFlags", ROC_INT, true}}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBSetPreset));
}

int PepKivo::USBCreatePreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBCreatePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBCreatePreset));
}

int PepKivo::USBDeletePreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBDeletePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kOptionalPresetName}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBDeletePreset));
}

int PepKivo::USBRenamePreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBRenamePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBRenamePreset));
}

int PepKivo::USBCreateBank(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBCreateBank), {kContextID, kPLIdx, kOptionalPresetName}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBCreateBank));
}

int PepKivo::USBDeleteBank(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBDeleteBank),
                                      {kContextID, kPLIdx, kBankIdx, kOptionalPresetName}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBDeleteBank));
}

int PepKivo::USBRenameBank(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBRenameBank), {kContextID, kPLIdx, kBankIdx, kPresetName}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBRenameBank));
}

int PepKivo::USBOpenPresetFile(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBOpenPresetFile),
                                      {kContextID, kPLIdx, {"PresetFilePath", ROC_STRING}}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBOpenPresetFile));
}

int PepKivo::USBClosePresetFile(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBClosePresetFile), {kContextID, kPLIdx}))
        return error;
    return ScriptArgs::NotBuilt(result, LABEL(USBClosePresetFile));
}

int PepKivo::ReleaseTempPreset(ROCParams*, ROCParam** result) {
    return ScriptArgs::NotBuilt(result, LABEL(ReleaseTempPreset));
}

int PepKivo::USBGetPerformanceSnapshot(ROCParams*, ROCParam** result) {
    return ScriptArgs::NotBuilt(result, LABEL(USBGetPerformanceSnapshot));
}
