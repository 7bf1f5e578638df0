/*
 * Decodes a text image of hex records into memory owned by the caller. Load finds where the
 * records start and calls NextRecord until it returns false; each call reads one line through
 * ReadLine, checks it, and then either stores data, moves the upper address or ends the load. The
 * upper address, the high-water mark and the reason for stopping live in members that Load resets,
 * so one object can load several files in turn.
 */
#include "plugin/core/instrument/OsImage.h"

#include <cstring>

namespace {

constexpr int kCR = '\r';

bool Skipped(int c) { return c == '\n' || c == ' ' || c == '\t'; }

uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;  // a stray character counts as 0; the checksum catches it
}

enum : uint8_t { kData = 0, kExtendedLinear = 4 };

}  // namespace

bool COsImage::Load(const char* path, uint8_t* image, uint32_t limit) {
    image_ = image;
    limit_ = limit;
    highWater_ = 0;
    upper_ = 0;
    end_ = End::None;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;

    unsigned char head[8];
    size_t got = std::fread(head, 1, 4, file);
    bool seeked;
    // Four bytes are compared, so the zero that ends the literal must be in the file too.
    if (got == 4 && std::memcmp(head, "KOS", 4) == 0) {
        seeked = std::fread(head + 4, 1, 4, file) == 4;
        uint32_t offset = head[4] | (head[5] << 8) | (head[6] << 16) | (uint32_t{head[7]} << 24);
        // The offset is limited to what a 32-bit signed long can hold, since fseek takes a long.
        seeked = seeked && offset <= 0x7FFFFFFFu && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
    } else {
        // Without the header, the bytes already read belong to the first record, so reading starts
        // over.
        seeked = std::fseek(file, 0, SEEK_SET) == 0;
    }
    unsigned accepted = 0;
    if (seeked)
        while (NextRecord(file)) ++accepted;
    else
        end_ = End::Rejected;
    std::fclose(file);
    return accepted > 0;
}

COsImage::Line COsImage::ReadLine(std::FILE* file) {
    lineLength_ = 0;
    for (int c = std::fgetc(file); c != EOF && c != kCR; c = std::fgetc(file)) {
        if (Skipped(c)) continue;
        // The check comes before the store, so a line of exactly kMaxLine characters is still
        // taken and the next character makes it too long.
        if (lineLength_ == kMaxLine) return Line::TooLong;
        line_[lineLength_++] = static_cast<char>(c);
    }
    return lineLength_ ? Line::Record : Line::Empty;
}

bool COsImage::OnlyBlanksLeft(std::FILE* file) {
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        if (!Skipped(c) && c != kCR) return false;
    return true;
}

bool COsImage::NextRecord(std::FILE* file) {
    // Rejected is the default outcome, so each early return below that sets nothing else reports a
    // refused line.
    end_ = End::Rejected;
    Line line = ReadLine(file);
    if (line == Line::Empty) {
        // The end of the file, or a blank line: only the first ends the image whole.
        if (OnlyBlanksLeft(file)) end_ = End::EndOfFile;
        return false;
    }
    // A colon plus two digits per byte is always an odd count. The longest line, 119 characters,
    // gives 59 bytes, exactly kMaxRecord.
    if (line == Line::TooLong || line_[0] != ':' || lineLength_ % 2 == 0) return false;
    byteCount_ = (lineLength_ - 1) / 2;
    unsigned sum = 0;
    for (unsigned i = 0; i < byteCount_; ++i) {
        bytes_[i] = static_cast<uint8_t>(HexValue(line_[1 + 2 * i]) << 4 | HexValue(line_[2 + 2 * i]));
        sum += bytes_[i];
    }
    // Length, address, type and checksum at least, and all the data the length promises.
    if (byteCount_ < 5 || byteCount_ < 5u + bytes_[0]) return false;
    if (sum % 256 != 0) return false;

    const uint8_t length = bytes_[0];
    const uint32_t address = uint32_t{bytes_[1]} << 8 | bytes_[2];
    const uint8_t type = bytes_[3];
    const uint8_t* data = bytes_ + 4;
    // Tested before the type, so a record without data ends the image whatever its type byte says.
    if (length == 0) {
        end_ = End::EndRecord;
        return false;
    }
    if (type == kExtendedLinear) {
        if (length < 2) return false;
        upper_ = (uint32_t{data[0]} << 8 | data[1]) << 16;
        return true;
    }
    if (type != kData) return false;
    // The sum is 64 bits wide so that it cannot wrap: 0xFFFF0000 + 0xFFFF + 16 is 0x10000000F and
    // fails the limit, while in 32 bits it would be 0xF and pass.
    const uint64_t offset = uint64_t{upper_} + address;
    if (offset + length > limit_) return false;
    std::memcpy(image_ + offset, data, length);
    if (offset + length > highWater_) highWater_ = static_cast<uint32_t>(offset + length);
    return true;
}
