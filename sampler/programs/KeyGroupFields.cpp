/*
 * Maps parameter numbers to places in the keygroup records of a program and reads, compares and
 * writes values there. Two tables give each field its record, offset, stride per zone, type and
 * way of storing. A caller looks up a row by number, then passes it with a keygroup and zone to
 * the access functions, which share one step that picks the record and one that works out the
 * offset. Nothing is cached, so each access goes to the program itself.
 */
#include "sampler/programs/KeyGroupFields.h"

#include "platform/akai/akaiProgram.h"

namespace {

using R = FieldRecord;
using T = FieldType;
using S = FieldStore;

constexpr unsigned kZone = akaiKg::ZoneBase;  // zone record fields: base + 24 x zone
constexpr unsigned kZoneStride = akaiKg::ZoneSize;

}  // namespace

// Rows are not in order of number, so a lookup has to go through them one by one. The stride of 0
// makes the zone irrelevant. Rows numbered -1 have no parameter number and can be reached only
// through the table.
const KeyGroupField kKeyGroupFields[] = {
    {100, "KGlowKey", R::Rec, 3, 0, T::U8, S::Plain},
    {101, "KGhighKey", R::Rec, 4, 0, T::U8, S::Plain},
    {102, "KGtune", R::Rec, 5, 0, T::I16, S::Plain},
    {103, "KGfilterFreq", R::Rec, 7, 0, T::U8, S::Plain},
    {104, "KGfilterKey", R::Rec, 8, 0, T::I8, S::Plain},
    {105, "KGfilterVel", R::Rec, 9, 0, T::I8, S::Plain},
    {106, "KGfilterLFO2", R::Rec, 10, 0, T::I8, S::Plain},
    {107, "KGfilterEnv2", R::Rec, 11, 0, T::I8, S::Plain},
    {108, "KGampEnvAttack", R::Rec, 12, 0, T::U8, S::Plain},
    {109, "KGampEnvDecay", R::Rec, 13, 0, T::U8, S::Plain},
    {110, "KGampEnvSustain", R::Rec, 14, 0, T::U8, S::Plain},
    {111, "KGampEnvRelease", R::Rec, 15, 0, T::U8, S::Plain},
    {112, "KGampVelModAtt", R::Rec, 16, 0, T::I8, S::Plain},
    {113, "KGampVelModRel", R::Rec, 17, 0, T::I8, S::Plain},
    {114, "KGampVelModOffRel", R::Rec, 18, 0, T::I8, S::Plain},
    {115, "KGampKeyModDecRel", R::Rec, 19, 0, T::I8, S::Plain},
    {116, "KGenv2Rate1", R::Rec, 20, 0, T::U8, S::Plain},
    {117, "KGenv2Rate3", R::Rec, 21, 0, T::U8, S::Plain},
    {118, "KGenv2Level3", R::Rec, 22, 0, T::U8, S::Plain},
    {119, "KGenv2Rate4", R::Rec, 23, 0, T::U8, S::Plain},
    {120, "KGenv2VelModRate1", R::Rec, 24, 0, T::I8, S::Plain},
    {121, "KGenv2VelModRate4", R::Rec, 25, 0, T::I8, S::Plain},
    {122, "KGenv2VelModOffRate4", R::Rec, 26, 0, T::I8, S::Plain},
    {123, "KGenv2KeyModRate34", R::Rec, 27, 0, T::I8, S::Plain},
    {124, "KGvelFilterEnv", R::Rec, 28, 0, T::I8, S::Plain},
    {172, "KGenv3VelFilter", R::Ext, 61, 0, T::I8, S::Plain},
    {125, "KGenvPitch", R::Rec, 29, 0, T::I8, S::Plain},
    {126, "KGvelZoneCrossFade", R::Rec, 30, 0, T::U8, S::Plain},
    {127, "KGfixedRateDetune", R::Rec, 130, 0, T::I8, S::Plain},
    {128, "KGattackHoldUntilLoop", R::Rec, 131, 0, T::U8, S::Plain},
    {129, "KGvelVolume", R::Rec, 148, 0, T::I8, S::Plain},
    {130, "KGresonance", R::Rec, 149, 0, T::U8, S::ByteResonance},
    {131, "KGpitchModLFO1", R::Rec, 150, 0, T::I8, S::Plain},
    {132, "KGfilterModGain1", R::Rec, 151, 0, T::I8, S::Plain},
    {133, "KGfilterModGain2", R::Rec, 152, 0, T::I8, S::Plain},
    {134, "KGfilterModGain3", R::Rec, 153, 0, T::I8, S::Plain},
    {135, "KGpitchModGain", R::Rec, 154, 0, T::I8, S::Plain},
    {136, "KGampModGain", R::Rec, 155, 0, T::I8, S::Plain},
    {137, "KGenv2Level1", R::Rec, 156, 0, T::U8, S::Plain},
    {138, "KGenv2Rate2", R::Rec, 157, 0, T::U8, S::Plain},
    {139, "KGenv2Level2", R::Rec, 158, 0, T::U8, S::Plain},
    {140, "KGenv2Level4", R::Rec, 159, 0, T::U8, S::Plain},
    {141, "KGmuteGroup", R::Rec, 160, 0, T::U8, S::Plain},
    {152, "KGenv3Level1", R::Ext, 34, 0, T::U8, S::Plain},
    {153, "KGenv3Rate2", R::Ext, 39, 0, T::U8, S::Plain},
    {154, "KGenv3Level2", R::Ext, 35, 0, T::U8, S::Plain},
    {155, "KGenv3Level4", R::Ext, 37, 0, T::U8, S::Plain},
    {143, "KGenv3Rate1", R::Ext, 38, 0, T::U8, S::Plain},
    {144, "KGenv3Rate3", R::Ext, 40, 0, T::U8, S::Plain},
    {145, "KGenv3Level3", R::Ext, 36, 0, T::U8, S::Plain},
    {146, "KGenv3Rate4", R::Ext, 41, 0, T::U8, S::Plain},
    {147, "KGenv3VelModRate1", R::Ext, 42, 0, T::I8, S::Plain},
    {148, "KGenv3VelModRate4", R::Ext, 43, 0, T::I8, S::Plain},
    {150, "KGenv3VelModOffRate4", R::Ext, 44, 0, T::I8, S::Plain},
    {151, "KGenv3KeyModRate34", R::Ext, 45, 0, T::I8, S::Plain},
    {156, "KGtimeStretchModSel1", R::Ext, 46, 0, T::U8, S::Plain},
    {157, "KGtimeStretchModSel2", R::Ext, 47, 0, T::U8, S::Plain},
    {158, "KGtimeStretchModSel3", R::Ext, 48, 0, T::U8, S::Plain},
    {159, "KGtimeStretchModGain1", R::Ext, 49, 0, T::I8, S::Plain},
    {160, "KGtimeStretchModGain2", R::Ext, 50, 0, T::I8, S::Plain},
    {161, "KGtimeStretchModGain3", R::Ext, 51, 0, T::I8, S::Plain},
    {162, "KGformantModSel1", R::Ext, 52, 0, T::U8, S::Plain},
    {163, "KGformantModSel2", R::Ext, 53, 0, T::U8, S::Plain},
    {164, "KGformantModSel3", R::Ext, 54, 0, T::U8, S::Plain},
    {165, "KGformantModGain1", R::Ext, 55, 0, T::I8, S::Plain},
    {166, "KGformantModGain2", R::Ext, 56, 0, T::I8, S::Plain},
    {167, "KGformantModGain3", R::Ext, 57, 0, T::I8, S::Plain},
    {168, "KGfilterType", R::Ext, 58, 0, T::U8, S::Plain},
    {169, "KGfilterResonance", R::Ext, 62, 0, T::U16, S::UShortResonance},
    {-1, "KGfilterResonanceModSel", R::Ext, 59, 0, T::U8, S::Plain},
    {-1, "KGfilterResonanceModGain", R::Ext, 60, 0, T::I8, S::Plain},
    {190, "DravoKGreverb", R::Ext, 108, 0, T::U8, S::Partner},
    {191, "DravoKGecho", R::Ext, 109, 0, T::U8, S::Partner},
};
const size_t kKeyGroupFieldCount = sizeof kKeyGroupFields / sizeof kKeyGroupFields[0];
// Ties the table to the constant in the header: the two Partner rows at the end are not counted in
// it. Adding a named row means raising the constant as well.
static_assert(sizeof kKeyGroupFields / sizeof kKeyGroupFields[0] == kNamedKeyGroupFields + 2);

