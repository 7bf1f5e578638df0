/*
 * Checks the words statement against a temporary file of ten words and two stray bytes. Every case
 * gets a fresh interpreter with captured streams, so neither text nor failure state carries over
 * to the next. Good windows are compared as exact text, while bad lines must set the failure state
 * and print nothing.
 */
#include "platform/base/nimbo/FileWordsStatement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/base/services/TempDirectory.h"

namespace {

struct Nimbo {
    // Members are built in declaration order, so the streams must stand before nimbo, whose
    // initializer takes them.
    std::ostringstream out, err;
    NimboInterpreter nimbo{out, err};
    Nimbo() { AddFileWordsStatement(nimbo); }
    void Run(const std::string& line) { nimbo.RunLine(line, 1); }
};

// Ten words 0x10..0x19 and two stray bytes that make no whole word.
std::string TenWords() {
    std::string path;
    const int fd = MakeTempFile("words", &path);
    uint8_t bytes[42] = {};
    // Only the low byte of each little-endian word is set, so word 3 reads 0x00000013.
    for (int i = 0; i < 10; ++i) bytes[4 * i] = static_cast<uint8_t>(0x10 + i);
    bytes[3] = 0xAB;  // the high byte of word 0
    bytes[40] = bytes[41] = 0xFF;
    EXPECT_EQ(write(fd, bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    close(fd);
    return path;
}

TEST(WordsStatement, PrintsAWindowOfTheFileEightWordsToALine) {
    const std::string path = TenWords();
    const std::string quoted = "\"" + path + "\"";
    struct Case {
        std::string args, printed;
    } cases[] = {
        {"", "0xAB000010 0x00000011 0x00000012 0x00000013 0x00000014 0x00000015 0x00000016 0x00000017\n"
             "0x00000018 0x00000019\n"},
        {" 8", "0x00000018 0x00000019\n"},
        {" 1 2", "0x00000011 0x00000012\n"},
        {" 9 5", "0x00000019\n"},  // the count stops at the end
        {" 10", ""},
    };
    for (const Case& c : cases) {
        Nimbo n;
        n.Run("words " + quoted + c.args);
        EXPECT_EQ(n.out.str(), c.printed) << c.args;
        EXPECT_EQ(n.err.str(), "") << c.args;
    }
    // In order: FIRST past the ten words, a negative FIRST, a COUNT that is text, a file that does
    // not open, and a path that is not text.
    for (const std::string& bad : {quoted + " 11", quoted + " -1", quoted + " 0 \"x\"", std::string("\"no-such-file\""),
                                   std::string("3")}) {
        Nimbo n;
        n.Run("words " + bad);
        EXPECT_TRUE(n.nimbo.Failed()) << bad;
        EXPECT_EQ(n.out.str(), "") << bad;
    }
    unlink(path.c_str());
}

}  // namespace
