/*
 * Answers raw request blocks for one simulated instrument from flash and memory kept in maps and
 * from two local directories. Handle checks the framing, takes the faults that are due, lets
 * Answer carry out the request, then cuts or drops the replies. Answer does memory, flash and open
 * files itself and hands path commands to Status, searches to Search and Find, and formatting to
 * Format. The search in progress, the open files and the selected volume last from one request to
 * the next. Handle and the test controls take lock_, which is not recursive, so private methods
 * must not call them.
 */
#include "platform/kivodrv/SimFlashServer.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/kivodrv/KivoFirmware.h"

namespace {

using namespace KivoFirmware;

constexpr uint32_t kErasedWord = 0xFFFFFFFFu;
// What a sector holds before the PC first erases it: the old system, not blank.
constexpr uint32_t kOldContentWord = 0;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Upper(x) < Upper(y); });
}

// FAT wildcards: '*' any run, '?' one character, ASCII case ignored; "*.*"
// also matches a name without a dot.
bool Matches(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' || Upper(*pattern) == Upper(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it. With "*.KPF" and "A.B.KPF" the first dot fits but K meets B, so the star grows
            // until it covers "A.B".
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Trailing stars may stand for nothing: "A*" matches "A", while "A?" does not.
    return *pattern == 0;
}

SimFlashServer::Reply BytesOf(const std::vector<uint32_t>& words) {
    SimFlashServer::Reply bytes(words.size() * 4);
    if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// A string of n words starting at args[at]; false when it does not fit the
// request or has no terminating zero.
bool TakeString(const std::vector<uint32_t>& args, size_t at, uint32_t n, std::string* out) {
    // Testing at first keeps the subtraction from wrapping. Even an empty string needs one word,
    // to hold its zero.
    if (n == 0 || at > args.size() || n > args.size() - at) return false;
    const char* bytes = reinterpret_cast<const char*>(&args[at]);
    const void* end = std::memchr(bytes, 0, size_t{n} * 4);
    if (!end) return false;
    out->assign(bytes, static_cast<const char*>(end));
    return true;
}

}  // namespace

// The resolver makes both drive directories and then serves only to resolve paths; streams opened
// here live in this class's own open_.
SimFlashServer::SimFlashServer(std::filesystem::path driveRoot)
    : root_(std::move(driveRoot)), resolver_(root_) {}

SimFlashServer::~SimFlashServer() {
    for (auto& entry : open_) std::fclose(entry.second);
}

void SimFlashServer::Inject(const Fault& fault) {
    std::lock_guard<std::mutex> guard(lock_);
    faults_.push_back(fault);
}

void SimFlashServer::ClearFaults() {
    std::lock_guard<std::mutex> guard(lock_);
    faults_.clear();
}

void SimFlashServer::SetDotEntries(bool report) {
    std::lock_guard<std::mutex> guard(lock_);
    dotEntries_ = report;
}

// The drive must be spelled "IF" or "CF", as DriveOf returns it, since the values are looked up
// under volume_.
void SimFlashServer::SetVolumeSize(const std::string& drive, uint32_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    volumeSize_[drive] = bytes;
}

void SimFlashServer::SetVolumeStatus(const std::string& drive, uint32_t status) {
    std::lock_guard<std::mutex> guard(lock_);
    volumeStatus_[drive] = status;
}

void SimFlashServer::SetFormatSteps(uint32_t steps) {
    std::lock_guard<std::mutex> guard(lock_);
    formatSteps_ = steps;
}

// A sector without an entry reads as old content, and reading does not create one.
uint32_t SimFlashServer::FlashWord(uint32_t offset) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto sector = sectors_.find(offset / kSectorWords);
    return sector == sectors_.end() ? kOldContentWord : sector->second[offset % kSectorWords];
}

void SimFlashServer::SetFlashWord(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> guard(lock_);
    // Writes directly, without the erased-word check of kProgramFlash; an offset past the last
    // sector is ignored.
    if (offset < kSectorCount * kSectorWords) FlashAt(offset) = value;
}

uint32_t SimFlashServer::MemoryWord(uint32_t address) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = memory_.find(address);
    return found == memory_.end() ? 0 : found->second;
}

uint32_t SimFlashServer::NameIdWord() const {
    std::lock_guard<std::mutex> guard(lock_);
    return nameId_;
}

unsigned SimFlashServer::Reboots() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reboots_;
}

unsigned SimFlashServer::OpenFiles() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<unsigned>(open_.size());
}

std::string SimFlashServer::SelectedVolume() const {
    std::lock_guard<std::mutex> guard(lock_);
    return volume_;
}

