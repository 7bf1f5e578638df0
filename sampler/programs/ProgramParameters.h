#pragma once
// The program range of the parameter numbers (2 to 95): which field of the
// program each number names and how wide it is. The named program methods
// work on the same fields.
#include <cstdint>
#include <string>

enum class ProgramFieldKind : uint8_t {
    None,           // no field: reads -1, stores nothing
    U8,             // a byte of the program block
    I8,
    I16,
    MidiChannel,    // 3: the editor's channel
    IndyOutput,     // 10: the block's output byte, set through the output operation
    KeyGroupCount,  // 21: the 32-bit count and its 8-bit copy in the block
    Mute,           // 80 to 82: bytes beside the block
    Solo,
    TmMute,
    Statistic,      // 90 to 95: memory figures, read only
};

struct ProgramField {
    ProgramFieldKind kind;
    unsigned offset;  // in the program block, for U8, I8, I16 and IndyOutput
};

constexpr int32_t kFirstProgramParameter = 2;
constexpr int32_t kLastProgramParameter = 95;

// The field of number; None outside 2 to 95 and for numbers without field.
ProgramField ProgramFieldOf(int32_t number);

// Whether number names a modulation source (its text is a source name).
bool IsModSourceParameter(int32_t number);

// The decimal number a text begins with (its leading digits, 0 when there are
// none), kept modulo 2^32 so that any run of digits is defined.
uint32_t LeadingNumber(const std::string& text);

// The memory figures: a percentage is part / total x 100 in floating point,
// -1 for a total of 0.
double MemoryPercentage(int32_t part, int32_t total);
// "%d byte" up to 1024, "%3.1f KB" up to 1048576, else "%3.1f MB".
void MemorySizeText(int32_t bytes, char* text, unsigned size);
