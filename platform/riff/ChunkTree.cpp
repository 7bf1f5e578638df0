#include "platform/riff/ChunkTree.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kHeader = 8;

uint32_t SizeAt(const uint8_t* p, bool bigEndian) {
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

bool IsList(const uint8_t* p) { return std::memcmp(p, "LIST", 4) == 0; }

// Where the walk goes on once a LIST's sub-chunks are done: the chunk after
// the LIST, inside the LIST's own parent.
struct Resume {
    size_t at;
    size_t end;
};

// The chunks in [begin, end), descending into every LIST. Only at the outer
// level may the last chunk run past the end (the end of the image), where it
// is cut. The nesting lives on a heap stack of its own, since a large damaged
// image can nest LISTs deeper than the call stack holds.
bool ChunksFit(const uint8_t* data, size_t begin, size_t end, bool bigEndian) {
    std::vector<Resume> parents;
    size_t at = begin;
    for (;;) {
        if (at >= end) {
            if (parents.empty()) return true;
            at = parents.back().at;
            end = parents.back().end;
            parents.pop_back();
            continue;
        }
        if (end - at < kHeader) return false;
        const uint64_t size = SizeAt(data + at + 4, bigEndian);
        const size_t body = at + kHeader;
        const bool list = IsList(data + at);
        if (body + size > end) {
            if (!parents.empty()) return false;
            if (!list) return true;
            // The cut LIST runs to the end of the image; nothing follows it.
            if (end - body < 4) return false;
            parents.push_back({end, end});
            at = body + 4;
            continue;
        }
        const size_t next = static_cast<size_t>(body + size + (size & 1));  // chunks start on even offsets
        if (list) {
            // A LIST's body: its four-byte type, then sub-chunks that stay inside it.
            if (size < 4) return false;
            parents.push_back({next, end});
            at = body + 4;
            end = static_cast<size_t>(body + size);
            continue;
        }
        at = next;
    }
}

}  // namespace

bool ChunkTreeFits(const uint8_t* data, size_t length) {
    if (!data || length < 12) return true;
    const bool riff = std::memcmp(data, "RIFF", 4) == 0;
    const bool form = std::memcmp(data, "FORM", 4) == 0;
    if (!riff && !form) return true;
    const uint64_t outerEnd = kHeader + static_cast<uint64_t>(SizeAt(data + 4, form));
    const size_t end = static_cast<size_t>(std::min<uint64_t>(outerEnd, length));
    return end < 12 || ChunksFit(data, 12, end, form);
}
