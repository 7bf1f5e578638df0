/*
 * Walks the chunks at the head of a stored body and hands each to the object's ReadChunk, checking
 * every length against the words left before it is used.
 */
#include "plugin/core/objects/ChunkList.h"

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/streams/WordStream.h"

void ReadChunkList(WordStream& stream, CPersistent& object) {
  uint32_t tag = 0;
  while (stream.ReadWord(&tag) == 1 && tag != 0) {
    uint32_t length = 0;
    if (stream.ReadWord(&length) != 1) return;
    if (length > uint32_t(stream.GetWordsLeft())) {
      stream.Seek(0, 2);  // a chunk beyond the end: the stream is done
      return;
    }
    const int32_t start = stream.Tell();
    object.ReadChunk(stream, tag, length);
    // Without this test, unread data words would be taken for the next tag and length. A chunk of
    // length 0 rightly stays in place.
    if (length != 0 && stream.Tell() == start) return;  // a reader that does not advance
  }
}

void WriteChunkListEnd(WordStream& stream) {
  const uint32_t end = 0;
  stream.WriteWord(&end);
}

bool SkipWords(WordStream& stream, uint32_t count) {
  const uint32_t left = uint32_t(stream.GetWordsLeft());
  if (count > left) {
    stream.Seek(0, 2);
    return false;
  }
  if (count != 0) stream.Seek(int32_t(count), 1);
  return true;
}
