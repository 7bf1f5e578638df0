#pragma once
// One description per keygroup and zone field of a program: where it lies,
// how wide it is, its parameter number and its named method. The number
// methods (KGIntValue, ZoneIntValue) and the named methods read and store
// through the same entries, so the two can never disagree.
#include <cstddef>
#include <cstdint>

class akaiProgram;

enum class FieldRecord : uint8_t { Rec, Ext };
enum class FieldType : uint8_t { U8, I8, I16, U16 };
enum class FieldStore : uint8_t {
    Plain,            // the low bits go into the field
    ByteResonance,    // through akaiProgram::setByteResonance
    UShortResonance,  // through akaiProgram::setUShortResonance
    Partner,          // the byte, then the record is marked as holding partner data
};

struct KeyGroupField {
    int32_t number;      // parameter number, -1 for none
    const char* method;  // named method, null for none
    FieldRecord record;
    unsigned offset;  // byte of the record (for zone fields that of zone 0)
    unsigned stride;  // bytes from one zone's field to the next; 0 for keygroup fields
    FieldType type;
    FieldStore store;
};

// Keygroup fields in the order of their named methods (rows 127 to 197), then
// the two partner amounts (rows 276 and 277).
extern const KeyGroupField kKeyGroupFields[];
extern const size_t kKeyGroupFieldCount;
constexpr size_t kNamedKeyGroupFields = 71;  // the KG... rows
// Zone fields in the order of their named methods (rows 198 to 214, without
// the four zone-sample rows).
extern const KeyGroupField kZoneFields[];
extern const size_t kZoneFieldCount;

// The entry of a keygroup number (100 to 199) or zone number (200 to 299); null
// for a number without field.
const KeyGroupField* KeyGroupFieldOf(int32_t number);
const KeyGroupField* ZoneFieldOf(int32_t number);

// The field of keygroup kg (and zone, for zone fields), widened by its type.
// A keygroup outside the program and an Ext field of a program without
// extended records read 0.
int32_t ReadField(const akaiProgram& p, const KeyGroupField& f, int kg, int zone = 0);
// Whether the field already holds the low bits of value.
bool FieldHolds(const akaiProgram& p, const KeyGroupField& f, int kg, int zone, int32_t value);
// Stores the low bits of value as the field's store says; answers whether a
// record was written (never for an Ext field without extended records).
bool WriteField(akaiProgram& p, const KeyGroupField& f, int kg, int zone, int32_t value);

// Whether keygroup kg is selected (byte 140 of its extended record); never
// without extended records.
bool KeyGroupSelected(const akaiProgram& p, int kg);
