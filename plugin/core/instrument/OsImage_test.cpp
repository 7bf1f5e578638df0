/*
 * Tests the image loader with small files built in memory and with real objcopy output. Line and
 * Rec build valid records with their own checksum code, so a mistake in the loader is not mirrored
 * here. The fixture writes each text to a scratch file, loads it into an image prefilled with
 * 0xFF, and the tests compare the result, the reason for stopping, the high-water mark and, in
 * some, the stored bytes.
 */
#include "plugin/core/instrument/OsImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "plugin/core/files/ScratchDir.h"

namespace {

constexpr uint32_t kLimit = 0x400000;

// A record line of the given bytes and their checksum, without its line end,
// written independently of the loader.
std::string Line(std::vector<uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    // The checksum brings the sum of all bytes to a multiple of 256. If the sum already is one,
    // 0x100 is cut to 0 by the cast.
    bytes.push_back(static_cast<uint8_t>(0x100 - sum % 256));
    std::string line = ":";
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

// Puts the length, the address with its high byte first, and the type before the data. The length
// comes from the data, so records with a false length are built with Line directly.
std::string Rec(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return Line(bytes);
}

// Counting bytes, starting at 1 by default, so neighbouring positions hold different values.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

const std::string kEof = ":00000001FF";
// Becomes :04001000DEADBEEFB4. The bytes before the checksum add up to 0x34C, and 0x100 - 0x4C is
// 0xB4. The data ends at 0x10 + 4 = 0x14, the high-water mark in many cases below.
const std::string kData4 = Rec(0, 0x0010, {0xDE, 0xAD, 0xBE, 0xEF});

std::string KosHeader(uint32_t offset) {
    std::string h("KOS\0", 4);
    // Lowest byte first: offset 16 is stored as 10 00 00 00.
    for (int i = 0; i < 4; ++i) h += static_cast<char>(offset >> (8 * i));
    return h;
}

// `loaded` and `end` are separate expectations: a file whose first record is good and whose second
// is refused loads as true and still ends as Rejected.
struct LoadCase {
    const char* name;
    std::string file;
    bool loaded;
    COsImage::End end;
    uint32_t highWater;
};

class OsImageTest : public ::testing::Test {
protected:
    ScratchDir dir;
    // The fill value 0xFF makes bytes that no record covers recognisable.
    std::vector<uint8_t> image = std::vector<uint8_t>(kLimit, 0xFF);
    COsImage loader;
    bool Load(const std::string& content) {
        return loader.Load(dir.Write("os.hex", content).c_str(), image.data(), kLimit);
    }
};

TEST_F(OsImageTest, LoadCases) {
    using E = COsImage::End;
    const std::string line119 = Rec(0, 0, Bytes(54));  // 1 + 2 * (5 + 54) characters
    const std::string line121 = Rec(0, 0x100, Bytes(55));
    ASSERT_EQ(line119.size(), 119u);
    // Changing the last digit spoils the checksum and leaves the line's length and form intact.
    std::string badSum = kData4;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    // In the case with LF alone, the three records join into one line of 43 characters. Its length
    // is odd and it starts with a colon, so the checksum has to refuse it: the inner colons count
    // as 0 and the sum leaves a remainder of 0x0F. In the two limit cases, 0x3F0000 + 0xFFFC + 4
    // is exactly kLimit, and one address higher is refused. In the case with a header and offset
    // 16, eight header bytes and the eight of "garbage!" put the first record at 16.
    const LoadCase cases[] = {
        {"CR LF ends", kData4 + "\r\n" + kEof + "\r\n", true, E::EndRecord, 0x14},
        {"CR alone ends", kData4 + "\r" + kEof + "\r", true, E::EndRecord, 0x14},
        {"last line without end", kData4 + "\r\n" + Rec(0, 0x20, {1}), true, E::EndOfFile, 0x21},
        {"trailing blank lines", kData4 + "\r\n\r\n  \r\n", true, E::EndOfFile, 0x14},
        {"LF alone runs lines together", kData4 + "\n" + Rec(0, 0x20, {1}) + "\n" + kEof + "\n", false,
         E::Rejected, 0},
        {"blanks, LFs and lower case inside a line", ": 04 0010 00 de\nad be ef\t" + kData4.substr(kData4.size() - 2) + "\r" + kEof, true,
         E::EndRecord, 0x14},
        {"end record of any type", kData4 + "\r" + ":0000000000\r", true, E::EndRecord, 0x14},
        {"line of 119 characters", line119 + "\r" + kEof, true, E::EndRecord, 54},
        {"line of 121 characters", kData4 + "\r" + line121 + "\r" + kEof, true, E::Rejected, 0x14},
        {"even length", kData4 + "0\r", false, E::Rejected, 0},
        {"no colon", kData4.substr(1) + "\r", false, E::Rejected, 0},
        {"bad checksum", badSum + "\r" + kEof, false, E::Rejected, 0},
        {"length byte beyond the line", Line({0x10, 0x00, 0x10, 0x00, 0xDE, 0xAD, 0xBE, 0xEF}) + "\r", false, E::Rejected, 0},
        {"blank line before more records", kData4 + "\r\r" + Rec(0, 0x40, {1}) + "\r", true, E::Rejected, 0x14},
        {"segment record", kData4 + "\r" + Rec(2, 0, {0x10, 0x00}) + "\r" + kEof, true, E::Rejected, 0x14},
        {"start address record", kData4 + "\r" + Rec(5, 0, {0, 0, 0, 0}) + "\r" + kEof, true, E::Rejected, 0x14},
        {"linear address alone", Rec(4, 0, {0x00, 0x10}) + "\r" + kEof, true, E::EndRecord, 0},
        {"data ending at the limit", Rec(4, 0, {0x00, 0x3F}) + "\r" + Rec(0, 0xFFFC, {1, 2, 3, 4}) + "\r", true,
         E::EndOfFile, kLimit},
        {"data beyond the limit", Rec(4, 0, {0x00, 0x3F}) + "\r" + Rec(0, 0xFFFD, {1, 2, 3, 4}) + "\r", true,
         E::Rejected, 0},
        {"offset that wraps in 32 bits", Rec(4, 0, {0xFF, 0xFF}) + "\r" + Rec(0, 0xFFFF, Bytes(16)) + "\r", true,
         E::Rejected, 0},
        {"empty file", "", false, E::EndOfFile, 0},
        {"header and offset 16", KosHeader(16) + "garbage!" + kData4 + "\r" + kEof, true, E::EndRecord, 0x14},
        {"header whose offset lies past the end", KosHeader(4096) + kData4, false, E::EndOfFile, 0},
        {"truncated header", std::string("KOS\0\x10", 5), false, E::Rejected, 0},
    };
    // One loader serves all cases, so they also check that Load resets its state. The wrapping
    // case leaves an upper address of 0xFFFF0000, and the later case with a header would be
    // refused if that survived. The image is not refilled between cases, so its bytes are not
    // compared here.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.file), c.loaded);
        EXPECT_EQ(loader.Ending(), c.end);
        EXPECT_EQ(loader.HighWater(), c.highWater);
    }
    EXPECT_FALSE(loader.Load(dir.Path("missing.hex").c_str(), image.data(), kLimit));
}

TEST_F(OsImageTest, DataLandsAtItsOffsetAndTheRestIsUntouched) {
    ASSERT_TRUE(Load(Rec(0, 0x0002, {0xAA, 0xBB}) + "\r\n" + Rec(4, 0, {0x00, 0x01}) + "\r\n" +
                     Rec(0, 0x0000, {0x11, 0x22, 0x33}) + "\r\n" + kEof + "\r\n"));
    EXPECT_TRUE(loader.Complete());
    // The upper address 0x0001 moves the third record to 0x10000, and its three bytes end at
    // 0x10003.
    EXPECT_EQ(loader.HighWater(), 0x10003u);
    // The bytes on both sides of the two stored ones must still hold the fill value.
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 5),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xAA, 0xBB, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x10000, image.begin() + 0x10004),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF}));
}

