/*
 * Lets scripts make DSP pads and work on their raw bytes. AddDataPadStatements registers datapad,
 * which makes an empty pad for an assignment, and paddata, whose handler RunPadData prints, sets,
 * loads or saves according to the word after the pad. The content passes through Bytes and
 * SetBytes, which hold it as a ROC_STRING with an explicit length. Errors go to the interpreter
 * through Fail, together with a false or null result.
 */
#include "platform/base/nimbo/DataPadStatements.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/base/pads/DataPads.h"

namespace {

// Larger than any block a script hands a pad; a bigger file is refused
// before it is read.
constexpr std::streamoff kMostBytes = std::streamoff(1) << 26;

// The DSP pads scripts made; they live until the host ends, after every
// plug-in object that may still hold them.
std::vector<std::unique_ptr<RODPad>>& DataPads() {
    // Holding pads by unique_ptr keeps their addresses fixed while the vector grows, so pointers
    // already given to scripts stay valid.
    static std::vector<std::unique_ptr<RODPad>> pads;
    return pads;
}

// Copies the content by its size, so zero bytes inside survive. A pad with no data or another type
// counts as empty.
std::vector<uint8_t> Bytes(RODPad& pad) {
    const ROCParam& data = pad.Data();
    const auto* bytes = static_cast<const uint8_t*>(data.Data());
    if (!bytes || data.Type() != ROC_STRING) return {};
    return std::vector<uint8_t>(bytes, bytes + data.GetSize());
}

void SetBytes(RODPad& pad, const std::vector<uint8_t>& bytes) {
    // data() of an empty vector may be null, so "" stands in to give a valid pointer with size 0.
    pad.Data().SetData(ROC_STRING, bytes.empty() ? static_cast<const void*>("") : bytes.data(),
                      static_cast<uint32_t>(bytes.size()));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One byte written as one or two hex digits ("7", "0A", "ff").
bool ReadByte(const ScriptToken& token, uint8_t* byte) {
    // The text is read as hex whatever the token kind: an Integer token 10 means 0x10, which is
    // 16.
    if (token.kind != ScriptToken::Word && token.kind != ScriptToken::Integer) return false;
    const std::string& text = token.text;
    if (text.empty() || text.size() > 2) return false;
    int value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0) return false;
        // "ff" gives 15, then 15 * 16 + 15 = 255; the two-digit limit keeps the value within a
        // byte.
        value = value * 16 + digit;
    }
    *byte = static_cast<uint8_t>(value);
    return true;
}

// The path of a load or save: a string value.
bool ReadPath(NimboInterpreter& nimbo, ScriptCursor& cursor, std::string* path) {
    ROCParam* value = cursor.AtEnd() ? nullptr : nimbo.Evaluate(cursor);
    if (!value) {
        // An error Evaluate has already reported is kept rather than replaced.
        if (!nimbo.Failed()) nimbo.Fail("paddata load and save take a path");
        return false;
    }
    const bool text = value->Type() == ROC_STRING;
    // Copied before the evaluated value is released below.
    if (text) *path = value->String();
    deleteROCParam(value);
    if (!text) nimbo.Fail("paddata load and save take a path");
    return text;
}

bool Load(NimboInterpreter& nimbo, RODPad& pad, const std::string& path) {
    // Opening at the end makes tellg answer the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0 || size > kMostBytes) {
        nimbo.Fail(size < 0 ? "cannot read " + path : path + " is too large for a pad");
        return false;
    }
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        nimbo.Fail("cannot read " + path);
        return false;
    }
    // Reached only after a complete read, so a failed load leaves the pad's old bytes in place. An
    // empty file empties the pad.
    SetBytes(pad, bytes);
    return true;
}

bool Save(NimboInterpreter& nimbo, RODPad& pad, const std::string& path) {
    const std::vector<uint8_t> bytes = Bytes(pad);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so an error that appears only then is still caught by the check below.
    out.close();
    if (!out) {
        nimbo.Fail("cannot write " + path);
        return false;
    }
    return true;
}

void Print(NimboInterpreter& nimbo, RODPad& pad) {
    const std::vector<uint8_t> bytes = Bytes(pad);
    std::string line = "paddata " + std::to_string(bytes.size()) + ":";
    // Exactly a space, two digits and the terminator. Bytes 7 and 255 print as "paddata 2: 07 FF".
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    nimbo.Out() << line << "\n";
}

bool RunPadData(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    const char* usage = "paddata takes $PAD [bytes XX ... | load PATH | save PATH]";
    RIOObject* object = nullptr;
    if (!nimbo.EvaluateVariableObject(cursor, usage, &object)) return false;
    // The check has to come before the static_cast, which does not test the type itself.
    if (!object || !object->isRODPad()) {
        nimbo.Fail("paddata needs a DSP pad (made with datapad)");
        return false;
    }
    RODPad& pad = *static_cast<RODPad*>(object);
    if (cursor.AtEnd()) {
        Print(nimbo, pad);
        return true;
    }
    const ScriptToken& verb = cursor.Next();
    if (verb.kind == ScriptToken::Word && verb.text == "bytes") {
        // Collected first and stored at the end, so a bad token leaves the pad unchanged. With no
        // bytes given the pad is emptied.
        std::vector<uint8_t> bytes;
        while (!cursor.AtEnd()) {
            uint8_t byte;
            const ScriptToken& token = cursor.Next();
            if (!ReadByte(token, &byte)) {
                nimbo.Fail("paddata bytes takes hex bytes, not " + token.text);
                return false;
            }
            bytes.push_back(byte);
        }
        SetBytes(pad, bytes);
        return true;
    }
    if (verb.kind == ScriptToken::Word && (verb.text == "load" || verb.text == "save")) {
        std::string path;
        if (!ReadPath(nimbo, cursor, &path)) return false;
        // Checked before any file is opened: a save with extra words must not truncate its target.
        if (!cursor.AtEnd()) {
            nimbo.Fail(usage);
            return false;
        }
        return verb.text == "load" ? Load(nimbo, pad, path) : Save(nimbo, pad, path);
    }
    nimbo.Fail(usage);
    return false;
}

}  // namespace

void AddDataPadStatements(NimboInterpreter& nimbo) {
    nimbo.AddAssignmentSource("datapad", [](NimboInterpreter& n, ScriptCursor& cursor) -> ROCParam* {
        if (!cursor.AtEnd()) {
            n.Fail("datapad takes nothing");
            return nullptr;
        }
        DataPads().push_back(std::make_unique<RODPad>());
        // Gives the new pad an empty ROC_STRING at once, so it has the type Bytes expects.
        SetBytes(*DataPads().back(), {});
        // The returned value refers to the pad; DataPads() remains its owner.
        return new ROCParam(DataPads().back().get(), nullptr);
    });
    nimbo.AddStatement("paddata", &RunPadData);
}
