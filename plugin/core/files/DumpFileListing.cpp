#include "plugin/core/files/DumpFileListing.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/hvwindows/DebugOutput.h"
#include "plugin/core/streams/FileWordStream.h"

namespace {

constexpr uint32_t kTableMagic = 0x4C42544B;  // "KTBL"
constexpr unsigned kTextWords = 25;

// The text of a name or a data word: 25 words, and one more that stays zero
// so that a full buffer still ends.
struct TextBuffer {
    uint32_t words[kTextWords + 1];
    void Clear() { std::memset(words, 0, sizeof words); }
    const char* Text() const { return reinterpret_cast<const char*>(words); }
};

void Write(const char* text) { OutputDebugStringA(text); }

}  // namespace

void ListDumpFile(const char* path) {
    FileWordStream stream(wxString::FromUTF8(path ? path : ""), "rb");
    TextBuffer text;
    text.Clear();
    uint32_t magic = 0;
    bool haveMagic = stream.IsOpen() && stream.ReadWord(&magic) == 1;
    if (haveMagic) text.words[0] = magic;
    char line[160];
    std::snprintf(line, sizeof line, "\n magic: %.4s", text.Text());
    Write(line);
    if (haveMagic && magic == kTableMagic) {
        uint32_t count = 0;
        if (stream.ReadWord(&count) == 1) {
            std::snprintf(line, sizeof line, "\n TOCcount: %d\n", static_cast<int32_t>(count));
            Write(line);
            // The count is the file's word; the end of the file ends the walk.
            for (uint32_t entry = 0; entry < count; ++entry) {
                uint32_t nameWords = 0;
                if (stream.ReadWord(&nameWords) != 1) break;
                text.Clear();
                uint32_t kept = nameWords < kTextWords ? nameWords : kTextWords;
                if (stream.ReadWords(text.words, static_cast<int32_t>(kept)) != static_cast<int32_t>(kept)) break;
                // An over-long name is consumed to its end so that offset and
                // size are read in step.
                bool complete = true;
                for (uint32_t rest = kept; rest < nameWords && complete; ++rest) {
                    uint32_t skipped;
                    complete = stream.ReadWord(&skipped) == 1;
                }
                if (!complete) break;
                Write(text.Text());
                uint32_t offset = 0, size = 0;
                if (stream.ReadWord(&offset) != 1 || stream.ReadWord(&size) != 1) break;
                int32_t back = stream.Tell();
                text.Clear();
                if (offset <= 0x7FFFFFFF && stream.Seek(static_cast<int32_t>(offset), 0) == 0) stream.ReadWord(&text.words[0]);
                std::snprintf(line, sizeof line, " : Offset %4d, Size %4d; found: %.4s\n",
                              static_cast<int32_t>(offset), static_cast<int32_t>(size), text.Text());
                Write(line);
                if (stream.Seek(back, 0) != 0) break;
            }
        }
    }
    stream.Close();
}
