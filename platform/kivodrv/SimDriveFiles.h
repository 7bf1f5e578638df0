#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

// The file handles of a simulated instrument, served from its own two drive
// directories (root/IF and root/CF). Drive paths resolve like the instrument's
// FAT drives: names ignore ASCII case and ".." never climbs above a drive.
class SimDriveFiles {
public:
    // Sub-operations of the file command, the first payload word.
    enum : uint32_t { kOpen = 1, kClose = 2, kTell = 5, kSeek = 6 };
    static constexpr unsigned kMaxOpen = 16;

    explicit SimDriveFiles(std::filesystem::path root);
    ~SimDriveFiles();
    SimDriveFiles(const SimDriveFiles&) = delete;
    SimDriveFiles& operator=(const SimDriveFiles&) = delete;

    // Answers one file command payload with the reply's data words:
    // open {0, handle} or {-1, 0}; close {0} or {-1}; tell {5, position};
    // seek {6, position}; a failed tell or seek {-1, 0}.
    std::vector<uint32_t> Handle(const std::vector<uint32_t>& payload);

    // The local file an instrument path stands for; empty when refused.
    std::filesystem::path Resolve(const char* path, bool mayCreateLast) const;

private:
    std::vector<uint32_t> Open(const std::vector<uint32_t>& payload);

    std::filesystem::path root_;
    std::map<uint32_t, std::FILE*> open_;
    uint32_t next_ = 1;
};
