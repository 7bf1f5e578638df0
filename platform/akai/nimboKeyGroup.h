#pragma once
#include <string>

#include "platform/akai/akaiRecordBytes.h"

// Byte offsets of the 141-byte extended keygroup record.
namespace nimboKg {
constexpr unsigned Version = 0, SamplePathRef = 2 /* + 4 x zone */, SampleChannel = 18 /* + zone */,
                   PitchPlay = 26 /* + zone */, FormantOffset = 30 /* + zone */, Env3Level1 = 34,
                   FilterType = 58, ResonanceModSel = 59, ResonanceModGain = 60, Env3VelFilter = 61,
                   FilterResonance = 62 /* 16-bit */, TimeStretchOffset = 64 /* + 2 x zone */,
                   DravoReverb = 108, DravoEcho = 109, DravoPresent = 110, Selected = 140;
constexpr unsigned Size = 141;
}  // namespace nimboKg

// The extended record. In memory the zone sample paths are held beside the
// bytes; the path reference words only say whether a zone has one (in a file
// they number the entries of the path table).
struct nimboKeyGroup : akaiRecordBytes<nimboKg::Size> {
    std::string samplePath[4];

    void setDefault();
    // Keeps a copy of path (none or "" clears it); channel is the file's channel.
    void setSamplePath(int zone, const char* path, bool keepChannel, int channel = 0);
    const char* getSamplePath(int zone) const;
    int getSampleChannel(int zone) const;
    void EnableDravoChunk() { set8(nimboKg::DravoPresent, 1); }
    bool IsDravoChunk() const { return u8(nimboKg::DravoPresent) != 0; }
};
