/*
 * Answers file commands for one simulated instrument from two local directories. Handle picks the
 * operation by the first payload word; Open checks the payload, has Resolve turn the instrument
 * path into a local file, and stores the stream in open_ under a fresh handle, which close, tell
 * and seek then look up. No lock is taken, so calls that touch the handles of one object must not
 * overlap.
 */
#include "platform/kivodrv/SimDriveFiles.h"

#include <cstring>
#include <string>
#include <system_error>

namespace {

constexpr uint32_t kFailed = 0xFFFFFFFFu;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The existing entry of dir whose name matches ignoring case, else dir/name.
std::filesystem::path FindEntry(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    // The exact spelling wins, so where both "a.kpf" and "A.KPF" exist the caller gets the one it
    // named.
    if (std::filesystem::exists(dir / name, ec)) return dir / name;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (SameIgnoringCase(it->path().filename().string(), name)) return it->path();
    return dir / name;
}

bool AllowedMode(const char* mode) {
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    for (const char* p = mode + 1; *p; ++p)
        if (*p != 'b' && *p != '+') return false;
    return true;
}

}  // namespace

SimDriveFiles::SimDriveFiles(std::filesystem::path root) : root_(std::move(root)) {
    std::error_code ec;
    std::filesystem::create_directories(root_ / "IF", ec);
    std::filesystem::create_directories(root_ / "CF", ec);
}

SimDriveFiles::~SimDriveFiles() {
    for (auto& entry : open_) std::fclose(entry.second);
}

std::filesystem::path SimDriveFiles::Resolve(const char* path, bool mayCreateLast) const {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
    if (parts.empty() || (path[0] != '/' && path[0] != '\\')) return {};
    std::string drive;
    if (SameIgnoringCase(parts[0], "IF")) drive = "IF";
    else if (SameIgnoringCase(parts[0], "CF")) drive = "CF";
    else return {};
    std::vector<std::string> inside;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i] == ".") continue;
        if (parts[i] == "..") {
            if (inside.empty()) return {};  // would climb above the drive
            inside.pop_back();
            continue;
        }
        inside.push_back(parts[i]);
    }
    if (inside.empty()) return {};
    std::filesystem::path resolved = root_ / drive;
    for (size_t i = 0; i < inside.size(); ++i) {
        resolved = FindEntry(resolved, inside[i]);
        std::error_code ec;
        // Parents must exist already; mayCreateLast lets only the last part be missing.
        if (i + 1 < inside.size() && !std::filesystem::is_directory(resolved, ec)) return {};
    }
    std::error_code ec;
    if (!mayCreateLast && !std::filesystem::exists(resolved, ec)) return {};
    return resolved;
}

std::vector<uint32_t> SimDriveFiles::Open(const std::vector<uint32_t>& payload) {
    const std::vector<uint32_t> refused{kFailed, 0};
    if (payload.size() < 3) return refused;
    uint32_t n = payload[1];
    // Bounding n first keeps the subtraction from wrapping. With three words and n = 1, 3 - 2 - 1
    // leaves 0 words for the mode, so it is refused.
    if (n == 0 || n > payload.size() - 2 || payload.size() - 2 - n < 1) return refused;
    std::string path(reinterpret_cast<const char*>(&payload[2]), n * 4);
    if (path.find('\0') == std::string::npos) return refused;  // unterminated on the wire
    path.resize(std::strlen(path.c_str()));
    // The fifth byte stays zero, so four mode characters still end in a terminator.
    char mode[5] = {};
    std::memcpy(mode, &payload[2 + n], 4);
    if (!AllowedMode(mode) || open_.size() >= kMaxOpen) return refused;
    std::filesystem::path local = Resolve(path.c_str(), mode[0] != 'r');
    if (local.empty()) return refused;
    std::error_code ec;
    if (std::filesystem::is_directory(local, ec)) return refused;
    std::FILE* file = std::fopen(local.c_str(), mode);
    if (!file) return refused;
    while (next_ == 0 || open_.count(next_)) ++next_;
    // The loop above skips 0, the handle in a refusal, and numbers still in use once the counter
    // has wrapped.
    uint32_t handle = next_++;
    open_[handle] = file;
    return {0, handle};
}

std::vector<uint32_t> SimDriveFiles::Handle(const std::vector<uint32_t>& payload) {
    if (payload.empty()) return {kFailed};
    // Null for a payload too short to hold the word as well as for an unknown handle.
    auto fileOf = [&](size_t at) -> std::FILE* {
        if (payload.size() <= at) return nullptr;
        auto found = open_.find(payload[at]);
        return found == open_.end() ? nullptr : found->second;
    };
    switch (payload[0]) {
    case kOpen:
        return Open(payload);
    case kClose: {
        std::FILE* file = fileOf(1);
        if (!file) return {kFailed};
        // The handle goes first, since the stream is unusable after fclose even when that reports
        // failure.
        open_.erase(payload[1]);
        return {std::fclose(file) == 0 ? 0u : kFailed};
    }
    case kTell: {
        std::FILE* file = fileOf(1);
        long at = file ? std::ftell(file) : -1;
        if (at < 0) return {kFailed, 0};
        return {kTell, static_cast<uint32_t>(at)};
    }
    case kSeek: {
        std::FILE* file = fileOf(1);
        // The bound on payload[3] keeps the index inside whence.
        if (!file || payload.size() < 4 || payload[3] > 2) return {kFailed, 0};
        static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        // The offset is signed: 0xFFFFFFFC from the end is -4, which is position 6 in a ten-byte
        // file.
        if (std::fseek(file, static_cast<int32_t>(payload[2]), whence[payload[3]]) != 0)
            return {kFailed, 0};
        return {kSeek, static_cast<uint32_t>(std::ftell(file))};
    }
    default:
        return {kFailed};
    }
}
