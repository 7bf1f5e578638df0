/*
 * Turns each operation into a block of words for the instrument and checks the reply before using
 * it. A request is collected in request_, sent by Flush and answered into reply_, which the next
 * reply overwrites; strings and byte blocks pass through staging_ to be padded to whole words. The
 * second word of a request is the number of words that follow it. Replies must have their exact
 * length, except in Read, where a file may end early, and in the closing calls only the length is
 * looked at.
 */
#include "plugin/core/instrument/PipeClient.h"

#include <algorithm>
#include <cstring>

#include "platform/kivodrv/KivoFirmware.h"
#include "platform/kivodrv/KivoUser.h"
#include "plugin/core/instrument/PipeRequest.h"

using namespace PipeRequest;

namespace {

// Also the answer when a request is refused before sending, so callers cannot tell the two apart.
constexpr int32_t kNoReply = -1;

}  // namespace

// The buffers get their full size here and are indexed directly afterwards. The connection is held
// by reference and must outlive the client.
CPipeClient::CPipeClient(KivoUser& connection)
    : request_(kRequestWords, 0),
      reply_(kReplyWords, 0),
      verify_(kVerifyWords, 0),
      staging_(kStagingWords, 0),
      connection_(connection) {}

CPipeClient::~CPipeClient() = default;

// --- transport ---------------------------------------------------------------

bool CPipeClient::AppendWords(const uint32_t* words, size_t n) {
    // All or nothing: a refused append leaves the buffer as it was. fill_ therefore stays within
    // kRequestWords, and the subtraction in Fits cannot wrap. Zero words skip the copy because
    // fill_ may then already point past the last word.
    if (!Fits(n)) return false;
    // Words travel little-endian, the PC's own order: a plain copy.
    if (n) std::memcpy(&request_[fill_], words, n * 4);
    fill_ += n;
    return true;
}

bool CPipeClient::AppendString(const char* text) {
    // Uses the staging area, so words staged earlier must be appended before this call.
    size_t n = StageString(text);
    return n && AppendWords(staging_.data(), n);
}

size_t CPipeClient::StageString(const char* text) {
    size_t length = std::strlen(text);
    size_t n = StringWords(length);
    if (n > kStagingWords) return 0;
    // Must come before the copy, which may write text into the front of this same word; the other
    // order could wipe it.
    staging_[n - 1] = 0;  // the terminating zero and the pad bytes
    std::memcpy(staging_.data(), text, length);
    return n;
}

size_t CPipeClient::StageBytes(const void* data, size_t n) {
    size_t words = BlockWords(n);
    if (words > kStagingWords) return 0;
    // Clears what an earlier block left in the last word, so the padding goes out as zeros. No
    // bytes means no words, and then there is no last word to clear.
    if (words) staging_[words - 1] = 0;
    if (n) std::memcpy(staging_.data(), data, n);
    return words;
}

// Sends everything collected so far as one block, including words that WriteMemory left waiting,
// and starts again at the front of the buffer. With nothing collected, nothing is written.
void CPipeClient::Flush() {
    if (fill_ == 0) return;
    unsigned long status = 0;
    connection_.WriteCommand(request_.data(), fill_ * 4, &status, true);
    fill_ = 0;
}

uint32_t CPipeClient::ReadReply(void* destination, uint32_t byteCount, long limit) {
    unsigned long received = 0;
    if (connection_.ReadCommand(destination, byteCount, &received, limit == -1 ? kReplyWaitMs : limit) != 0)
        return 0;
    // Capped at the size asked for, so callers can use the count as a length within their buffer.
    return static_cast<uint32_t>(std::min<unsigned long>(received, byteCount));
}

int32_t CPipeClient::StatusReply() {
    if (ReadReply(reply_.data(), kStatusReplyBytes) != kStatusReplyBytes) return kNoReply;
    return static_cast<int32_t>(reply_[2]);
}

