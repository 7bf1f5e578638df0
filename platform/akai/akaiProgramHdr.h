/*
 * Maps the 128-byte program header onto named byte offsets and keeps a 17-byte partner block
 * beside it. Header fields go through the akaiRecordBytes accessors with an akaiHdr offset, so the
 * accessor decides the width of a field, not the constant. The partner block lies outside that
 * record and has its own presence flag.
 */
#pragma once
#include "platform/akai/akaiRecordBytes.h"

// Byte offsets of the program header block.
namespace akaiHdr {
// Wider fields need the matching accessor: Tune at 34 also fills byte 35, so it takes i16 or
// set16. MasterDetune runs from 59 to 71.
constexpr unsigned BlockId = 0, Name = 3, NameWidth = 12, MidiProg = 15, MidiChannel = 16, Poly = 17,
                   Priority = 18, LowKey = 19, HighKey = 20, PlayOctave = 21, IndyOutput = 22,
                   IndyOutGain = 23, StereoLevel = 24, StereoPan = 25, Loudness = 26, LoudVel = 27,
                   LoudKey = 28, LoudPrs = 29, Reassignment = 30, MonoLegato = 31, KeyGrpCrossFade = 32,
                   KeyGroupCount = 33, Tune = 34 /* 16-bit */, BendRangeUp = 36, PitchBendDown = 37,
                   PitchBendMode = 38, PressurePitchBend = 39, LFOwaveform = 40, LFOspeed = 41, LFOdepth = 42,
                   LFOdelay = 43, LFOdepthWheel = 44, LFOdepthPrs = 45, LFOdepthVel = 46, LFOSpeedModGain = 47,
                   LFODepthModGain = 48, LFODelayModGain = 49, LFO1SpeedModSel = 50, LFO1DepthModSel = 51,
                   LFO1DelayModSel = 52, LFOdesync = 53, LFO2speed = 54, LFO2depth = 55, LFO2delay = 56,
                   LFO2waveform = 57, PanKey = 58, MasterDetune = 59 /* 13 bytes */, PanModWheel = 72,
                   SoftPedalLoudness = 73, SoftPedalAttack = 74, SoftPedalFilter = 75, StereoOutSpace = 76,
                   FilterModSel1 = 77 /* to 79 */, PitchModSel = 80, PanModGain1 = 81 /* to 83 */,
                   PanModSel1 = 84 /* to 86 */, AmpModGain2 = 87, AmpModGain3 = 88, AmpModSel = 89,
                   AmpModSel2 = 90, AmpModSel3 = 91, LFO2retrigger = 92, LFO1Sync2MIDIClk = 93,
                   LFO1MIDIClkMul = 94, LFO1MIDIClkDiv = 95, LFO2Sync2MIDIClk = 96, LFO2MIDIClkMul = 97,
                   LFO2MIDIClkDiv = 98, ExtTriggerMode = 99, ExtTriggerNote = 100, ExtTriggerCtrl = 101,
                   ExtTriggerThreshold = 102;
// Bytes 103 to 127 have no name here but belong to the record.
constexpr unsigned Size = 128;
constexpr unsigned DravoSize = 17;
}  // namespace akaiHdr

// The program header block with the partner block kept beside it.
struct akaiProgramHdr : akaiRecordBytes<akaiHdr::Size> {
    // Writing into dravo does not set this flag. Call EnableDravoChunk before filling the array,
    // since it overwrites the array while the flag is false.
    bool dravoPresent = false;
    uint8_t dravo[akaiHdr::DravoSize] = {};

    bool IsDravoChunk() const { return dravoPresent; }
    // Makes the partner block present; a new one takes neutral settings.
    void EnableDravoChunk();
    void setDefault();
};
