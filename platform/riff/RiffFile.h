#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// A file that an audio image is written into. bigEndian tells which byte
// order the image's format uses; the file itself only carries bytes.
//
// The bytes go to a temporary file beside the target, which replaces the
// target only when every byte was written and the file closed: a write that
// fails half-way (a full disk, a size limit) leaves the old file as it was
// and no temporary file behind.
class RiffFile {
public:
    RiffFile(const char* path, bool bigEndian);
    ~RiffFile();  // Close
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    bool IsBigEndian() const { return bigEndian_; }
    bool WriteBytes(const void* data, size_t length);
    // Puts the file in place of the target when nothing failed, else throws
    // it away; answers whether the target now holds what was written.
    bool Close();
    // Throws the written bytes away; the target stays as it was.
    void Discard();

private:
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
    bool failed_ = false;
    bool bigEndian_ = false;
};
