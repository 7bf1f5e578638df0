#pragma once
#include <cstddef>
#include <cstdio>

// A file that an audio image is written into. bigEndian tells which byte
// order the image's format uses; the file itself only carries bytes.
class RiffFile {
public:
    RiffFile(const char* path, bool bigEndian);
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    bool IsBigEndian() const { return bigEndian_; }
    bool WriteBytes(const void* data, size_t length);
    void Close();

private:
    std::FILE* file_ = nullptr;
    bool bigEndian_ = false;
};
