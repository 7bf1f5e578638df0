#pragma once
#include <cstdint>

class WordStream;

// The container of the settings file and the access list: a magic word, a
// version word, then chunks {tag, length in words, data}.
namespace ChunkContainer {
constexpr uint32_t kMagic = 0x0045534B;  // "KSE" and a zero byte
constexpr uint32_t kSettingsVersion = 6;
constexpr uint32_t kAccessListVersion = 0xFFFFFFFF;

constexpr uint32_t Tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// Reads the magic and version words from the start; false unless the magic
// word is the container's.
bool ReadHeader(WordStream& stream);

struct Chunk {
    uint32_t tag;
    uint32_t length;
    uint32_t dataAt;  // word position of the chunk's data
};
// Reads the chunk header at the stream's position. False at the end of the
// stream and for a chunk whose data would pass the end: the walk stops there.
bool NextChunk(WordStream& stream, Chunk& chunk);
// Moves the stream past the chunk's data.
bool SkipChunk(WordStream& stream, const Chunk& chunk);
}  // namespace ChunkContainer
