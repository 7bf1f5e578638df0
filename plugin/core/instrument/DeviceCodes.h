#pragma once
#include <cstdint>

// Codes of the device command channel: commands the PC sends, the replies it
// reads and the messages the instrument sends on its own.
namespace DeviceCode {
enum : uint32_t {
    kFeatures = 149,
    kPresetAck = 151,
    kSetParameter = 152,  // also the message of a changed parameter
    kGetParameter = 153,
    kParameterValue = 155,
    kGetPreset = 160,
    kPresetData = 161,
    kFile = 167,
    kDebugText = 169,
    kPresetAckValues = 174,
    kPerformanceLoaded = 179,
    kPerformanceState = 180,
    kPresetAckDone = 181,
    kPresetAckIndexes = 187,
    kPollParameters = 188,
    kSetPreset = 189,
    kCreatePreset = 192,
    kKillPerformance = 193,
    kStartPerformance = 194,
    kDeletePreset = 196,
    kRenamePreset = 197,
    kDeleteBank = 198,
    kCreateBank = 199,
    kRenameBank = 200,
    kClosePresetFile = 201,
    kPresetFileText = 202,
    kOpenPresetFile = 203,
    kPollOutOn = 204,
    kPollOutOff = 205,
};
// Added to a command's code word when the sender waits for a reply.
constexpr uint32_t kReplyBits = 0xC0000000u;
}  // namespace DeviceCode

// Sub-operations of the file command, its first payload word.
namespace FileOp {
enum : uint32_t { kOpen = 1, kClose = 2, kTell = 5, kSeek = 6 };
}