bool CPipeClient::StatusIsDone(uint32_t expected) {
    // The length is tested first: after a short reply, word 2 could still be left over from an
    // earlier one.
    return ReadReply(reply_.data(), expected) == expected && reply_[2] == 0;
}

bool CPipeClient::SendPath(uint32_t code, const char* path) {
    size_t w = StageString(path ? path : "");
    // The whole request is checked before the first append, since a refusal halfway would leave a
    // piece of it in front of the next request. A path of 2 words goes out as code, 3, 2 and the
    // two path words.
    if (w == 0 || !Fits(w + 3)) return false;
    const uint32_t head[3] = {code, static_cast<uint32_t>(w + 1), static_cast<uint32_t>(w)};
    AppendWords(head, 3);
    AppendWords(staging_.data(), w);
    Flush();
    return true;
}

int32_t CPipeClient::PathRequest(uint32_t code, const char* path) {
    return SendPath(code, path) ? StatusReply() : kNoReply;
}

// --- memory and flash ----------------------------------------------------------

bool CPipeClient::ReadMemory(uint32_t address, uint32_t count, uint32_t* destination) {
    const uint32_t expected = count * 4 + kDataHeaderBytes;
    // The room is divided instead of the count multiplied: a count of 0x40000000 times 4 wraps to
    // 0 in 32 bits and would look small. `expected` is used only after this check.
    if (count > (kReplyWords * 4 - kDataHeaderBytes) / 4) return false;
    const uint32_t head[4] = {kReadMemory, 2, address, count};
    if (!AppendWords(head, 4)) return false;
    Flush();
    if (ReadReply(reply_.data(), expected) != expected) return false;
    if (count) std::memcpy(destination, &reply_[4], size_t{count} * 4);
    return true;
}

bool CPipeClient::WriteMemory(uint32_t address, uint32_t count, const uint32_t* source) {
    if (!Fits(size_t{count} + 4)) return false;
    // The length covers the address, the count and the data. Three data words give a block of
    // seven: code, 5, address, 3 and the data.
    const uint32_t head[4] = {kWriteMemory, count + 2, address, count};
    AppendWords(head, 4);
    AppendWords(source, count);
    return true;
}

// False covers a refused request, a missing reply and a status other than 0 alike.
bool CPipeClient::EraseSector(uint32_t sector) {
    const uint32_t words[4] = {kEraseSector, 2, sector, KivoFirmware::kFlashGuardWord};
    if (!AppendWords(words, 4)) return false;
    Flush();
    return StatusIsDone(kStatusReplyBytes);
}

bool CPipeClient::CheckSector(uint32_t sector) {
    const uint32_t words[3] = {kCheckSector, 1, sector};
    if (!AppendWords(words, 3)) return false;
    Flush();
    return StatusIsDone(kStatusReplyBytes);
}

// The request carries no data, just a source address and a count, so the words must already be in
// the instrument's memory, where WriteMemory puts them. A write still waiting in the buffer goes
// out ahead of this request in the same block.
bool CPipeClient::ProgramFlash(uint32_t flashOffset, uint32_t sourceAddress, uint32_t count) {
    const uint32_t words[6] = {kProgramFlash, 4, flashOffset, sourceAddress, count,
                               KivoFirmware::kFlashGuardWord};
    if (!AppendWords(words, 6)) return false;
    Flush();
    return StatusIsDone(kStatusReplyBytes);
}

// No reply is read, so the caller does not learn whether the instrument took the request.
void CPipeClient::Reboot() {
    const uint32_t words[3] = {kReboot, 1, KivoFirmware::kRebootWord};
    if (AppendWords(words, 3)) Flush();
}

// The result is 64 bits wide so that every 32-bit word stays distinct from the failure answer:
// 0xFFFFFFFF returns as 4294967295, not as -1.
int64_t CPipeClient::GetNameID() {
    const uint32_t words[3] = {kGetNameId, 1, 0};
    if (!AppendWords(words, 3)) return kNoReply;
    Flush();
    if (ReadReply(reply_.data(), kNameIdReplyBytes) != kNameIdReplyBytes) return kNoReply;
    return reply_[0];
}

