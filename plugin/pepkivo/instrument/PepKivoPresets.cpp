// The preset and bank rows of PepKivo: each builds one device command from its
// arguments, sends it on the instrument's command channel and turns the reply
// into its answer. Reads fill the wrapper's one temporary preset.
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/instrument/DeviceCodes.h"
#include "plugin/core/instrument/UsbConnection.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/pepkivo/instrument/PepKivo.h"
#include "plugin/pepkivo/instrument/PepKivoRows.h"

namespace {

const ScriptArgs::Arg kContextID{"ContextID", ROC_INT};
const ScriptArgs::Arg kPLIdx{"PLIdx", ROC_INT};
const ScriptArgs::Arg kBankIdx{"BankIdx", ROC_INT};
const ScriptArgs::Arg kPresetIdx{"PresetIdx", ROC_INT};
const ScriptArgs::Arg kPresetName{"PresetName", ROC_STRING};
const ScriptArgs::Arg kOptionalPresetName{"PresetName", ROC_STRING, true};

constexpr uint32_t kNoBank = 0xFFFFFFFFu;
// Payload words: the shared head, with PresetIdx after it, or with the path.
constexpr uint32_t kHeadWords = 10;
constexpr uint32_t kWithPresetWords = 11;
constexpr uint32_t kWithPathWords = 74;
constexpr size_t kNameBytes = 24;
constexpr size_t kPathBytes = 256;
constexpr uint32_t kNameWord = 3;
constexpr uint32_t kFlagsWord = 9;
constexpr uint32_t kTailWord = 10;

int32_t IntArg(ROCParams* args, uint32_t position) { return args->Arg(position)->Int(); }

// The text of an argument, or null when it is absent.
const char* TextArg(ROCParams* args, uint32_t position) {
    return args->Has(position) ? args->Arg(position)->String() : nullptr;
}

// Copies at most limit bytes of text into words from word first on, four to a
// word, lowest byte first; the words after it stay zero.
void PutText(std::vector<uint32_t>& command, uint32_t first, const char* text, size_t limit) {
    if (!text) return;
    const size_t length = strnlen(text, limit);
    for (size_t i = 0; i < length; ++i)
        command[2 + first + i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * (i % 4));
}

// A preset command (code, count, payload): ContextID, PLIdx, bank word and
// the name (24 bytes, without a terminator when it fills them).
std::vector<uint32_t> PresetCommand(uint32_t code, uint32_t payloadWords, int32_t contextID, int32_t plIdx,
                                    uint32_t bankWord, const char* name) {
    std::vector<uint32_t> command(2 + payloadWords, 0);
    command[0] = code;
    command[1] = payloadWords;
    command[2] = static_cast<uint32_t>(contextID);
    command[3] = static_cast<uint32_t>(plIdx);
    command[4] = bankWord;
    PutText(command, kNameWord, name, kNameBytes);
    return command;
}

std::vector<uint32_t> PresetSlotCommand(uint32_t code, ROCParams* args, const char* name) {
    std::vector<uint32_t> command = PresetCommand(code, kWithPresetWords, IntArg(args, 1), IntArg(args, 2),
                                                  static_cast<uint32_t>(IntArg(args, 3)), name);
    command[2 + kTailWord] = static_cast<uint32_t>(IntArg(args, 4));
    return command;
}

// Sends a command and awaits its acknowledgement: true exactly for reply 151
// whose first data word is 0.
bool Acknowledged(CInstrument* instrument, const std::vector<uint32_t>& command) {
    if (!instrument) return false;
    KivoUSBAckBuffer reply{0, 0, nullptr};
    const bool sent = instrument->SendCommand(command.data(), &reply);
    const bool ok = sent && reply.code == DeviceCode::kPresetAck && reply.wordCount >= 1 && reply.data &&
                    reply.data[0] == 0;
    FreeReply(reply);
    return ok;
}

}  // namespace

int PepKivo::ReadTempPreset(ROCParam** result, int32_t contextID, int32_t plIdx, int32_t bankIdx,
                            int32_t presetIdx) {
    // Held by a script: nothing is asked until it gives the preset back.
    if (tempPreset_.IsLoaded()) return AnswerObject(result, nullptr);
    CInstrument* instrument = Instrument();
    if (!instrument) return AnswerObject(result, nullptr);
    InPlaceCommand<8> request{DeviceCode::kGetPreset, 8,
                              {0, 0, 0, 0, static_cast<uint32_t>(contextID), static_cast<uint32_t>(plIdx),
                               static_cast<uint32_t>(bankIdx), static_cast<uint32_t>(presetIdx)}};
    KivoUSBAckBuffer reply{0, 0, nullptr};
    if (!instrument->SendCommand(&request.code, &reply) || reply.code != DeviceCode::kPresetData) {
        FreeReply(reply);
        return AnswerObject(result, nullptr);
    }
    tempPreset_.Category |= CPreset::kLoaded;
    {
        // The stream takes the reply's data over and frees it; every reader
        // below it stops at the end of the data.
        MemoryWordStream stream;
        if (reply.data) stream.Attach(reply.data, static_cast<int32_t>(reply.wordCount));
        reply = KivoUSBAckBuffer{0, 0, nullptr};
        tempPreset_.ReadWithHeader(stream);
    }
    tempPreset_.Category |= CPreset::kLoaded;
    return AnswerObject(result, &tempPreset_);
}

