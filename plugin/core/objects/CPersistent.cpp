/*
 * Supplies the default behaviour of stored objects. Read hands the object to ReadChunkList, which
 * calls back into the virtual ReadChunk, and Write goes through the virtual WriteChunks, so a
 * class can add chunks without replacing Read or Write.
 */
#include "plugin/core/objects/CPersistent.h"

#include "plugin/core/objects/ChunkList.h"
#include "plugin/core/objects/CoreError.h"
#include "plugin/core/objects/ObjectTypeIds.h"
#include "plugin/core/streams/WordStream.h"

#include <new>

void CPersistent::Delete() { delete this; }

uint32_t CPersistent::GetObjectType() const { return kObjectTypePersistent; }

int CPersistent::Read(WordStream& stream) {
  ReadChunkList(stream, *this);
  return 1;
}

void CPersistent::Write(WordStream& stream) { WriteChunks(stream); }

void CPersistent::ReadChunk(WordStream& stream, uint32_t, uint32_t length) {
  SkipWords(stream, length);
}

void CPersistent::WriteChunks(WordStream& stream) { WriteChunkListEnd(stream); }

void CPersistent::SetOwner(CPersistent*) {}

bool CPersistent::IsModule() const { return false; }

// On a mismatch the id word is already used up and the body stays unread. True means only that the
// id matched; Read's own result is not passed on.
bool CPersistent::ReadTyped(WordStream& stream) {
  uint32_t id = 0;
  if (stream.ReadWord(&id) != 1 || id != GetObjectType()) {
    ReportCoreError(kErrorSerialisation);
    return false;
  }
  Read(stream);
  return true;
}

CPersistent* CPersistent::Create() { return new (std::nothrow) CPersistent; }

void DeletePersistent(void* element) {
  if (element) static_cast<CPersistent*>(element)->Delete();
}