int64_t CPipeClient::SetNameID(uint32_t word) {
    const uint32_t words[4] = {kSetNameId, 2, 0, word};
    if (!AppendWords(words, 4)) return kNoReply;
    Flush();
    if (ReadReply(reply_.data(), kNameIdReplyBytes) != kNameIdReplyBytes) return kNoReply;
    // This is the word the instrument answered with, not the one that was sent.
    return reply_[0];
}

// --- files ------------------------------------------------------------------------

int32_t CPipeClient::OpenRead(const char* path) { return PathRequest(kOpenRead, path); }

int32_t CPipeClient::OpenWrite(const char* path) { return PathRequest(kOpenWrite, path); }

uint32_t CPipeClient::Read(uint32_t handle, void* buffer, uint32_t byteCount, bool* replied) {
    if (replied) *replied = false;
    // Room for the data in whole words plus four header words: 5 bytes take 2 words, so 24 bytes
    // are read. The 64-bit type keeps a huge byteCount from wrapping to a small room and passing
    // the check.
    const uint64_t room = (uint64_t{BlockWords(byteCount)} + 4) * 4;
    if (room > kReplyWords * 4) return 0;
    const uint32_t words[4] = {kRead, 2, handle, byteCount};
    if (!AppendWords(words, 4)) return 0;
    Flush();
    uint32_t received = ReadReply(reply_.data(), static_cast<uint32_t>(room));
    // A reply shorter than the room is fine as long as the header is whole. If 100 bytes are asked
    // for and announced but 40 follow the header, 40 are delivered.
    if (received < kDataHeaderBytes) return 0;
    if (replied) *replied = true;
    // Never more than was asked for, nor more than actually came.
    uint32_t delivered = std::min({reply_[3], byteCount, received - kDataHeaderBytes});
    if (delivered) std::memcpy(buffer, &reply_[4], delivered);
    return delivered;
}

int32_t CPipeClient::CloseRead(uint32_t handle) {
    const uint32_t words[3] = {kCloseRead, 1, handle};
    if (!AppendWords(words, 3)) return kNoReply;
    Flush();
    return ReadReply(reply_.data(), kCloseReplyBytes) == kCloseReplyBytes ? 0 : kNoReply;
}

int32_t CPipeClient::Write(uint32_t handle, const void* data, uint32_t byteCount) {
    size_t w = StageBytes(data, byteCount);
    // StageBytes gives 0 both for no data and for data that does not fit, so byteCount decides; a
    // write of zero bytes is still sent.
    if ((byteCount && w == 0) || !Fits(w + 4)) return kNoReply;
    const uint32_t head[4] = {kWrite, static_cast<uint32_t>(w + 2), handle, byteCount};
    AppendWords(head, 4);
    AppendWords(staging_.data(), w);
    Flush();
    if (ReadReply(reply_.data(), kWriteReplyBytes) != kWriteReplyBytes) return kNoReply;
    return static_cast<int32_t>(reply_[3]);
}

int32_t CPipeClient::CloseWrite(uint32_t handle) {
    const uint32_t words[3] = {kCloseWrite, 1, handle};
    if (!AppendWords(words, 3)) return kNoReply;
    Flush();
    return ReadReply(reply_.data(), kCloseReplyBytes) == kCloseReplyBytes ? 0 : kNoReply;
}

// --- volumes and folders ------------------------------------------------------------

int32_t CPipeClient::SelectVolume(const char* path) { return PathRequest(kSelectVolume, path); }

int32_t CPipeClient::VolumeInfo(uint32_t record[4]) {
    const uint32_t words[2] = {kVolumeInfo, 0};
    if (!AppendWords(words, 2)) return kNoReply;
    Flush();
    if (ReadReply(reply_.data(), kVolumeReplyBytes) != kVolumeReplyBytes) return kNoReply;
    // The record is filled only from a complete reply. Returning 0 means that it arrived; the
    // status inside it is left for the caller to check.
    std::memcpy(record, reply_.data(), kVolumeReplyBytes);
    return 0;
}

