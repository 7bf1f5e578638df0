/*
 * Checks both directions of the value tables: typed text to index and rewritten name, and index to
 * name. ExpectMatches runs tables of cases through one ByName matcher, while a second test feeds
 * each table its own names through the string form of MatchValueName. The remaining tests pin the
 * edges: values that are not text, indices just past a table, and output names that vary with the
 * channel count.
 */
#include "sampler/programs/ValueNames.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/objects/ROCParam.h"

namespace {

struct MatchCase {
    const char* text;
    int index;
    const char* rewritten;
};

// Each case gets a fresh ROCParam, because the matcher overwrites its text. The rewritten text is
// therefore read only after the matcher has run.
void ExpectMatches(int (*matcher)(ROCParam*), std::initializer_list<MatchCase> cases) {
    for (const MatchCase& c : cases) {
        ROCParam text(c.text);
        EXPECT_EQ(matcher(&text), c.index) << "'" << c.text << "'";
        EXPECT_STREQ(text.String(), c.rewritten) << "'" << c.text << "'";
    }
}

// Adapts OutputByName to the one-argument pointer that ExpectMatches takes. The 2 has no effect on
// the result.
int Output(ROCParam* text) { return OutputByName(text, 2); }

TEST(ValueNames, MatchingIsByPrefixIgnoringCaseAndRewritesToTheTablesName) {
    ExpectMatches(&PriorityByName, {{"h", 2, "High"},
                                    {"ho", 3, "Hold"},
                                    {"NORM", 1, "Norm"},
                                    {"x", 3, "Hold"},  // fits none: the candidate left over
                                    {"hx", 3, "Hold"},
                                    {"lowest", 0, "Low"},  // a name shorter than the text still fits
                                    {"", -1, ""}});
    // For "LEFT " the name "Left" ends before the space and survives the walk, but it is shorter
    // than the text, so "Left center" would win even if it stood later in the table.
    ExpectMatches(&Output, {{"Left", 0, "Left center"},
                            {"LEFT ", 0, "Left center"},
                            {"Right", 3, "Right center"},
                            {"s", 5, "Surround"},
                            {"mono", 6, "Mono"}});
    // "loop >" separates the two loop names at its sixth character, where 'R' differs from '>'.
    // Plain "Loop" fits both and takes the earlier.
    ExpectMatches(&PlaybackTypeByName, {{"loop >", 2, "Loop >Rel"}, {"Loop", 1, "Loop Rel"}, {"to", 4, "To end"}});
    ExpectMatches(&FilterTypeByName, {{"lp4", 2, "LP4"},
                                      {"LP4 R", 3, "LP4 R"},  // every name can be chosen by its full text
                                      {"bp4 r", 13, "BP4 R"},
                                      {"hp", 6, "HP2"}});
    ExpectMatches(&LfoWaveformByName, {{"s", 1, "Sawtooth"}, {"sq", 2, "Square"}, {"RAND", 3, "Random"}});
    // In "ext3" the '3' differs from the 'e' of each External name still in play, so they are
    // struck out in table order until only the last, index 23, is left. "External1" fits entries 4
    // and 23 equally and takes the earlier.
    ExpectMatches(&ModSourceByName, {{"mod", 1, "Modwheel"},
                                     {"ext3", 23, "External10"},
                                     {"External1", 4, "External1"},
                                     {"External10", 23, "External10"},
                                     {"external7", 20, "External7"},
                                     {"!b", 12, "!Bend"},
                                     {"!", 11, "!Modwheel"},
                                     {"e", 4, "External1"},
                                     {"en", 9, "Env1"}});
}

// Except a name with which an earlier name begins: "Left" stays "Left center".
TEST(ValueNames, EveryNameIsChosenByItsOwnText) {
    struct Table {
        const char* const* names;
        int count;
    } tables[] = {{ModSourceNames, 24}, {LfoWaveformNames, 4}, {PriorityNames, 4},
                  {PlaybackTypeNames, 5}, {OutputNames, 7},     {FilterTypeNames, 14}};
    for (const Table& t : tables)
        for (int i = 0; i < t.count; ++i) {
            // A copy is needed because the match rewrites its text, and the rewritten copy is
            // compared afterwards.
            std::string text = t.names[i];
            int expected = i;
            // The pointer comparison identifies the output table. There "Left" at 1 yields 0 and
            // "Right" at 4 yields 3, the longer names that stand before them.
            if (t.names == OutputNames && (text == "Left" || text == "Right")) expected = i == 1 ? 0 : 3;
            EXPECT_EQ(MatchValueName(t.names, t.count, text), expected) << t.names[i];
            EXPECT_EQ(text, t.names[expected]);
        }
}

TEST(ValueNames, AbsentOrNonTextValuesMatchNothingAndStayAsTheyAre) {
    EXPECT_EQ(ModSourceByName(nullptr), -1);
    // A number is refused by the type check before its text is read, so it must still hold 7
    // afterwards.
    ROCParam number(7);
    EXPECT_EQ(ModSourceByName(&number), -1);
    EXPECT_EQ(number.Int(), 7);
}

// Pairs the last valid index of a table with the first one past it; 255 is the largest value a
// uint8_t can carry.
TEST(ValueNames, GettersAnswerNoneBeyondTheirTables) {
    EXPECT_STREQ(ModSourceName(23), "External10");
    EXPECT_EQ(ModSourceName(24), nullptr);
    EXPECT_STREQ(LfoWaveformName(3), "Random");
    EXPECT_EQ(LfoWaveformName(4), nullptr);
    EXPECT_STREQ(PriorityName(0), "Low");
    EXPECT_EQ(PriorityName(255), nullptr);
    EXPECT_STREQ(PlaybackTypeName(4), "To end");
    EXPECT_EQ(PlaybackTypeName(5), nullptr);
    EXPECT_STREQ(FilterTypeName(13), "BP4 R");
    EXPECT_EQ(FilterTypeName(14), nullptr);
}

TEST(ValueNames, OutputNameDependsOnTheChannelCount) {
    struct Case {
        uint8_t index;
        int channels;
        const char* name;
    } cases[] = {{0, 0, "Mono"},   {0, 1, "Mono"},         {0, 2, "Left"},     {0, 6, "Left center"},
                 {1, 2, "Right"},  {1, 4, "Center"},       {1, 6, "Left"},     {2, 4, nullptr},
                 {3, 6, nullptr},  {4, 6, "Right"},        {5, 6, "Surround"}, {6, 6, nullptr},
                 {255, 6, nullptr}};
    for (const Case& c : cases) {
        const char* name = OutputName(c.index, c.channels);
        // Expected names are compared by content, since equal literals in two translation units
        // need not share an address.
        if (c.name)
            EXPECT_STREQ(name, c.name) << int(c.index) << "/" << c.channels;
        else
            EXPECT_EQ(name, nullptr) << int(c.index) << "/" << c.channels;
    }
}

}  // namespace