uint32_t& SimFlashServer::Memory(uint32_t address) { return memory_[address]; }

// The first touch fills the whole sector with old content, so the words around the one written
// keep their value.
uint32_t& SimFlashServer::FlashAt(uint32_t offset) {
    auto& sector = sectors_[offset / kSectorWords];
    if (sector.empty()) sector.assign(kSectorWords, kOldContentWord);
    return sector[offset % kSectorWords];
}

std::vector<SimFlashServer::Reply> SimFlashServer::Handle(const std::vector<uint8_t>& request) {
    std::lock_guard<std::mutex> guard(lock_);
    if (request.size() < 8 || request.size() % 4 != 0) return {};
    std::vector<uint32_t> words(request.size() / 4);
    std::memcpy(words.data(), request.data(), request.size());
    // A block of three words, for example, must carry the count 1.
    if (words[1] != words.size() - 2) return {};  // the count must cover the block exactly
    Request parsed{words[0], std::vector<uint32_t>(words.begin() + 2, words.end())};

    bool fail = false;
    std::vector<Fault> hits;
    // Faults count independently, and only well-framed requests of their code count. With skip = 2
    // a fault lets two requests pass, hits the third and is removed. Several due at once all hit
    // the same request.
    for (auto it = faults_.begin(); it != faults_.end();) {
        if (it->code != parsed.code) {
            ++it;
        } else if (it->skip > 0) {
            --it->skip;
            ++it;
        } else {
            if (it->kind == FaultKind::Fail) fail = true;
            else hits.push_back(*it);
            it = faults_.erase(it);
        }
    }
    // Truncate and Drop act after this, so the operation has taken effect even though its reply is
    // damaged or lost.
    std::vector<Reply> replies = Answer(parsed, fail);
    for (const Fault& hit : hits) {
        // An earlier Drop may have shortened the list; a fault whose reply does not exist is used
        // up without effect.
        if (hit.reply >= replies.size()) continue;
        if (hit.kind == FaultKind::Drop) replies.resize(hit.reply);
        else if (replies[hit.reply].size() > hit.keep) replies[hit.reply].resize(hit.keep);
    }
    return replies;
}

// The name must end at a separator or the end of the path, so "/IF" and "/if/x" give "IF" and
// "/IFX" gives nothing.
std::string SimFlashServer::DriveOf(const std::string& path) {
    if (path.size() < 3 || (path[0] != '/' && path[0] != '\\')) return {};
    if (path.size() > 3 && path[3] != '/' && path[3] != '\\') return {};
    std::string drive = path.substr(1, 2);
    if (SameIgnoringCase(drive, "IF")) return "IF";
    if (SameIgnoringCase(drive, "CF")) return "CF";
    return {};
}

std::filesystem::path SimFlashServer::Folder(const std::string& path) const {
    std::string drive = DriveOf(path);
    if (drive.empty()) return {};
    // The resolver refuses a bare drive, so "/IF" and "/IF/" are answered here.
    if (path.find_first_not_of("/\\", 3) == std::string::npos) return root_ / drive;
    std::filesystem::path local = resolver_.Resolve(path.c_str(), false);
    std::error_code ec;
    if (local.empty() || !std::filesystem::is_directory(local, ec)) return {};
    return local;
}

// The handle stays 0 on every refusal, and 0 is skipped when numbering, so the caller can send it
// as the failure value. Opening for writing empties an existing file.
bool SimFlashServer::OpenFile(const std::string& path, bool forWrite, uint32_t* handle) {
    *handle = 0;
    if (open_.size() >= kMaxOpen) return false;
    std::filesystem::path local = resolver_.Resolve(path.c_str(), forWrite);
    std::error_code ec;
    if (local.empty() || std::filesystem::is_directory(local, ec)) return false;
    std::FILE* file = std::fopen(local.c_str(), forWrite ? "wb" : "rb");
    if (!file) return false;
    while (nextHandle_ == 0 || open_.count(nextHandle_)) ++nextHandle_;
    *handle = nextHandle_++;
    open_[*handle] = file;
    return true;
}

