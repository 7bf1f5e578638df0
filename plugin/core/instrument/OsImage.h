#pragma once
#include <cstdint>
#include <cstdio>

// Reads an operating-system image file (an optional "KOS" header with the
// offset of the records, then Intel HEX records, one per CR-ended line) into
// the caller's image memory.
class COsImage {
public:
    static constexpr unsigned kMaxLine = 119;   // characters after blanks and LFs are removed
    static constexpr unsigned kMaxRecord = 59;  // decoded bytes of one record

    // Why loading stopped.
    enum class End {
        None,       // not loaded yet
        EndRecord,  // the end-of-file record (data length 0)
        EndOfFile,  // the end of the file, with nothing but blanks after the last record
        Rejected,   // a line that could not be taken: the records before it are in the image
    };

    // True when the file opened and at least one record was accepted. Bytes
    // that no record covers are left as the caller set them.
    bool Load(const char* path, uint8_t* image, uint32_t limit);

    // The image size in bytes: the largest end offset stored.
    uint32_t HighWater() const { return highWater_; }
    End Ending() const { return end_; }
    // True when the whole file was taken: only such an image may be flashed.
    bool Complete() const { return end_ == End::EndRecord || end_ == End::EndOfFile; }

private:
    enum class Line { Record, Empty, TooLong };
    Line ReadLine(std::FILE* file);
    // False when loading ends; end_ then tells why.
    bool NextRecord(std::FILE* file);
    static bool OnlyBlanksLeft(std::FILE* file);

    char line_[kMaxLine] = {};
    uint8_t bytes_[kMaxRecord] = {};
    unsigned lineLength_ = 0;
    unsigned byteCount_ = 0;
    uint8_t* image_ = nullptr;
    uint32_t limit_ = 0;
    uint32_t highWater_ = 0;
    uint32_t upper_ = 0;
    End end_ = End::None;
};
