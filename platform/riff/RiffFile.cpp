#include "platform/riff/RiffFile.h"

RiffFile::RiffFile(const char* path, bool bigEndian)
    : file_(path ? std::fopen(path, "wb") : nullptr), bigEndian_(bigEndian) {}

RiffFile::~RiffFile() { Close(); }

bool RiffFile::WriteBytes(const void* data, size_t length) {
    return file_ && std::fwrite(data, 1, length, file_) == length;
}

void RiffFile::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}