std::deque<SimFlashServer::Found> SimFlashServer::Search(const std::string& folder,
                                                         const std::string& pattern,
                                                         uint32_t value, uint32_t mask) const {
    std::deque<Found> found;
    std::filesystem::path dir = Folder(folder);
    if (dir.empty()) return found;
    struct Candidate {
        std::string name;
        uint32_t attributes, size;
    };
    std::vector<Candidate> candidates;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        bool folderEntry = it->is_directory(ec);
        uint32_t size = 0;
        if (!folderEntry) {
            // An unreadable size counts as 0 and does not end the walk, because increment sets ec
            // anew. Sizes beyond 32 bits are reported as 0xFFFFFFFF.
            auto bytes = it->file_size(ec);
            size = ec ? 0 : static_cast<uint32_t>(std::min<uintmax_t>(bytes, 0xFFFFFFFFu));
        }
        candidates.push_back({it->path().filename().string(),
                              folderEntry ? kFolderAttribute : kArchiveAttribute, size});
    }
    // Directory order is unspecified; sorting makes the replies repeatable.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return LessIgnoringCase(a.name, b.name); });
    // Inserted after the sort so that they lead the list, and left out at the top of a drive.
    if (dotEntries_ && dir != root_ / DriveOf(folder)) {
        candidates.insert(candidates.begin(), {{".", kFolderAttribute, 0}, {"..", kFolderAttribute, 0}});
    }
    // The mask picks the attribute bits that count and value says what they must be: with mask 16,
    // value 16 finds folders and value 0 finds files. Mask 0 lets both through.
    for (const Candidate& c : candidates)
        if ((c.attributes & mask) == (value & mask) && Matches(pattern.c_str(), c.name.c_str()))
            found.push_back({c.name, c.size});
    return found;
}

// Sends a bare count word, then one block with that many entries. Room is in bytes: with 1000 and
// five entries, 1000 / 276 gives 3, so three go out and two stay in pending_ for kFindNext. A
// failure empties pending_ and so ends the search.
std::vector<SimFlashServer::Reply> SimFlashServer::Find(std::deque<Found> entries, uint32_t room,
                                                        bool fail) {
    pending_ = fail ? std::deque<Found>{} : std::move(entries);
    uint32_t n = std::min<uint32_t>(room / kEntryBytes, static_cast<uint32_t>(pending_.size()));
    std::vector<Reply> replies{BytesOf({n})};
    if (n == 0) {
        // Room for less than one entry also ends the search, even if entries were left.
        pending_.clear();
        return replies;
    }
    Reply block(size_t{n} * kEntryBytes, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const Found& entry = pending_.front();
        uint8_t* at = block.data() + size_t{i} * kEntryBytes;
        // The block starts out zeroed and at most 271 name bytes are copied, so the name field
        // keeps its terminator.
        std::memcpy(at, entry.name.data(), std::min<size_t>(entry.name.size(), kNameBytes - 1));
        std::memcpy(at + kNameBytes, &entry.size, 4);
        pending_.pop_front();
    }
    replies.push_back(std::move(block));
    return replies;
}

uint32_t SimFlashServer::Status(uint32_t code, const std::string& path, bool fail) {
    if (fail) return kRefused;
    std::error_code ec;
    if (code == kSelectVolume) {
        if (path.empty()) return kOk;  // keeps the volume selected before
        std::string drive = DriveOf(path);
        if (drive.empty()) return kNotFound;
        volume_ = drive;
        return kOk;
    }
    if (DriveOf(path).empty()) return kNotFound;
    if (code == kMakeDir) {
        // Resolving with true lets the new folder's own name be missing; a missing parent still
        // gives kNotFound, so only one level is made.
        std::filesystem::path local = resolver_.Resolve(path.c_str(), true);
        if (local.empty()) return kNotFound;
        if (std::filesystem::exists(local, ec)) return kRefused;
        return std::filesystem::create_directory(local, ec) ? kOk : kRefused;
    }
    std::filesystem::path local = resolver_.Resolve(path.c_str(), false);
    if (local.empty()) return kNotFound;
    bool isFolder = std::filesystem::is_directory(local, ec);
    if (code == kDeleteFile) {
        if (isFolder) return kRefused;
        return std::filesystem::remove(local, ec) ? kOk : kRefused;
    }
    // kRemoveDir
    if (!isFolder) return kRefused;
    // An error while looking also yields false here, so the folder is then kept and reported as
    // not empty.
    if (!std::filesystem::is_empty(local, ec)) return kNotEmpty;
    return std::filesystem::remove(local, ec) ? kOk : kRefused;
}

