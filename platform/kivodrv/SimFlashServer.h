#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kivodrv/SimDriveFiles.h"

// The simulated instrument's side of the file-and-flash pipe: raw request
// blocks {code, argument count, arguments} in, fixed-size raw replies out.
// It keeps the instrument's memory, its flash, the name-id word, and serves
// files, folders, searches, volume values and formatting from the two drive
// directories root/IF and root/CF (apart from the PC's local mirror).
//
// Replies begin with the request code and, where the reply has room for it,
// the number of words that follow; the PC reads the words its table names.
class SimFlashServer {
public:
    using Reply = std::vector<uint8_t>;

    enum : uint32_t {
        kReadMemory = 72, kWriteMemory = 73, kEraseSector = 78, kProgramFlash = 79,
        kCheckSector = 82, kOpenRead = 113, kRead = 114, kCloseRead = 115, kOpenWrite = 116,
        kWrite = 117, kCloseWrite = 118, kSelectVolume = 122, kDeleteFile = 123, kMakeDir = 124,
        kRemoveDir = 125, kReboot = 147, kGetNameId = 165, kSetNameId = 166, kFindFirst = 175,
        kFindNext = 176, kFormat = 177, kVolumeInfo = 178,
    };
    // Status words the instrument answers.
    enum : uint32_t { kOk = 0, kRefused = 5, kNotFound = 2, kNotEmpty = 7, kFormatBusy = 14 };
    static constexpr uint32_t kFolderAttribute = 16;
    static constexpr uint32_t kArchiveAttribute = 32;
    static constexpr unsigned kEntryBytes = 276;
    static constexpr unsigned kNameBytes = 272;
    // The largest data block of one read or write, and of one memory read in words.
    static constexpr uint32_t kMaxBlockBytes = 32768 - 16;
    static constexpr uint32_t kMaxMemoryWords = 8190;
    static constexpr unsigned kMaxOpen = 16;

    explicit SimFlashServer(std::filesystem::path driveRoot);
    ~SimFlashServer();
    SimFlashServer(const SimFlashServer&) = delete;
    SimFlashServer& operator=(const SimFlashServer&) = delete;

    // Answers one request block with the replies the instrument sends for it,
    // in order; none for a request that gets no reply or is malformed.
    std::vector<Reply> Handle(const std::vector<uint8_t>& request);

    // Test controls. A fault waits for `skip` further requests of its code to
    // pass untouched and then hits the next one:
    //  Fail     the operation is not carried out and the reply says so
    //           (an error status, handle 0, 0 bytes moved, inverted memory words);
    //  Truncate reply number `reply` of that request keeps only `keep` bytes;
    //  Drop     reply number `reply` and every later one are not sent.
    enum class FaultKind { Fail, Truncate, Drop };
    struct Fault {
        uint32_t code = 0;
        FaultKind kind = FaultKind::Fail;
        unsigned skip = 0;
        unsigned reply = 0;
        size_t keep = 0;
    };
    void Inject(const Fault& fault);
    void ClearFaults();

    // Whether folder searches in a sub-folder also report "." and "..", as the
    // instrument's FAT drives do (on by default).
    void SetDotEntries(bool report);
    // Volume figures in bytes; the available size is the size less the bytes
    // of the files on the drive.
    void SetVolumeSize(const std::string& drive, uint32_t bytes);
    void SetVolumeStatus(const std::string& drive, uint32_t status);
    // Number of progress replies a format sends before its final reply.
    void SetFormatSteps(uint32_t steps);

    uint32_t FlashWord(uint32_t offset) const;
    void SetFlashWord(uint32_t offset, uint32_t value);
    uint32_t MemoryWord(uint32_t address) const;
    uint32_t NameIdWord() const;
    unsigned Reboots() const;
    unsigned OpenFiles() const;
    std::string SelectedVolume() const;

private:
    struct Request {
        uint32_t code;
        std::vector<uint32_t> args;
    };
    struct Found {
        std::string name;
        uint32_t size;
    };

    std::vector<Reply> Answer(const Request& request, bool fail);
    std::vector<Reply> Find(std::deque<Found> entries, uint32_t room, bool fail);
    std::vector<Reply> Format(const std::string& path, bool fail);
    uint32_t Status(uint32_t code, const std::string& path, bool fail);
    bool OpenFile(const std::string& path, bool forWrite, uint32_t* handle);
    std::deque<Found> Search(const std::string& folder, const std::string& pattern,
                             uint32_t value, uint32_t mask) const;

    // The local directory of a folder path ("/IF/", "/CF/Sub/"); empty when refused.
    std::filesystem::path Folder(const std::string& path) const;
    // The drive ("IF" or "CF") a path lies on; empty for another path.
    static std::string DriveOf(const std::string& path);
    uint32_t& Memory(uint32_t address);
    uint32_t& FlashAt(uint32_t offset);

    mutable std::mutex lock_;
    std::filesystem::path root_;
    SimDriveFiles resolver_;
    std::vector<Fault> faults_;
    std::unordered_map<uint32_t, uint32_t> memory_;
    std::map<uint32_t, std::vector<uint32_t>> sectors_;  // sectors touched so far
    uint32_t nameId_ = 0x01000000;
    unsigned reboots_ = 0;
    std::map<uint32_t, std::FILE*> open_;
    uint32_t nextHandle_ = 1;
    std::deque<Found> pending_;  // entries of the running search not yet sent
    bool dotEntries_ = true;
    std::string volume_ = "IF";
    std::map<std::string, uint32_t> volumeSize_{{"IF", 64u << 20}, {"CF", 256u << 20}};
    std::map<std::string, uint32_t> volumeStatus_{{"IF", 0}, {"CF", 0}};
    uint32_t formatSteps_ = 4;
};
