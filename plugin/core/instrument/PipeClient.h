#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugin/core/instrument/FindEntry.h"

class KivoUser;
class ROCParam;

// The PC's end of the instrument's file-and-flash pipe: raw requests written
// as one block each through the connection, raw replies of fixed length read
// back. One request is outstanding at a time. Every length that comes from
// the instrument is bounded before use; a request that would not fit the
// client's buffers is refused with the operation's failure answer and
// nothing is sent.
class CPipeClient {
public:
    static constexpr size_t kRequestWords = 32768 / 4;
    static constexpr size_t kReplyWords = 32768 / 4 + 2;
    static constexpr size_t kVerifyWords = 256;
    static constexpr size_t kStagingWords = 32768 / 4;

    // Called with each progress report of a format.
    using FormatCallback = void (*)(void* context, uint32_t done, uint32_t total);

    explicit CPipeClient(KivoUser& connection);
    ~CPipeClient();
    CPipeClient(const CPipeClient&) = delete;
    CPipeClient& operator=(const CPipeClient&) = delete;

    // Memory and flash; addresses, offsets and counts in words. ReadMemory is
    // true only when the reply had its full length (then the words are copied).
    bool ReadMemory(uint32_t address, uint32_t count, uint32_t* destination);
    // Only appends; the caller flushes.
    bool WriteMemory(uint32_t address, uint32_t count, const uint32_t* source);
    bool EraseSector(uint32_t sector);
    bool CheckSector(uint32_t sector);
    bool ProgramFlash(uint32_t flashOffset, uint32_t sourceAddress, uint32_t count);

    void Reboot();
    // The name-id word; -1 when the reply did not come whole.
    int64_t GetNameID();
    int64_t SetNameID(uint32_t word);

    // Device files. Open answers the handle (0: not opened), -1 without a reply.
    int32_t OpenRead(const char* path);
    // The bytes delivered (never more than asked for), 0 at the end or without a
    // reply; `replied` (when given) tells the two apart.
    uint32_t Read(uint32_t handle, void* buffer, uint32_t byteCount, bool* replied = nullptr);
    int32_t CloseRead(uint32_t handle);
    int32_t OpenWrite(const char* path);
    // The bytes written, -1 without a reply.
    int32_t Write(uint32_t handle, const void* data, uint32_t byteCount);
    int32_t CloseWrite(uint32_t handle);

    // Volumes and folders: the instrument's status (0: done), -1 without a reply.
    int32_t SelectVolume(const char* path);  // null: the empty path
    int32_t VolumeInfo(uint32_t record[4]);  // words 1 to 3: size, available, status
    int32_t DeleteFile(const char* path);
    int32_t MakeDir(const char* path);
    int32_t RemoveDir(const char* path);

    // Searches: the number of entries copied, 0 at the end, -1 on a bad reply
    // (also when the instrument announces more entries than `room` bytes hold).
    int32_t FindFirst(FindEntry* entries, uint32_t room, const char* path, const char* pattern,
                      uint32_t attributeValue, uint32_t attributeMask);
    int32_t FindNext(FindEntry* entries, uint32_t room);

    // The final status of the format (0: formatted), -1 on a bad reply.
    int32_t Format(const char* path, FormatCallback callback, void* context);

    // The whole operating-system flashing sequence from an image file.
    bool FlashOS(const char* path, const ROCParam* progressTarget);
    // Repacks the first `bytes` bytes of an image (groups of 12 bytes into 3
    // words); the image must be readable up to the next multiple of 12.
    bool RepackImage(const uint8_t* image, uint32_t bytes);
    void FreeImageWords();
    const std::vector<uint32_t>& ImageWords() const { return imageWords_; }

    // The transport.
    bool AppendWords(const uint32_t* words, size_t n);
    bool AppendString(const char* text);
    // Copy into the staging area; the word count, 0 when it does not fit.
    size_t StageString(const char* text);
    size_t StageBytes(const void* data, size_t n);
    void Flush();
    // The received byte count (0 when nothing came); limit -1: the usual wait.
    uint32_t ReadReply(void* destination, uint32_t byteCount, long limit = -1);

private:
    // Sends {code, w + 1, w, the w words of the path}; false when refused.
    bool SendPath(uint32_t code, const char* path);
    // The same, then the status of a 12-byte reply; -1 when refused or without one.
    int32_t PathRequest(uint32_t code, const char* path);
    int32_t StatusReply();
    int32_t SearchReply(FindEntry* entries, uint32_t room);
    bool StatusIsDone(uint32_t expected);
    bool Fits(size_t words) const { return words <= kRequestWords - fill_; }

    std::vector<uint32_t> request_;
    size_t fill_ = 0;
    std::vector<uint32_t> reply_;
    std::vector<uint32_t> verify_;
    std::vector<uint32_t> staging_;
    std::vector<uint32_t> imageWords_;
    KivoUser& connection_;
};