// The stride tells how the four zones lie: 1 for a row of bytes, 2 for a row of 16-bit values,
// kZoneStride for fields inside the zone records. ZonevelStart of zone 2 is at 140 + 2 x 2 = 144.
const KeyGroupField kZoneFields[] = {
    {200, "ZoneconstantPitch", R::Rec, 132, 1, T::U8, S::Plain},
    {201, "ZoneoutOffset", R::Rec, 136, 1, T::U8, S::Plain},
    {202, "ZonevelStart", R::Rec, 140, 2, T::I16, S::Plain},
    {204, "ZonelowVel", R::Rec, kZone + 12, kZoneStride, T::U8, S::Plain},
    {205, "ZonehighVel", R::Rec, kZone + 13, kZoneStride, T::U8, S::Plain},
    {206, "ZonetuneOffset", R::Rec, kZone + 14, kZoneStride, T::I16, S::Plain},
    {207, "ZoneloudnessOffset", R::Rec, kZone + 16, kZoneStride, T::I8, S::Plain},
    {208, "ZonefilterOffset", R::Rec, kZone + 17, kZoneStride, T::I8, S::Plain},
    {209, "ZonepanOffset", R::Rec, kZone + 18, kZoneStride, T::I8, S::Plain},
    {210, "Zoneplaybacktype", R::Rec, kZone + 19, kZoneStride, T::U8, S::Plain},
    {221, "ZonePitchPlay", R::Ext, 26, 1, T::U8, S::Plain},
    {222, "ZoneTimeStretchOffset", R::Ext, 64, 2, T::I16, S::Plain},
    {223, "ZoneFormantOffset", R::Ext, 30, 1, T::I8, S::Plain},
};
const size_t kZoneFieldCount = sizeof kZoneFields / sizeof kZoneFields[0];

