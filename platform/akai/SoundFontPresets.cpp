/*
 * Extracts preset names from a SoundFont by walking its RIFF chunks: the top level for the "pdta"
 * list, then that list for "phdr", whose fixed-size records begin with the name. The path version
 * loads the file into memory and hands it to the image version, which does the work. The count is
 * zeroed first and set only on success, so it agrees with the returned array on every way out.
 */
#include "platform/akai/SoundFontPresets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr size_t kPresetHeader = 38;  // name[20], preset, bank, bag, library, genre, morphology

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Finds the sub-chunk id within [begin, end) of a RIFF list body; chunks are
// padded to even lengths and none may claim more than is left.
bool FindChunk(const uint8_t* begin, const uint8_t* end, const char* id, const char* listType, const uint8_t*& body,
               size_t& length) {
    const uint8_t* p = begin;
    while (end - p >= 8) {
        uint32_t len = Le32(p + 4);
        if (len > static_cast<size_t>(end - p - 8)) return false;
        bool match = std::memcmp(p, id, 4) == 0;
        if (match && listType) match = len >= 4 && std::memcmp(p + 8, listType, 4) == 0;
        if (match) {
            body = p + 8 + (listType ? 4 : 0);
            length = len - (listType ? 4 : 0);
            return true;
        }
        // A chunk of length 1 takes 8 + 1 + 1 = 10 bytes. The match is tested before this step, so
        // a wanted chunk at the very end is found even without its pad byte.
        size_t step = 8 + static_cast<size_t>(len) + (len & 1);
        if (step > static_cast<size_t>(end - p)) return false;
        p += step;
    }
    return false;
}

}  // namespace

char* createPresetArrayFromImage(const uint8_t* data, size_t length, int& count) {
    count = 0;
    if (!data || length < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "sfbk", 4) != 0)
        return nullptr;
    size_t riffLen = Le32(data + 4);
    // The smaller of the claimed and the real size limits the search. A claim under 4 puts end
    // before data + 12; the signed difference in FindChunk is then negative and nothing is found.
    const uint8_t* end = data + 8 + std::min(riffLen, length - 8);
    const uint8_t* pdta;
    size_t pdtaLen;
    if (!FindChunk(data + 12, end, "LIST", "pdta", pdta, pdtaLen)) return nullptr;
    const uint8_t* phdr;
    size_t phdrLen;
    if (!FindChunk(pdta, pdta + pdtaLen, "phdr", nullptr, phdr, phdrLen)) return nullptr;
    // The division drops an incomplete record at the end: 114 bytes are 3 records, hence 2
    // presets.
    size_t records = phdrLen / kPresetHeader;
    if (records < 2) return nullptr;  // the last record only closes the list
    size_t presets = records - 1;
    if (presets > 0x7FFFFFFF / kPresetNameRecord) return nullptr;
    // The zeroed memory supplies the terminator, as at most 20 of the 21 bytes in each record are
    // written below.
    auto* names = static_cast<char*>(std::calloc(presets, kPresetNameRecord));
    if (!names) return nullptr;
    for (size_t i = 0; i < presets; ++i) {
        const uint8_t* rec = phdr + i * kPresetHeader;
        size_t n = 0;
        while (n < 20 && rec[n]) ++n;
        std::memcpy(names + i * kPresetNameRecord, rec, n);
    }
    count = static_cast<int>(presets);
    return names;
}

char* createPresetArray(const char* path, int& count) {
    count = 0;
    if (!path) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    return createPresetArrayFromImage(data.data(), data.size(), count);
}
