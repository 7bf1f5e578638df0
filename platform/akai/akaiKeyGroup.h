#pragma once
#include "platform/akai/akaiRecordBytes.h"

// Byte offsets of the 192-byte keygroup record and of its 24-byte zone records.
namespace akaiKg {
constexpr unsigned BlockId = 0, LowKey = 3, HighKey = 4, Tune = 5 /* 16-bit */, FilterFreq = 7,
                   ZoneBase = 34, ZoneSize = 24, ConstantPitch = 132 /* + zone */,
                   OutOffset = 136 /* + zone */, VelStart = 140 /* + 2 x zone */, VelVolume = 148,
                   Resonance = 149, MuteGroup = 160;
constexpr unsigned Size = 192;
// Within a zone record.
constexpr unsigned ZoneSampleName = 0, ZoneNameWidth = 12, ZoneLowVel = 12, ZoneHighVel = 13,
                   ZoneTuneOffset = 14 /* 16-bit */, ZoneLoudness = 16, ZoneFilter = 17, ZonePan = 18,
                   ZonePlayback = 19;
constexpr unsigned Zone(unsigned zone, unsigned field) { return ZoneBase + ZoneSize * zone + field; }
}  // namespace akaiKg

struct akaiKeyGroup : akaiRecordBytes<akaiKg::Size> {
    void setDefault();
};