namespace {

const KeyGroupField* Find(const KeyGroupField* table, size_t count, int32_t number) {
    // Without this test, looking for -1 would find the first row that has no number.
    if (number < 0) return nullptr;
    for (size_t i = 0; i < count; ++i)
        if (table[i].number == number) return &table[i];
    return nullptr;
}

// The record bytes of the field, none where the program has no such record.
template <typename Fn>
auto OnRecord(akaiProgram& p, const KeyGroupField& f, int kg, Fn fn) {
    // The function is called with two pointers of which at most one is set, and both are null for
    // a keygroup out of range. The nulls carry their record types, since a generic lambda could
    // not deduce one from a bare nullptr. Its return type has to be the same for all these calls.
    if (kg < 0 || kg >= p.keyGroupCount) return fn(static_cast<akaiRecordBytes<akaiKg::Size>*>(nullptr),
                                                   static_cast<akaiRecordBytes<nimboKg::Size>*>(nullptr));
    if (f.record == R::Rec) return fn(p.keyGroup(kg), static_cast<akaiRecordBytes<nimboKg::Size>*>(nullptr));
    // May be null for a keygroup without this record, so a function passed in must test both
    // pointers.
    return fn(static_cast<akaiRecordBytes<akaiKg::Size>*>(nullptr), p.ext(kg));
}

template <typename Record>
int32_t ReadBytes(const Record& r, const KeyGroupField& f, unsigned at) {
    // The type decides how the sign is extended: a byte of 0xFF reads as 255 for U8 and as -1 for
    // I8.
    switch (f.type) {
        case T::U8: return r.u8(at);
        case T::I8: return r.i8(at);
        case T::I16: return r.i16(at);
        case T::U16: return r.u16(at);
    }
    return 0;
}

// Cuts a value to the width of its field, 8 or 16 bits, without limiting it: 300 becomes 44 in a
// byte field, and -1 becomes 0xFF.
uint32_t LowBits(const KeyGroupField& f, int32_t value) {
    bool wide = f.type == T::I16 || f.type == T::U16;
    return static_cast<uint32_t>(value) & (wide ? 0xFFFFu : 0xFFu);
}

unsigned At(const KeyGroupField& f, int zone) { return f.offset + f.stride * static_cast<unsigned>(zone); }

}  // namespace

