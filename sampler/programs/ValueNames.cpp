/*
 * Turns stored parameter values into display names and typed text back into values, using fixed
 * tables in which position is the value. The getters go through Entry, which bounds the index
 * against the table's own size. The ByName functions go through the ROCParam form of
 * MatchValueName, which copies the script text, lets the string form pick a name, and writes that
 * name back. OutputName is the exception among the getters: it works from the channel count and
 * not from OutputNames.
 */
#include "sampler/programs/ValueNames.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/base/objects/ROCParam.h"

// The size also stands in the header and as a literal in ModSourceByName, so all three change
// together. Too few names for the size would leave null entries, on which the strlen calls in
// MatchValueName would fail.
const char* const ModSourceNames[24] = {
    "No Mod",     "Modwheel",  "Bend",      "Pressure",  "External1", "Velocity", "Key",       "LFO1",
    "LFO2",       "Env1",      "Env2",      "!Modwheel", "!Bend",     "!External1", "Env3",    "External2",
    "External3",  "External4", "External5", "External6", "External7", "External8", "External9", "External10",
};
const char* const LfoWaveformNames[4] = {"Triangle", "Sawtooth", "Square", "Random"};
const char* const PriorityNames[4] = {"Low", "Norm", "High", "Hold"};
const char* const PlaybackTypeNames[5] = {"As sample", "Loop Rel", "Loop >Rel", "No loops", "To end"};
const char* const OutputNames[7] = {"Left center", "Left", "Center", "Right center", "Right", "Surround", "Mono"};
const char* const FilterTypeNames[14] = {"LP2", "LP2 R", "LP4", "LP4 R", "LP6", "LP6 R", "HP2",
                                         "HP2 R", "HP4", "HP4 R", "BP2", "BP2 R", "BP4", "BP4 R"};

namespace {

template <size_t N>
const char* Entry(const char* const (&table)[N], uint8_t value) {
    // N is deduced from the array, so the bound follows the table: with 4 names, 3 is the last
    // value answered and 4 gives null.
    return value < N ? table[value] : nullptr;
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char above 127 can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string LowerCase(std::string text) {
    for (char& c : text) c = Lower(c);
    return text;
}

const char* ModSourceName(uint8_t value) { return Entry(ModSourceNames, value); }
const char* LfoWaveformName(uint8_t value) { return Entry(LfoWaveformNames, value); }
const char* PriorityName(uint8_t value) { return Entry(PriorityNames, value); }
const char* PlaybackTypeName(uint8_t value) { return Entry(PlaybackTypeNames, value); }
const char* FilterTypeName(uint8_t value) { return Entry(FilterTypeNames, value); }

// The same index can mean different names: index 1 is "Right" for 2 channels, "Center" for 4 and
// "Left" for 6. Indices 4 and 5 answer alike for every count, and 2 and 3 have no name.
const char* OutputName(uint8_t index, int channelCount) {
    switch (index) {
        case 0: return channelCount <= 1 ? "Mono" : channelCount == 6 ? "Left center" : "Left";
        case 1: return channelCount == 4 ? "Center" : channelCount == 6 ? "Left" : "Right";
        case 4: return "Right";
        case 5: return "Surround";
        default: return nullptr;
    }
}

int MatchValueName(const char* const names[], int count, std::string& text) {
    if (text.empty() || count <= 0) return -1;
    std::vector<bool> candidate(static_cast<size_t>(count), true);
    int left = count;
    // Each character strikes out the names that differ at that place, and the walk stops once one
    // is left. The rest of the text then goes unchecked: "hx" against the priorities ends with
    // "Hold".
    for (size_t p = 0; p < text.size() && left >= 2; ++p) {
        char c = Lower(text[p]);
        for (int i = 0; i < count && left >= 2; ++i) {
            // A name that has already ended at this place is neither confirmed nor struck out, so
            // "Low" survives "lowest".
            if (!candidate[static_cast<size_t>(i)] || std::strlen(names[i]) <= p) continue;
            if (Lower(names[i][p]) != c) {
                candidate[static_cast<size_t>(i)] = false;
                --left;
            }
        }
    }
    // A name that is only a prefix of the text gives way to one that can
    // hold the whole text ("LP4 R" over "LP4", "External10" over "External1").
    bool longEnough = false;
    for (int i = 0; i < count; ++i)
        if (candidate[static_cast<size_t>(i)] && std::strlen(names[i]) >= text.size()) longEnough = true;
    for (int i = 0; i < count; ++i) {
        if (!candidate[static_cast<size_t>(i)]) continue;
        if (longEnough && std::strlen(names[i]) < text.size()) continue;
        text = names[i];
        return i;
    }
    return -1;  // not reached: the walk never drops the last candidate
}

int MatchValueName(const char* const names[], int count, ROCParam* text) {
    if (!text || !text->IsType(ROC_STRING)) return -1;
    // Matching works on a copy, so the script's value is written only after a name was found.
    std::string value = text->String();
    int index = MatchValueName(names, count, value);
    if (index >= 0) text->SetStr(value.c_str());
    return index;
}

int ModSourceByName(ROCParam* text) { return MatchValueName(ModSourceNames, 24, text); }
int LfoWaveformByName(ROCParam* text) { return MatchValueName(LfoWaveformNames, 4, text); }
int PriorityByName(ROCParam* text) { return MatchValueName(PriorityNames, 4, text); }
int PlaybackTypeByName(ROCParam* text) { return MatchValueName(PlaybackTypeNames, 5, text); }
int OutputByName(ROCParam* text, int) { return MatchValueName(OutputNames, 7, text); }
int FilterTypeByName(ROCParam* text) { return MatchValueName(FilterTypeNames, 14, text); }