// The drive is emptied before any reply is handed out. With four steps the replies are busy 1/4 to
// 4/4 and then kOk with 4/4, five in all; a refused format sends one reply and removes nothing.
std::vector<SimFlashServer::Reply> SimFlashServer::Format(const std::string& path, bool fail) {
    std::string drive = DriveOf(path);
    if (fail || drive.empty()) return {BytesOf({kFormat, 3, fail ? kRefused : kNotFound, 0, 0})};
    std::vector<Reply> replies;
    for (uint32_t done = 1; done <= formatSteps_; ++done)
        replies.push_back(BytesOf({kFormat, 3, kFormatBusy, done, formatSteps_}));
    std::error_code ec;
    std::filesystem::path dir = root_ / drive;
    // Only the contents go, since later requests need the drive directory itself. An entry that
    // cannot be removed does not stop the rest.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        std::filesystem::remove_all(it->path(), ignored);
    }
    replies.push_back(BytesOf({kFormat, 3, kOk, formatSteps_, formatSteps_}));
    return replies;
}

// Carries out one request. An empty result means no reply, which is also the answer to most wrong
// argument counts. With fail set the operation is skipped, but the reply keeps its usual shape.
std::vector<SimFlashServer::Reply> SimFlashServer::Answer(const Request& request, bool fail) {
    const std::vector<uint32_t>& a = request.args;
    const uint32_t code = request.code;
    auto status = [code](uint32_t value) { return std::vector<Reply>{BytesOf({code, 1, value})}; };
    // A request whose path argument is its word count followed by the words.
    auto pathArg = [&a](std::string* path) {
        return !a.empty() && a[0] == a.size() - 1 && TakeString(a, 1, a[0], path);
    };
    std::string path;

    switch (code) {
    case kReadMemory: {
        if (a.size() != 2) return {};
        // The reply states the capped count, so the PC can tell that it got fewer words than it
        // asked for.
        uint32_t count = std::min(a[1], kMaxMemoryWords);
        std::vector<uint32_t> reply{code, count + 2, a[0], count};
        for (uint32_t i = 0; i < count; ++i) {
            // The sum is kept in 64 bits so that the range check sees the true address and not a
            // wrapped one.
            uint64_t address = uint64_t{a[0]} + i;
            uint32_t word = 0;
            if (address >= kFlashReadBase && address - kFlashReadBase < kSectorCount * kSectorWords) {
                auto sector = sectors_.find(static_cast<uint32_t>((address - kFlashReadBase) / kSectorWords));
                word = sector == sectors_.end()
                           ? kOldContentWord
                           : sector->second[(address - kFlashReadBase) % kSectorWords];
            } else {
                auto found = memory_.find(static_cast<uint32_t>(address));
                if (found != memory_.end()) word = found->second;
            }
            // A failed read has the right length but wrong data: a stored 0 arrives as 0xFFFFFFFF.
            reply.push_back(fail ? ~word : word);
        }
        return {BytesOf(reply)};
    }
    case kWriteMemory:
        // No reply comes either way, so only reading the memory back shows whether the write was
        // done.
        if (a.size() >= 2 && a[1] == a.size() - 2 && !fail)
            for (uint32_t i = 0; i < a[1]; ++i) Memory(a[0] + i) = a[2 + i];
        return {};
    case kEraseSector:
        if (a.size() != 2) return {};
        // Sector 0 cannot be erased, and the lower bound in kProgramFlash keeps it from being
        // programmed too.
        if (fail || a[1] != kFlashGuardWord || a[0] == 0 || a[0] >= kSectorCount) return status(kRefused);
        sectors_[a[0]].assign(kSectorWords, kErasedWord);
        return status(kOk);
    case kCheckSector: {
        if (a.size() != 1) return {};
        if (fail || a[0] >= kSectorCount) return status(kRefused);
        auto sector = sectors_.find(a[0]);
        // A sector without an entry still holds old content, so it is not blank.
        bool blank = sector != sectors_.end() &&
                     std::all_of(sector->second.begin(), sector->second.end(),
                                 [](uint32_t w) { return w == kErasedWord; });
        return status(blank ? kOk : kRefused);
    }
    case kProgramFlash: {
        if (a.size() != 4) return {};
        // In 32 bits an offset near the top plus the count could wrap to a small end and pass the
        // check.
        uint64_t end = uint64_t{a[0]} + a[2];
        if (fail || a[3] != kFlashGuardWord || a[0] < kSectorWords ||
            end > uint64_t{kSectorCount} * kSectorWords)
            return status(kRefused);
        // The whole range is checked before the first word is written, so a refusal leaves the
        // flash contents as they were.
        for (uint32_t i = 0; i < a[2]; ++i)
            if (FlashAt(a[0] + i) != kErasedWord) return status(kRefused);  // not erased
        // The data comes from memory at a[1], so the sector must be erased and the words written
        // with kWriteMemory beforehand. Addresses never written program as 0.
        for (uint32_t i = 0; i < a[2]; ++i) FlashAt(a[0] + i) = Memory(a[1] + i);
        return status(kOk);
    }
    case kReboot:
        if (a.size() == 1 && a[0] == kRebootWord && !fail) {
            // A reboot ends open files and the running search; memory, flash, the name id and the
            // selected volume stay.
            ++reboots_;
            for (auto& entry : open_) std::fclose(entry.second);
            open_.clear();
            pending_.clear();
        }
        return {};
    case kGetNameId:
        if (a.size() != 1) return {};
        return {BytesOf({nameId_})};
    case kSetNameId:
        if (a.size() != 2) return {};
        // The reply carries the word now stored, so a refused change shows up as the old value.
        if (!fail) nameId_ = a[1];
        return {BytesOf({nameId_})};
    case kOpenRead:
    case kOpenWrite: {
        uint32_t handle = 0;
        if (pathArg(&path) && !fail) OpenFile(path, code == kOpenWrite, &handle);
        return status(handle);
    }
    case kRead: {
        if (a.size() != 2) return {};
        auto file = open_.find(a[0]);
        uint32_t want = std::min(a[1], kMaxBlockBytes);
        std::vector<uint8_t> data(want);
        size_t got = (file == open_.end() || fail) ? 0 : std::fread(data.data(), 1, want, file->second);
        // The data is padded to whole words: 10 bytes take 3, so the count is 2 + 3 = 5 and the
        // reply has 7 words. The byte count tells the PC where the padding starts.
        std::vector<uint32_t> reply{code, static_cast<uint32_t>(2 + (got + 3) / 4), a[0],
                                    static_cast<uint32_t>(got)};
        reply.resize(4 + (got + 3) / 4, 0);
        if (got) std::memcpy(&reply[4], data.data(), got);
        return {BytesOf(reply)};
    }
    case kWrite: {
        // The byte count need not be a multiple of 4 but must fit the words sent: 5 bytes need
        // two.
        if (a.size() < 2 || a[1] > (a.size() - 2) * 4) return {};
        auto file = open_.find(a[0]);
        size_t put = (file == open_.end() || fail) ? 0 : std::fwrite(&a[2], 1, a[1], file->second);
        return {BytesOf({code, 2, a[0], static_cast<uint32_t>(put)})};
    }
    case kCloseRead:
    case kCloseWrite: {
        if (a.size() != 1) return {};
        auto file = open_.find(a[0]);
        uint32_t result = kRefused;
        // A close failed on purpose leaves the file open, so the PC can close it again. Both close
        // codes share one handle table.
        if (file != open_.end() && !fail) {
            result = std::fclose(file->second) == 0 ? kOk : kRefused;
            open_.erase(file);
        }
        return {BytesOf({code, result})};
    }
    case kSelectVolume:
    case kDeleteFile:
    case kMakeDir:
    case kRemoveDir:
        if (!pathArg(&path)) return status(kRefused);
        return status(Status(code, path, fail));
    case kVolumeInfo: {
        if (!a.empty()) return {};
        uint64_t used = 0;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(root_ / volume_, ec), end;
             !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) used += it->file_size(ec);
        uint32_t size = volumeSize_[volume_];
        // Stops at 0 when the files outgrow the configured size, where the subtraction would wrap.
        uint32_t available = used >= size ? 0 : static_cast<uint32_t>(size - used);
        return {BytesOf({code, size, available, fail ? kRefused : volumeStatus_[volume_]})};
    }
    case kFindFirst: {
        std::string pattern;
        // The arguments are room, pattern words, path words, value, mask, then the path and the
        // pattern, so the strings come in the opposite order to their lengths. The 64-bit sum
        // keeps huge lengths from wrapping into a match.
        if (a.size() < 5 || a.size() - 5 != uint64_t{a[1]} + a[2] || !TakeString(a, 5, a[2], &path) ||
            !TakeString(a, 5 + a[2], a[1], &pattern))
            return Find({}, 0, true);
        return Find(Search(path, pattern, a[3], a[4]), a[0], fail);
    }
    case kFindNext: {
        if (a.size() != 1) return {};
        // Find stores what it is given in pending_ again, so the search goes on where the last
        // reply stopped.
        std::deque<Found> rest = std::move(pending_);
        return Find(std::move(rest), a[0], fail);
    }
    case kFormat:
        // Keeps the five-word form of the other format replies, unlike the plain status of the
        // path commands above.
        if (!pathArg(&path)) return {BytesOf({code, 3, kRefused, 0, 0})};
        return Format(path, fail);
    default:
        return {};
    }
}