// The ranges keep the two tables apart: a number from 200 on is never looked for among the
// keygroup fields, nor one below 200 among the zone fields.
const KeyGroupField* KeyGroupFieldOf(int32_t number) {
    return number >= 100 && number <= 199 ? Find(kKeyGroupFields, kKeyGroupFieldCount, number) : nullptr;
}

const KeyGroupField* ZoneFieldOf(int32_t number) {
    return number >= 200 && number <= 299 ? Find(kZoneFields, kZoneFieldCount, number) : nullptr;
}

int32_t ReadField(const akaiProgram& cp, const KeyGroupField& f, int kg, int zone) {
    // Tested before the offset is worked out, since a negative zone would turn into a huge
    // unsigned number. Keygroup fields need a zone from 0 to 3 as well, although it does not
    // change their offset.
    if (zone < 0 || zone > 3) return 0;
    auto& p = const_cast<akaiProgram&>(cp);  // reads only
    return OnRecord(p, f, kg, [&](auto* rec, auto* ext) -> int32_t {
        if (rec) return ReadBytes(*rec, f, At(f, zone));
        if (ext) return ReadBytes(*ext, f, At(f, zone));
        // A missing record reads as 0, which a caller cannot tell from a stored 0.
        return 0;
    });
}

bool FieldHolds(const akaiProgram& p, const KeyGroupField& f, int kg, int zone, int32_t value) {
    // Both sides are cut to the field's width, so the sign does not matter: an I8 field that reads
    // -1 holds 255 too. This is the same cut that WriteField makes, so a value just stored in a
    // plain field compares as held.
    return (static_cast<uint32_t>(ReadField(p, f, kg, zone)) & LowBits(f, -1)) == LowBits(f, value);
}

bool WriteField(akaiProgram& p, const KeyGroupField& f, int kg, int zone, int32_t value) {
    if (zone < 0 || zone > 3) return false;
    uint32_t bits = LowBits(f, value);
    return OnRecord(p, f, kg, [&](auto* rec, auto* ext) -> bool {
        // False means that nothing was written, because the keygroup or its record does not exist.
        if (!rec && !ext) return false;
        // The two resonance forms go through the program's own setters instead of the raw bytes,
        // and the setter's result is the answer. They return before the offset is used.
        switch (f.store) {
            case S::ByteResonance: return p.setByteResonance(kg, static_cast<uint8_t>(bits));
            case S::UShortResonance: return p.setUShortResonance(kg, static_cast<uint16_t>(bits));
            default: break;
        }
        unsigned at = At(f, zone);
        bool wide = f.type == T::I16 || f.type == T::U16;
        if (rec) wide ? rec->set16(at, bits) : rec->set8(at, bits);
        if (ext) {
            wide ? ext->set16(at, bits) : ext->set8(at, bits);
            // Done after the byte is written, and for the Partner rows alone; both lie in the
            // extension record, so this branch is the one that meets them.
            if (f.store == S::Partner) p.ext(kg)->EnableDravoChunk();
        }
        return true;
    });
}

bool KeyGroupSelected(const akaiProgram& cp, int kg) {
    auto& p = const_cast<akaiProgram&>(cp);
    // The index is tested before the record is asked for. A keygroup out of range or without an
    // extension record counts as not selected.
    const nimboKeyGroup* e = kg >= 0 && kg < p.keyGroupCount ? p.ext(kg) : nullptr;
    return e && e->u8(nimboKg::Selected) != 0;
}
