// The operating-system flashing sequence of the file-and-flash client:
// load and repack the image, erase and check its sectors, write and program
// it chunk by chunk, then read it all back and compare.

#include <algorithm>
#include <new>
#include <vector>

#include "platform/kivodrv/KivoFirmware.h"
#include "plugin/core/instrument/OsImage.h"
#include "plugin/core/instrument/PipeClient.h"
#include "plugin/core/instrument/Progress.h"

using namespace KivoFirmware;

namespace {

constexpr uint32_t kImageLimit = 0x400000;
constexpr uint32_t kGroupBytes = 12;
constexpr uint32_t kChunkWords = 256;

uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return uint32_t{b0} | uint32_t{b1} << 8 | uint32_t{b2} << 16 | uint32_t{b3} << 24;
}

}  // namespace

bool CPipeClient::RepackImage(const uint8_t* image, uint32_t bytes) {
    FreeImageWords();
    const uint32_t groups = static_cast<uint32_t>((uint64_t{bytes} + kGroupBytes - 1) / kGroupBytes);
    try {
        imageWords_.resize(size_t{groups} * 3);
    } catch (const std::bad_alloc&) {
        FreeImageWords();
        return false;
    }
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t* b = image + size_t{g} * kGroupBytes;
        imageWords_[3 * g] = Word(b[2], b[3], b[4], b[5]);
        imageWords_[3 * g + 1] = Word(b[0], b[1], b[6], b[7]);
        imageWords_[3 * g + 2] = Word(b[8], b[9], b[10], b[11]);
    }
    return true;
}

void CPipeClient::FreeImageWords() { std::vector<uint32_t>().swap(imageWords_); }

bool CPipeClient::FlashOS(const char* path, const ROCParam* progressTarget) {
    // The repacking reads whole groups of 12, so the memory reaches past the
    // limit to the end of the last group; bytes no record covers stay 0xFF.
    std::vector<uint8_t> memory;
    try {
        memory.assign(kImageLimit + kGroupBytes, 0xFF);
    } catch (const std::bad_alloc&) {
        return false;
    }
    COsImage image;
    // Only an image that was read to its end record, or to the end of the
    // file, is flashed: a load cut short by a bad line would leave the
    // instrument with a partial system.
    if (!image.Load(path, memory.data(), kImageLimit) || !image.Complete() || image.HighWater() == 0)
        return false;
    struct ReleaseWords {
        CPipeClient* client;
        ~ReleaseWords() { client->FreeImageWords(); }
    } release{this};
    if (!RepackImage(memory.data(), image.HighWater())) return false;
    std::vector<uint8_t>().swap(memory);

    const uint32_t words = static_cast<uint32_t>(imageWords_.size());
    const uint32_t sectors = (words + kSectorWords - 1) / kSectorWords;
    {
        ProgressScope progress(progressTarget, "Erasing OS", static_cast<int32_t>(sectors));
        for (uint32_t k = kOsFirstSector; k < kOsFirstSector + sectors; ++k) {
            if (!EraseSector(k) || !CheckSector(k)) return false;
            progress.Set(static_cast<int32_t>(k - kOsFirstSector));
        }
    }
    {
        ProgressScope progress(progressTarget, "Writing OS", static_cast<int32_t>(words));
        uint32_t offset = kOsFlashOffset;
        for (uint32_t done = 0; done < words;) {
            const uint32_t n = std::min(kChunkWords, words - done);
            if (!WriteMemory(kProgramBufferAddress, n, &imageWords_[done])) return false;
            Flush();
            if (!ProgramFlash(offset, kProgramBufferAddress, n)) return false;
            offset += n;
            done += n;
            progress.Set(static_cast<int32_t>(done));
        }
    }
    uint64_t mismatches = 0;
    {
        ProgressScope progress(progressTarget, "Verifing OS", static_cast<int32_t>(words));
        uint32_t address = kFlashReadBase + kOsFlashOffset;
        for (uint32_t done = 0; done < words;) {
            const uint32_t n = std::min(kChunkWords, words - done);
            if (!ReadMemory(address, n, verify_.data())) {
                mismatches += n;  // a reply of the wrong length proves nothing
            } else {
                for (uint32_t i = 0; i < n; ++i)
                    if (verify_[i] != imageWords_[done + i]) ++mismatches;
            }
            address += n;
            done += n;
            progress.Set(static_cast<int32_t>(done));
        }
    }
    return mismatches == 0;
}