int32_t CPipeClient::DeleteFile(const char* path) { return PathRequest(kDeleteFile, path); }

int32_t CPipeClient::MakeDir(const char* path) { return PathRequest(kMakeDir, path); }

int32_t CPipeClient::RemoveDir(const char* path) { return PathRequest(kRemoveDir, path); }

// --- searches -------------------------------------------------------------------------

int32_t CPipeClient::SearchReply(FindEntry* entries, uint32_t room) {
    // A search is answered in two replies, the count alone and then the entries. The count is kept
    // in n because the second reply overwrites reply_, and with a count of 0 no second reply is
    // read.
    if (ReadReply(reply_.data(), kCountReplyBytes) != kCountReplyBytes) return kNoReply;
    const uint32_t n = reply_[0];
    if (n == 0) return 0;
    // More entries than the caller has room for is a bad reply: nothing is copied.
    if (n > room / sizeof(FindEntry)) return kNoReply;
    // Cannot overflow: n is bounded by room, and both callers cap room at the size of reply_, so
    // the entries fit there too.
    const uint32_t bytes = n * static_cast<uint32_t>(sizeof(FindEntry));
    if (ReadReply(reply_.data(), bytes) != bytes) return kNoReply;
    std::memcpy(entries, reply_.data(), bytes);
    // Ends each name within its field, even if the instrument filled it completely.
    for (uint32_t i = 0; i < n; ++i) entries[i].name[FindEntry::kNameBytes - 1] = 0;
    return static_cast<int32_t>(n);
}

int32_t CPipeClient::FindFirst(FindEntry* entries, uint32_t room, const char* path, const char* pattern,
                               uint32_t attributeValue, uint32_t attributeMask) {
    room = std::min<uint32_t>(room, kReplyWords * 4);
    const size_t pathWords = StringWords(std::strlen(path));
    const size_t patternWords = StringWords(std::strlen(pattern));
    // Checked for the whole request, so the three appends below cannot be refused. The staging
    // area is as large as the request buffer, so strings that pass here fit there as well.
    if (!Fits(7 + pathWords + patternWords)) return kNoReply;
    // The pattern's length stands before the path's, although the path itself is sent first. A
    // path of 2 words and a pattern of 1 give a length of 8 and a block of 10 words.
    const uint32_t head[7] = {kFindFirst,
                              static_cast<uint32_t>(pathWords + patternWords + 5),
                              room,
                              static_cast<uint32_t>(patternWords),
                              static_cast<uint32_t>(pathWords),
                              attributeValue,
                              attributeMask};
    AppendWords(head, 7);
    AppendString(path);
    AppendString(pattern);
    Flush();
    return SearchReply(entries, room);
}

// The request names no search, so it continues the one the instrument already holds; FindFirst has
// to come first.
int32_t CPipeClient::FindNext(FindEntry* entries, uint32_t room) {
    room = std::min<uint32_t>(room, kReplyWords * 4);
    const uint32_t words[3] = {kFindNext, 1, room};
    if (!AppendWords(words, 3)) return kNoReply;
    Flush();
    return SearchReply(entries, room);
}

// --- format -------------------------------------------------------------------------------

int32_t CPipeClient::Format(const char* path, FormatCallback callback, void* context) {
    if (!SendPath(kFormat, path)) return kNoReply;
    for (;;) {
        // The format wait applies to each report, not to the whole format, so a long format goes
        // on as long as reports keep arriving.
        if (ReadReply(reply_.data(), kFormatReplyBytes, kFormatWaitMs) != kFormatReplyBytes) return kNoReply;
        if (reply_[2] != kFormatBusy) return static_cast<int32_t>(reply_[2]);
        // The format is still running here and its next report is due on the same connection, so
        // the callback must not start another request through this client.
        if (callback) callback(context, reply_[3], reply_[4]);
    }
}
