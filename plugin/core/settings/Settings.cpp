/*
 * Loads and saves two setting words as tagged chunks of one word file. Load walks the chunks and
 * takes the first word of those it knows, leaving the other values as they were. Save writes a
 * fixed layout of eight words through a file replacement, so chunks that Load passed over are not
 * carried into the new file.
 */
#include "plugin/core/settings/Settings.h"

#include "plugin/core/objects/ChunkContainer.h"
#include "plugin/core/streams/FileReplacement.h"
#include "plugin/core/streams/FileWordStream.h"

namespace {
// A drive path: the file stream finds it in the local mirror.
const char kSettingsPath[] = "/IF/Settings.kse";
constexpr uint32_t kScdt = ChunkContainer::Tag("scdt");
constexpr uint32_t kSagn = ChunkContainer::Tag("sagn");
}  // namespace

bool CSettings::Load() {
    FileWordStream stream(kSettingsPath, "rb");
    if (!stream.IsOpen()) return false;
    if (!ChunkContainer::ReadHeader(stream)) {
        stream.Close();
        return false;
    }
    ChunkContainer::Chunk chunk;
    while (ChunkContainer::NextChunk(stream, chunk)) {
        // An empty chunk carries no value to take.
        uint32_t value = 0;
        if (chunk.length > 0 && (chunk.tag == kScdt || chunk.tag == kSagn) && stream.ReadWord(&value))
            (chunk.tag == kScdt ? scdt : sagn) = value;
        // Also moves past the words of a known chunk that were not taken: a length of 2 with the
        // words 5 and 9 gives 5. When a tag comes twice, the later chunk wins.
        if (!ChunkContainer::SkipChunk(stream, chunk)) break;
    }
    stream.Close();
    return true;
}

bool CSettings::Save() {
    FileReplacement file(kSettingsPath);
    if (!file.IsOpen()) return false;
    const uint32_t words[] = {ChunkContainer::kMagic, ChunkContainer::kSettingsVersion, kScdt, 1, scdt,
                              kSagn, 1, sagn};
    file.Stream().WriteWords(words, 8);
    // The result of the save is that of the commit.
    return file.Commit();
}
