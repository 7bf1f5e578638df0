/*
 * Checks loading and saving of the settings file against word lists written out by hand. The load
 * cases run from complete files to damaged and empty ones, each with a fresh object, so a value
 * that was not read shows as its default. The save test compares the exact words in the file
 * before it reads them back.
 */
#include "plugin/core/settings/Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "plugin/core/streams/WordFileFixture.h"

namespace {

// The first letter of a tag is the lowest byte: "scdt" is 0x73, 0x63, 0x64, 0x74 and so
// 0x74646373.
constexpr uint32_t kKSE = 0x0045534B, kScdt = 0x74646373, kSagn = 0x6E676173;

class SettingsTest : public WordFileFixture {
protected:
};

TEST_F(SettingsTest, ReadsChunksOfTheFile) {
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        bool loads;
        uint32_t scdt, sagn;
    } cases[] = {
        {"both chunks, scdt longer than a word", {kKSE, 6, kScdt, 2, 5, 9, kSagn, 1, 3}, true, 5, 3},
        {"another chunk between", {kKSE, 6, kScdt, 1, 5, 0x78787878, 2, 1, 1, kSagn, 1, 3}, true, 5, 3},
        {"an empty chunk is skipped", {kKSE, 6, kScdt, 0, kSagn, 1, 3}, true, 1, 3},
        {"a chunk passing the end ends the read", {kKSE, 6, kSagn, 1, 3, kScdt, 0xFFFFFFFE, 5}, true, 1, 3},
        {"version is not tested", {kKSE, 99, kScdt, 1, 4}, true, 4, 0x7FFFFFFF},
        {"the magic word alone", {kKSE}, true, 1, 0x7FFFFFFF},
        {"another magic word", {0x0045534C, 6, kScdt, 1, 5}, false, 1, 0x7FFFFFFF},
        {"empty file", {}, false, 1, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        PutWords("IF/Settings.kse", c.words);
        // A new object for each case starts with scdt 1 and sagn 0x7FFFFFFF. In the case of the
        // chunk passing the end, scdt stays 1 although a word 5 follows its length.
        CSettings settings;
        EXPECT_EQ(settings.Load(), c.loads) << c.what;
        EXPECT_EQ(settings.scdt, c.scdt) << c.what;
        EXPECT_EQ(settings.sagn, c.sagn) << c.what;
    }
}

TEST_F(SettingsTest, MissingFileKeepsTheValues) {
    CSettings settings;
    // 7 differs from the default of 1, so a Load that reset the values would be noticed.
    settings.scdt = 7;
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.scdt, 7u);
}

TEST_F(SettingsTest, SavesTheFixedLayoutAndReadsItBack) {
    Put("IF/");
    CSettings settings;
    settings.scdt = 2;
    settings.sagn = 0x11223344;
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(FileWords("IF/Settings.kse"), (std::vector<uint32_t>{kKSE, 6, kScdt, 1, 2, kSagn, 1, 0x11223344}));
    // A second object, still at its defaults, proves that the values come from the file.
    CSettings again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.scdt, 2u);
    EXPECT_EQ(again.sagn, 0x11223344u);
    EXPECT_STREQ(again.GetTempDispatchName(), "PepKivoSettings");
}

}  // namespace
