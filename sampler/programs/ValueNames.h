#pragma once
// The fixed tables of value names of program, keygroup, zone and sample
// parameters, in their order (the index is the stored value), their getters
// and matchers, and the name of a sample file's output channel.
#include <cstdint>
#include <string>

class ROCParam;

extern const char* const ModSourceNames[24];
extern const char* const LfoWaveformNames[4];
extern const char* const PriorityNames[4];
extern const char* const PlaybackTypeNames[5];
extern const char* const OutputNames[7];
extern const char* const FilterTypeNames[14];

// text in lower case (ASCII), for matching typed names.
std::string LowerCase(std::string text);

// The name of a value, or null when the table has none for it.
const char* ModSourceName(uint8_t value);
const char* LfoWaveformName(uint8_t value);
const char* PriorityName(uint8_t value);
const char* PlaybackTypeName(uint8_t value);
const char* FilterTypeName(uint8_t value);
// The name of channel index of a sample file with channelCount channels, or null.
const char* OutputName(uint8_t index, int channelCount);

// Matches text against the count names by prefix, ignoring case. The earliest
// fitting name in table order wins, except that a name shorter than the text
// gives way to one at least as long as the text, so every name can be chosen
// by its own full text. The text is rewritten to the chosen name and its
// index answered; an empty text answers -1 and stays as it is. A non-empty
// text always yields a name.
int MatchValueName(const char* const names[], int count, std::string& text);
// The same on a script's text value, which is rewritten in place; -1 for an
// absent value, one that is not a string, or an empty one.
int MatchValueName(const char* const names[], int count, ROCParam* text);

int ModSourceByName(ROCParam* text);
int LfoWaveformByName(ROCParam* text);
int PriorityByName(ROCParam* text);
int PlaybackTypeByName(ROCParam* text);
// Matches against all seven names; the channel count is not used.
int OutputByName(ROCParam* text, int channelCount);
int FilterTypeByName(ROCParam* text);
