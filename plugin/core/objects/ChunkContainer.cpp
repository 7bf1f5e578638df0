#include "plugin/core/objects/ChunkContainer.h"

#include "plugin/core/streams/WordStream.h"

namespace ChunkContainer {

bool ReadHeader(WordStream& stream) {
    uint32_t magic = 0, version = 0;
    if (stream.Seek(0, 0) != 0) return false;
    if (!stream.ReadWord(&magic) || magic != kMagic) return false;
    // The version is not tested, nor needed: a file that ends after its magic
    // word is an empty container.
    stream.ReadWord(&version);
    return true;
}

bool NextChunk(WordStream& stream, Chunk& chunk) {
    if (!stream.ReadWord(&chunk.tag) || !stream.ReadWord(&chunk.length)) return false;
    int32_t at = stream.Tell();
    int32_t length = stream.GetLength();
    if (at < 0 || at > length) return false;
    if (chunk.length > static_cast<uint64_t>(length - at)) return false;
    chunk.dataAt = static_cast<uint32_t>(at);
    return true;
}

bool SkipChunk(WordStream& stream, const Chunk& chunk) {
    return stream.Seek(static_cast<int32_t>(chunk.dataAt + chunk.length), 0) == 0;
}

}  // namespace ChunkContainer