int PepKivo::USBGetPreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBGetPreset), {kContextID, kPLIdx, kBankIdx, kPresetIdx}))
        return error;
    return ReadTempPreset(result, IntArg(args, 1), IntArg(args, 2), IntArg(args, 3), IntArg(args, 4));
}

int PepKivo::USBGetPerformanceSnapshot(ROCParams*, ROCParam** result) {
    return ReadTempPreset(result, 0, 0, -1, 0);
}

int PepKivo::ReleaseTempPreset(ROCParams*, ROCParam** result) {
    // Name, values and the rest of the category word stay until the next read.
    tempPreset_.Category &= ~CPreset::kLoaded;
    return AnswerNothing(result);
}

int PepKivo::USBSetPreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBSetPreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName,
                                       {"PresetFlags", ROC_INT, true}}))
        return error;
    std::vector<uint32_t> command = PresetSlotCommand(DeviceCode::kSetPreset, args, TextArg(args, 5));
    command[2 + kFlagsWord] = args->Has(6) ? static_cast<uint32_t>(IntArg(args, 6)) : 0;
    if (CInstrument* instrument = Instrument()) instrument->SendCommand(command.data(), nullptr);
    return AnswerNothing(result);
}

int PepKivo::USBCreatePreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBCreatePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName}))
        return error;
    return Answer(result,
                  Acknowledged(Instrument(), PresetSlotCommand(DeviceCode::kCreatePreset, args, TextArg(args, 5))));
}

int PepKivo::USBDeletePreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBDeletePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kOptionalPresetName}))
        return error;
    return Answer(result,
                  Acknowledged(Instrument(), PresetSlotCommand(DeviceCode::kDeletePreset, args, TextArg(args, 5))));
}

int PepKivo::USBRenamePreset(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBRenamePreset),
                                      {kContextID, kPLIdx, kBankIdx, kPresetIdx, kPresetName}))
        return error;
    return Answer(result,
                  Acknowledged(Instrument(), PresetSlotCommand(DeviceCode::kRenamePreset, args, TextArg(args, 5))));
}

int PepKivo::USBCreateBank(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBCreateBank), {kContextID, kPLIdx, kOptionalPresetName}))
        return error;
    // The instrument places the new bank: the bank word is always -1.
    return Answer(result, Acknowledged(Instrument(), PresetCommand(DeviceCode::kCreateBank, kHeadWords,
                                                                   IntArg(args, 1), IntArg(args, 2), kNoBank,
                                                                   TextArg(args, 3))));
}

int PepKivo::USBDeleteBank(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBDeleteBank),
                                      {kContextID, kPLIdx, kBankIdx, kOptionalPresetName}))
        return error;
    return Answer(result, Acknowledged(Instrument(), PresetCommand(DeviceCode::kDeleteBank, kHeadWords,
                                                                   IntArg(args, 1), IntArg(args, 2),
                                                                   static_cast<uint32_t>(IntArg(args, 3)),
                                                                   TextArg(args, 4))));
}

int PepKivo::USBRenameBank(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBRenameBank), {kContextID, kPLIdx, kBankIdx, kPresetName}))
        return error;
    return Answer(result, Acknowledged(Instrument(), PresetCommand(DeviceCode::kRenameBank, kHeadWords,
                                                                   IntArg(args, 1), IntArg(args, 2),
                                                                   static_cast<uint32_t>(IntArg(args, 3)),
                                                                   TextArg(args, 4))));
}

int PepKivo::USBOpenPresetFile(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBOpenPresetFile),
                                      {kContextID, kPLIdx, {"PresetFilePath", ROC_STRING}}))
        return error;
    const char* path = TextArg(args, 3);
    // The path and its terminator must fit the command's 256 bytes: a path
    // cut short would name another file.
    if (strnlen(path, kPathBytes) >= kPathBytes) return AnswerFalse(result);
    std::vector<uint32_t> command =
        PresetCommand(DeviceCode::kOpenPresetFile, kWithPathWords, IntArg(args, 1), IntArg(args, 2), kNoBank, nullptr);
    PutText(command, kTailWord, path, kPathBytes);
    return Answer(result, Acknowledged(Instrument(), command));
}

int PepKivo::USBClosePresetFile(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBClosePresetFile), {kContextID, kPLIdx}))
        return error;
    CInstrument* instrument = Instrument();
    std::string text;
    if (instrument) {
        const std::vector<uint32_t> command = PresetCommand(DeviceCode::kClosePresetFile, kHeadWords,
                                                            IntArg(args, 1), IntArg(args, 2), kNoBank, nullptr);
        KivoUSBAckBuffer reply{0, 0, nullptr};
        if (instrument->SendCommand(command.data(), &reply) && reply.code == DeviceCode::kPresetFileText &&
            reply.data) {
            // The text ends at its zero byte, or with the data words.
            for (size_t i = 0; i < static_cast<size_t>(reply.wordCount) * 4; ++i) {
                const char c = static_cast<char>((reply.data[i / 4] >> (8 * (i % 4))) & 0xFF);
                if (c == 0) break;
                text += c;
            }
        }
        FreeReply(reply);
    }
    return Answer(result, newROCParam(text.c_str()));
}
