#include "platform/riff/ChunkTree.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeader = 8;

uint32_t SizeAt(const uint8_t* p, bool bigEndian) {
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

bool IsList(const uint8_t* p) { return std::memcmp(p, "LIST", 4) == 0; }

bool ChunksFit(const uint8_t* data, size_t begin, size_t end, bool bigEndian, bool outer);

// A LIST's body: its four-byte type, then sub-chunks that stay inside it.
bool ListFits(const uint8_t* data, size_t begin, size_t end, bool bigEndian) {
    return end - begin >= 4 && ChunksFit(data, begin + 4, end, bigEndian, false);
}

// The chunks in [begin, end). Only at the outer level may the last chunk run
// past the end (the end of the image), where it is cut.
bool ChunksFit(const uint8_t* data, size_t begin, size_t end, bool bigEndian, bool outer) {
    size_t at = begin;
    while (at < end) {
        if (end - at < kHeader) return false;
        const uint64_t size = SizeAt(data + at + 4, bigEndian);
        const size_t body = at + kHeader;
        if (body + size > end) {
            if (!outer) return false;
            return !IsList(data + at) || ListFits(data, body, end, bigEndian);
        }
        if (IsList(data + at) && !ListFits(data, body, static_cast<size_t>(body + size), bigEndian)) return false;
        at = static_cast<size_t>(body + size + (size & 1));  // chunks start on even offsets
    }
    return true;
}

}  // namespace

bool ChunkTreeFits(const uint8_t* data, size_t length) {
    if (!data || length < 12) return true;
    const bool riff = std::memcmp(data, "RIFF", 4) == 0;
    const bool form = std::memcmp(data, "FORM", 4) == 0;
    if (!riff && !form) return true;
    const uint64_t outerEnd = kHeader + static_cast<uint64_t>(SizeAt(data + 4, form));
    const size_t end = static_cast<size_t>(std::min<uint64_t>(outerEnd, length));
    return end < 12 || ChunksFit(data, 12, end, form, true);
}
