/*
 * Checks the preset reader in two ways: against the listing that fluidsynth prints for an
 * installed SoundFont, and against a tiny image built in memory. The image is used whole, cut at
 * each possible length, and with a false chunk length. The comparison with fluidsynth is skipped
 * when the tool or the SoundFont is absent, so only the in-memory tests run everywhere.
 */
#include "platform/akai/SoundFontPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/riff/OutsideTool.h"

namespace {

const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Takes over the array and frees it, so the caller must not use it afterwards. A null array with
// count 0 gives an empty list.
std::vector<std::string> Names(char* array, int count) {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) v.emplace_back(array + i * kPresetNameRecord);
    std::free(array);
    return v;
}

TEST(SoundFontPresets, NamesMatchWhatFluidsynthLists) {
    std::string fluid = outside_tool::Find("fluidsynth");
    if (fluid.empty() || !std::ifstream(kSoundFont)) GTEST_SKIP() << "fluidsynth or the SoundFont is missing";
    // The doubled backslashes reach the shell as \n inside single quotes, and its printf turns
    // them into the line ends that fluidsynth needs after each command.
    std::string out = outside_tool::Run("printf 'inst 1\\nquit\\n' | " + fluid +
                                        " -n -q -a file -o audio.file.name=/dev/null " + kSoundFont);
    std::vector<std::string> listed;
    // Lines "bbb-ppp Name", the first one behind the prompt "> ".
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("> ", 0) == 0) l.erase(0, 2);
        // The length is tested first, so that the fixed positions exist: in "000-005 Name" the
        // dash is at 3, the blank at 7 and the name starts at 8.
        bool numbered = l.size() > 8 && l[3] == '-' && l[7] == ' ' &&
                        std::all_of(l.begin(), l.begin() + 3, ::isdigit) && std::all_of(l.begin() + 4, l.begin() + 7, ::isdigit);
        if (numbered) listed.push_back(l.substr(8));
    }
    // Stops with the tool's raw output when hardly any line was recognised, which points to the
    // listing rather than to the reader.
    ASSERT_GT(listed.size(), 100u) << out;
    int count = 0;
    char* array = createPresetArray(kSoundFont, count);
    std::vector<std::string> ours = Names(array, count);
    ASSERT_EQ(static_cast<size_t>(count), listed.size());
    // Both lists are sorted, so the test compares the names and how often each occurs, but not
    // their order.
    std::sort(listed.begin(), listed.end());
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, listed);
}

// A minimal SoundFont: RIFF sfbk with a pdta list holding two presets and EOP.
std::vector<uint8_t> TinySoundFont() {
    auto le = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    std::vector<uint8_t> phdr;
    // The first name fills its 20-byte field exactly and leaves no room for a zero inside it.
    for (const char* n : {"Twenty characters!!!", "Short", "EOP"}) {
        uint8_t rec[38] = {};
        std::memcpy(rec, n, std::strlen(n));
        phdr.insert(phdr.end(), rec, rec + 38);
    }
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F'};
    // Counts everything behind this field: 4 for "sfbk", 10 for the padded JUNK chunk, 8 + 4 for
    // the list and its type, 8 + 114 for the preset headers, 148 in all.
    le(f, 4 + 8 + 4 + 8 + static_cast<uint32_t>(phdr.size()) + 8 + 2);
    f.insert(f.end(), {'s', 'f', 'b', 'k'});
    f.insert(f.end(), {'J', 'U', 'N', 'K'});  // an odd chunk before, padded
    le(f, 1);
    f.insert(f.end(), {0, 0});
    f.insert(f.end(), {'L', 'I', 'S', 'T'});
    le(f, 4 + 8 + static_cast<uint32_t>(phdr.size()));
    f.insert(f.end(), {'p', 'd', 't', 'a', 'p', 'h', 'd', 'r'});
    le(f, static_cast<uint32_t>(phdr.size()));
    f.insert(f.end(), phdr.begin(), phdr.end());
    return f;
}

TEST(SoundFontPresets, ReadsNamesOfTwentyCharactersWithoutATerminator) {
    std::vector<uint8_t> f = TinySoundFont();
    int count = -1;
    char* raw = createPresetArrayFromImage(f.data(), f.size(), count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(raw, "Twenty characters!!!");
    EXPECT_STREQ(raw + kPresetNameRecord, "Short");
    std::free(raw);
}

TEST(SoundFontPresets, DamagedImagesGiveNoArray) {
    std::vector<uint8_t> good = TinySoundFont();
    // Starts with an empty image, for which data() may be a null pointer.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        // Starts at -1, so that a 0 below proves the function reset it.
        int count = -1;
        char* a = createPresetArrayFromImage(cut.data(), cut.size(), count);
        // Cut inside the last record, two whole presets may still be read.
        if (a) {
            EXPECT_LE(count, 2);
            std::free(a);
        } else {
            EXPECT_EQ(count, 0);
        }
    }
    std::vector<uint8_t> lying = good;
    // Offset 16 is the low byte of the JUNK length, behind the 12 bytes of RIFF header and the 4
    // of the tag; the two bytes make it 65535.
    lying[16] = 0xFF;  // the JUNK chunk claims more than the file
    lying[17] = 0xFF;
    int count = -1;
    EXPECT_EQ(createPresetArrayFromImage(lying.data(), lying.size(), count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(createPresetArray("/no/such.sf2", count), nullptr);
}

}  // namespace
