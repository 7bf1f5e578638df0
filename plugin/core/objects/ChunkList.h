#pragma once
// The chunk list that begins every persistent body: chunks {tag word, length
// word, length data words}, ended by a tag word 0. Readers hand each chunk to
// the object and so pass over tags they do not know; this is where later
// versions add data that older readers skip.

#include <cstdint>

class CPersistent;
class WordStream;

// Reads chunks until the end tag or the end of the stream. Lengths are
// unsigned and skipped forward only: a chunk that would pass the end of the
// stream, or one that its reader leaves where it began, ends the list.
void ReadChunkList(WordStream& stream, CPersistent& object);

// Writes the end tag 0.
void WriteChunkListEnd(WordStream& stream);

// Skips up to count words forward, stopping at the end of the stream.
// Answers true when all count words were there.
bool SkipWords(WordStream& stream, uint32_t count);
