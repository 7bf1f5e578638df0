/*
 * Checks the peek statement on memory of the test process, and how the script lexer sorts numbers
 * from words. Peek lines carry their addresses as decimal text and run in an interpreter with
 * captured streams, whose output is compared exactly. The failure test runs a good line in the
 * same interpreter afterwards, to show that a failed one does not stop it. The lexer test calls
 * the tokenizer directly.
 */
#include "platform/base/nimbo/MemoryStatements.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/base/nimbo/ScriptLexer.h"

namespace {

struct Nimbo {
    // The streams must be built before nimbo, whose initializer takes both.
    std::ostringstream out, err;
    NimboInterpreter nimbo{out, err};
    Nimbo() { AddMemoryStatements(nimbo); }
    void Run(const std::string& line) { nimbo.RunLine(line, 1); }
};

std::string Address(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

TEST(PeekStatement, PrintsValuesOfEachTypeOnOneLine) {
    // The same bytes serve all integer widths. FF alone is -1 as i8, while FF 7F is 0x7FFF, or
    // 32767, as i16. The second i24 value starts at byte 3: 80 01 00 is 0x000180, or 384.
    const uint8_t bytes[] = {0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00, 0x00, 0x80};
    float reals[] = {0.1f, -2.5f};
    struct Case {
        std::string line, printed;
    } cases[] = {
        {"peek i8 " + Address(bytes) + " 4", "-1 127 0 -128\n"},
        {"peek i16 " + Address(bytes) + " 4", "32767 -32768 1 -32768\n"},
        {"peek i24 " + Address(bytes) + " 2", "32767 384\n"},
        {"peek i32 " + Address(bytes) + " 2", "-2147450881 -2147483647\n"},
        {"peek f32 " + Address(reals) + " 2", "0.100000001 -2.5\n"},
        {"peek i16 " + Address(bytes) + " 0", "\n"},
    };
    for (const Case& c : cases) {
        Nimbo n;
        n.Run(c.line);
        EXPECT_EQ(n.out.str(), c.printed) << c.line;
        EXPECT_EQ(n.err.str(), "") << c.line;
    }
}

TEST(PeekStatement, AnUnreadableAddressFailsTheLineAndNimboGoesOn) {
    long page = sysconf(_SC_PAGESIZE);
    void* gone = mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    // Unmapping a page that was just mapped yields a page-aligned address that was valid and no
    // longer is.
    munmap(gone, static_cast<size_t>(page));
    const int16_t frames[] = {5, 6};
    // In order: the unmapped page, address 0, a low address, a negative count, a type that peek
    // does not have, and an address that is text.
    for (std::string line : {"peek i16 " + Address(gone) + " 2", std::string("peek i16 0 1"), std::string("peek i32 16 1"),
                             "peek i16 " + Address(frames) + " -1", "peek u16 " + Address(frames) + " 1",
                             std::string("peek i16 \"text\" 1")}) {
        Nimbo n;
        n.Run(line);
        EXPECT_TRUE(n.nimbo.Failed()) << line;
        EXPECT_EQ(n.out.str(), "") << line;
        EXPECT_NE(n.err.str(), "") << line;
        // The failed line left out empty, so the stream now holds this line's output alone.
        n.Run("peek i16 " + Address(frames) + " 2");
        EXPECT_EQ(n.out.str(), "5 6\n");
    }
}

TEST(ScriptLexer, ARealWithTheSuffixDIsADouble) {
    std::vector<ScriptToken> tokens;
    std::string error;
    ASSERT_TRUE(TokenizeScriptLine("-0.5d 1.5 2e3d", &tokens, &error)) << error;
    EXPECT_EQ(tokens[0].kind, ScriptToken::Double);
    // -0.5 is exact in binary, so comparing for equality is sound.
    EXPECT_EQ(tokens[0].real, -0.5);
    EXPECT_EQ(tokens[1].kind, ScriptToken::Float);
    EXPECT_EQ(tokens[2].kind, ScriptToken::Double);
    EXPECT_EQ(tokens[2].real, 2000.0);
    // The suffix needs a real in front of it: 2d is refused, while 2e3d above passes because its
    // exponent makes it a real.
    EXPECT_FALSE(TokenizeScriptLine("2d", &tokens, &error));
    EXPECT_FALSE(TokenizeScriptLine("0.5dd", &tokens, &error));
    // A byte in hex is a word.
    ASSERT_TRUE(TokenizeScriptLine("0A 1F", &tokens, &error)) << error;
    EXPECT_EQ(tokens[0].kind, ScriptToken::Word);
    // A leading digit does not make a number here; 1F stays one word with its text unchanged.
    EXPECT_EQ(tokens[1].text, "1F");
}

}  // namespace
