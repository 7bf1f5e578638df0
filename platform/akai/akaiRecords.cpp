/*
 * Gives the fixed-size records their starting values and keeps each zone's sample path in step
 * with the record bytes that go with it. Each setDefault zeroes its record first, so a field it
 * does not name ends up 0.
 */
#include "platform/akai/akaiKeyGroup.h"
#include "platform/akai/akaiProgramHdr.h"
#include "platform/akai/nimboKeyGroup.h"

void akaiProgramHdr::EnableDravoChunk() {
    // A block that is already present keeps its settings.
    if (dravoPresent) return;
    dravoPresent = true;
    std::memset(dravo, 0, sizeof dravo);
    // Effect sends at a moderate level, the envelope offsets neutral.
    for (unsigned i : {0u, 8u}) {
        // Sets bytes 0 to 3 and 8 to 11; bytes 4 to 7 and 12 to 16 stay 0 from the memset.
        dravo[i + 0] = 40;
        dravo[i + 1] = 20;
        dravo[i + 2] = 20;
        dravo[i + 3] = 0;
    }
}

void akaiProgramHdr::setDefault() {
    // KeyGroupCount becomes 0 as well, so a caller with keygroups must write the count afterwards.
    // The partner block is left alone.
    std::memset(bytes, 0, sizeof bytes);
    set8(akaiHdr::BlockId, 1);
    setText(akaiHdr::Name, akaiHdr::NameWidth, "NEW PROGRAM");
    set8(akaiHdr::MidiChannel, 0);
    set8(akaiHdr::Poly, 31);
    set8(akaiHdr::Priority, 1);
    set8(akaiHdr::LowKey, 21);
    set8(akaiHdr::HighKey, 127);
    set8(akaiHdr::IndyOutput, 0xFF);
    set8(akaiHdr::StereoLevel, 99);
    set8(akaiHdr::Loudness, 80);
    set8(akaiHdr::LoudVel, 20);
    set8(akaiHdr::BendRangeUp, 2);
    set8(akaiHdr::PitchBendDown, 2);
    set8(akaiHdr::LFOspeed, 50);
    set8(akaiHdr::LFOdelay, 0);
    set8(akaiHdr::LFOdepthWheel, 99);
    set8(akaiHdr::LFO2speed, 50);
    set8(akaiHdr::LFO1MIDIClkMul, 1);
    set8(akaiHdr::LFO1MIDIClkDiv, 1);
    set8(akaiHdr::LFO2MIDIClkMul, 1);
    set8(akaiHdr::LFO2MIDIClkDiv, 1);
}

void akaiKeyGroup::setDefault() {
    std::memset(bytes, 0, sizeof bytes);
    set8(akaiKg::BlockId, 2);
    set8(akaiKg::LowKey, 21);
    set8(akaiKg::HighKey, 127);
    set8(akaiKg::FilterFreq, 99);
    set8(akaiKg::FilterFreq + 5, 0);    // amplitude attack
    set8(akaiKg::FilterFreq + 6, 50);   // amplitude decay
    set8(akaiKg::FilterFreq + 7, 99);   // amplitude sustain
    set8(akaiKg::FilterFreq + 8, 30);   // amplitude release
    for (unsigned z = 0; z < 4; ++z) {
        set8(akaiKg::Zone(z, akaiKg::ZoneLowVel), 0);
        // The cleared record would otherwise leave the zone a velocity range of 0 to 0.
        set8(akaiKg::Zone(z, akaiKg::ZoneHighVel), 127);
    }
}

void nimboKeyGroup::setDefault() {
    std::memset(bytes, 0, sizeof bytes);
    // The path references were just zeroed, so the strings must go too.
    for (std::string& p : samplePath) p.clear();
    set8(nimboKg::Version, 1);
}

void nimboKeyGroup::setSamplePath(int zone, const char* path, bool keepChannel, int channel) {
    if (zone < 0 || zone > 3) return;
    samplePath[zone] = path ? path : "";
    // Here the reference only tells a path (1) from none (0). Each takes four bytes, so zone 2
    // sits at SamplePathRef + 8.
    set32(nimboKg::SamplePathRef + 4 * zone, samplePath[zone].empty() ? 0 : 1);
    // Kept in one byte: channel -1 is stored as 0xFF and getSampleChannel reads it back signed as
    // -1.
    if (!keepChannel) set8(nimboKg::SampleChannel + zone, static_cast<uint32_t>(channel));
}

const char* nimboKeyGroup::getSamplePath(int zone) const {
    if (zone < 0 || zone > 3 || samplePath[zone].empty()) return nullptr;
    return samplePath[zone].c_str();
}

int nimboKeyGroup::getSampleChannel(int zone) const {
    return zone >= 0 && zone <= 3 ? i8(nimboKg::SampleChannel + zone) : 0;
}