// Records made by a real tool: objcopy writes CR LF lines and, above 64 KiB,
// segment address records, which this loader does not take.
class ObjcopyImageTest : public OsImageTest {
protected:
    std::vector<uint8_t> MakeHex(size_t bytes) {
        // Seeding with the size gives the same data on every run.
        std::mt19937 random(static_cast<unsigned>(bytes));
        std::vector<uint8_t> data(bytes);
        for (auto& b : data) b = static_cast<uint8_t>(random());
        dir.Write("os.bin", std::string(data.begin(), data.end()));
        std::string command = "objcopy -I binary -O ihex " + dir.Path("os.bin") + " " + dir.Path("os.hex");
        EXPECT_EQ(std::system(command.c_str()), 0) << "objcopy (binutils) is needed";
        return data;
    }
};

TEST_F(ObjcopyImageTest, ImageBelow64KiBLoadsWhole) {
    std::vector<uint8_t> data = MakeHex(5000);
    // The loader ends lines at CR, so this makes sure the tool really wrote CR LF before the load
    // is judged.
    ASSERT_NE(dir.Read("os.hex").find("\r\n"), std::string::npos);
    ASSERT_TRUE(loader.Load(dir.Path("os.hex").c_str(), image.data(), kLimit));
    EXPECT_EQ(loader.Ending(), COsImage::End::EndRecord);
    EXPECT_EQ(loader.HighWater(), 5000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin()));
}

TEST_F(ObjcopyImageTest, ImageAbove64KiBStopsAtTheSegmentRecord) {
    std::vector<uint8_t> data = MakeHex(70000);
    ASSERT_TRUE(loader.Load(dir.Path("os.hex").c_str(), image.data(), kLimit));
    // Load returned true because the records below 64 KiB were accepted; Complete is what tells
    // that the image is cut short.
    EXPECT_FALSE(loader.Complete());
    // 70000 bytes pass 0x10000 (65536), and the segment record needed there stops the load with
    // exactly the first 64 KiB stored.
    EXPECT_EQ(loader.HighWater(), 0x10000u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 0x10000, image.begin()));
}

}  // namespace
