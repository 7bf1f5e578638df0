#pragma once
#include <cstddef>
#include <cstdint>

// The file-and-flash pipe's requests as the PC frames them: word 0 the
// request code, word 1 the argument count N, then N argument words, all
// little-endian. Strings and data blocks travel as their bytes padded with
// zeros to whole words (a string with its terminating zero), preceded
// somewhere in the arguments by their word or byte count.
namespace PipeRequest {

enum Code : uint32_t {
    kReadMemory = 72,
    kWriteMemory = 73,
    kEraseSector = 78,
    kProgramFlash = 79,
    kCheckSector = 82,
    kOpenRead = 113,
    kRead = 114,
    kCloseRead = 115,
    kOpenWrite = 116,
    kWrite = 117,
    kCloseWrite = 118,
    kSelectVolume = 122,
    kDeleteFile = 123,
    kMakeDir = 124,
    kRemoveDir = 125,
    kReboot = 147,
    kGetNameId = 165,
    kSetNameId = 166,
    kFindFirst = 175,
    kFindNext = 176,
    kFormat = 177,
    kVolumeInfo = 178,
};

// Words of a string of `length` characters with its terminating zero.
constexpr uint32_t StringWords(size_t length) { return static_cast<uint32_t>(length / 4 + 1); }
// Words of a data block of `bytes` bytes.
constexpr uint32_t BlockWords(size_t bytes) { return static_cast<uint32_t>((bytes + 3) / 4); }

// The fixed reply lengths in bytes. Replies to a memory read and a file read
// carry four header words before their data.
constexpr uint32_t kStatusReplyBytes = 12;  // status in word 2
constexpr uint32_t kCloseReplyBytes = 8;
constexpr uint32_t kWriteReplyBytes = 16;   // bytes written in word 3
constexpr uint32_t kVolumeReplyBytes = 16;  // size, available, status in words 1 to 3
constexpr uint32_t kNameIdReplyBytes = 4;
constexpr uint32_t kCountReplyBytes = 4;    // entry count of a search reply
constexpr uint32_t kFormatReplyBytes = 20;  // status in word 2, done and total in words 3 and 4
constexpr uint32_t kDataHeaderBytes = 16;

// Status of a format progress reply; any other status ends the format.
constexpr uint32_t kFormatBusy = 14;

// Reply waits in milliseconds.
constexpr long kReplyWaitMs = 5000;
constexpr long kFormatWaitMs = 10000;

}  // namespace PipeRequest
