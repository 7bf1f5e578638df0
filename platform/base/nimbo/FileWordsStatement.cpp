/*
 * Registers a statement that prints a file as 32-bit words. The handler takes its path and up to
 * two integers from the cursor before it opens the file, then reads the whole file into memory,
 * limits the window to the whole words present and prints it line by line. Each failure is
 * reported before anything is printed, and no state is kept between runs.
 */
#include "platform/base/nimbo/FileWordsStatement.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/base/objects/ROCParam.h"

namespace {

constexpr size_t kWordsPerLine = 8;

// An optional integer argument: absent at the end of the line.
bool OptionalInteger(NimboInterpreter& nimbo, ScriptCursor& cursor, int64_t* value, bool* given) {
    *given = !cursor.AtEnd();
    // An absent argument counts as success and leaves *value as the caller set it.
    if (!*given) return true;
    ROCParam* v = nimbo.Evaluate(cursor);
    if (!v) return false;
    // The type is noted here because v is already deleted when the check below needs it.
    const bool integer = v->IsType(ROC_INT);
    *value = v->Long();
    deleteROCParam(v);
    if (!integer || *value < 0) {
        nimbo.Fail("words needs a word index and count that are integers, 0 or more");
        return false;
    }
    return true;
}

bool Words(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    ROCParam* path = nimbo.Evaluate(cursor);
    if (!path) return false;
    const bool text = path->IsType(ROC_STRING);
    const std::string name = path->String();
    deleteROCParam(path);
    if (!text) {
        nimbo.Fail("words needs a file path");
        return false;
    }
    int64_t first = 0;
    int64_t count = 0;
    bool hasFirst = false;
    bool hasCount = false;
    if (!OptionalInteger(nimbo, cursor, &first, &hasFirst) || !OptionalInteger(nimbo, cursor, &count, &hasCount))
        return false;
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        nimbo.Fail("words: cannot open " + name);
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Integer division drops up to three trailing bytes: 42 bytes make 10 words.
    const size_t total = bytes.size() / 4;
    // FIRST equal to the total passes and prints nothing; with 10 words, 10 is accepted and 11
    // fails.
    if (static_cast<uint64_t>(first) > total) {
        nimbo.Fail("words: " + name + " has " + std::to_string(total) + " words");
        return false;
    }
    const size_t from = static_cast<size_t>(first);
    const size_t left = total - from;
    // COUNT is compared with what is left instead of being added to from, so a huge COUNT cannot
    // overflow. With 10 words, FIRST 9 and COUNT 5 give n = 1.
    const size_t n = hasCount && static_cast<uint64_t>(count) < left ? static_cast<size_t>(count) : left;
    std::string line;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &bytes[(from + i) * 4];
        // Built byte by byte, so the result does not depend on the host's byte order. The top byte
        // is widened to unsigned first because a shift by 24 could otherwise reach the sign bit of
        // int.
        const uint32_t w = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        char word[16];
        std::snprintf(word, sizeof word, "0x%08X", w);
        if (!line.empty()) line += " ";
        line += word;
        // The second condition flushes a short last line: ten words print as eight and two.
        if ((i + 1) % kWordsPerLine == 0 || i + 1 == n) {
            nimbo.Out() << line << "\n";
            line.clear();
        }
    }
    return true;
}

}  // namespace

void AddFileWordsStatement(NimboInterpreter& nimbo) { nimbo.AddStatement("words", &Words); }
