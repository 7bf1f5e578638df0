// The device file and pad rows of PepKivo: file handles go to the instrument
// object, the drive operations to the drive methods, pads are bound on the
// instrument.
#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/RIOObject.h"
#include "plugin/core/instrument/DeviceFileMethods.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/pepkivo/instrument/PepKivo.h"
#include "plugin/pepkivo/instrument/PepKivoRows.h"

// The argument check comes first in this and the other file rows: a nonzero code is returned at
// once and the instrument is not touched. Arguments count from 1 in the order of the check list,
// so Arg(1) is the filename and Arg(2) the open flags. The number from FileOpen is what a script
// passes back as handle to USBFClose, USBFSeek and USBFTell; without an instrument the answer is
// 0.
int PepKivo::USBFOpen(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBFOpen),
                                      {{"filename", ROC_STRING}, {"openflags", ROC_STRING}}))
        return error;
    CInstrument* instrument = Instrument();
    return AnswerLong(result, instrument ? static_cast<long>(instrument->FileOpen(args->Arg(1)->String(),
                                                                                  args->Arg(2)->String()))
                                         : 0);
}

int PepKivo::USBFClose(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBFClose), {{"handle", ROC_INT}})) return error;
    CInstrument* instrument = Instrument();
    // The && keeps FileClose from being called without an instrument, and the script then gets
    // false. The cast keeps the low 32 bits of the script's integer, so a handle of -1 reaches the
    // instrument as 0xFFFFFFFF.
    return AnswerBool(result, instrument && instrument->FileClose(static_cast<uint32_t>(args->Arg(1)->Long())));
}

int PepKivo::USBFSeek(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBFSeek),
                                      {{"handle", ROC_INT}, {"estPos", ROC_INT}, {"mode", ROC_INT}}))
        return error;
    CInstrument* instrument = Instrument();
    // Only the position is cast to a signed type, so a negative offset such as -16 arrives
    // unchanged, while the handle and mode arrive unsigned. Without an instrument the answer is 0.
    return AnswerLong(result, instrument ? instrument->FileSeek(static_cast<uint32_t>(args->Arg(1)->Long()),
                                                                static_cast<int32_t>(args->Arg(2)->Long()),
                                                                static_cast<uint32_t>(args->Arg(3)->Long()))
                                         : 0);
}

int PepKivo::USBFTell(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBFTell), {{"handle", ROC_INT}})) return error;
    CInstrument* instrument = Instrument();
    // A wrapper without an instrument answers -1 here, not the 0 of USBFOpen and USBFSeek, so it
    // cannot be mistaken for position 0.
    return AnswerLong(result,
                      instrument ? instrument->FileTell(static_cast<uint32_t>(args->Arg(1)->Long())) : -1);
}

// The searches, copies, volume values, folder and file operations and the
// path test belong to the instrument's drive methods.
#define DRIVE_ROW(method) \
    int PepKivo::method(ROCParams* args, ROCParam** result) { return DeviceFileMethods::method(Instrument(), args, result); }
// Each row forwards its arguments untouched, together with an instrument pointer that may be null.
// No check happens on this side, so a row needs a function of the same name and signature in
// DeviceFileMethods.
DRIVE_ROW(USBFindFiles)
DRIVE_ROW(USBFindFolder)
DRIVE_ROW(USBFindFilesRecursive)
DRIVE_ROW(SearchResultByIndex)
DRIVE_ROW(USBCopyFile2Kivo)
DRIVE_ROW(USBCopyFile2PC)
DRIVE_ROW(USBGetVolumeAvailableSize)
DRIVE_ROW(USBGetVolumeSize)
DRIVE_ROW(USBGetVolumeStatus)
DRIVE_ROW(USBCreateDir)
DRIVE_ROW(USBDeleteDir)
DRIVE_ROW(USBDeleteFile)
DRIVE_ROW(USBFormat)
DRIVE_ROW(Test)
#undef DRIVE_ROW

int PepKivo::SetPresetAckPads(ROCParams* args, ROCParam** result) {
    // All six arguments must be ROCPad objects. Their order here is the order the script uses and
    // fixes the Arg numbers read below.
    if (int error = ScriptArgs::Check(args, result, LABEL(SetPresetAckPads),
                                      {{"PresetName", ROC_OBJECT, false, "ROCPad"},
                                       {"PresetIdx", ROC_OBJECT, false, "ROCPad"},
                                       {"PresetBankIdx", ROC_OBJECT, false, "ROCPad"},
                                       {"PresetListIdx", ROC_OBJECT, false, "ROCPad"},
                                       {"ModCID", ROC_OBJECT, false, "ROCPad"},
                                       {"Roger", ROC_OBJECT, false, "ROCPad"}}))
        return error;
    // Without an instrument no pad is bound, yet the call still succeeds and gives no value.
    if (CInstrument* instrument = Instrument()) {
        using Pad = CInstrument::Pad;
        // Roger is the last argument but is bound first, so its index is 6 while the other five
        // pads take 1 to 5. Changing the check list means changing these indexes with it.
        instrument->SetPad(Pad::Roger, args->Arg(6)->Object());
        instrument->SetPad(Pad::PresetName, args->Arg(1)->Object());
        instrument->SetPad(Pad::PresetIdx, args->Arg(2)->Object());
        instrument->SetPad(Pad::PresetBankIdx, args->Arg(3)->Object());
        instrument->SetPad(Pad::PresetListIdx, args->Arg(4)->Object());
        instrument->SetPad(Pad::ModCID, args->Arg(5)->Object());
    }
    *result = nullptr;
    return 0;
}

// Binds a seventh pad, apart from the six of SetPresetAckPads, so a script can set either group
// without passing the other again. A missing instrument is passed over silently here too.
int PepKivo::SetPollOutVar(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(SetPollOutVar),
                                      {{"PollOutVar", ROC_OBJECT, false, "ROCPad"}}))
        return error;
    if (CInstrument* instrument = Instrument()) instrument->SetPad(CInstrument::Pad::PollOut, args->Arg(1)->Object());
    *result = nullptr;
    return 0;
}
