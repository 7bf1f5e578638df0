#pragma once
// The base of every object of the instrument model that is stored in files
// and payloads. It adds to the host object an object type id and the
// operations that read and write the object to a word stream.
//
// Deriving classes:
// - answer their own id (ObjectTypeIds.h) from GetObjectType;
// - call CPersistent::Read / CPersistent::Write first in their overrides and
//   then read or write their own fields, so that every body begins with the
//   chunk list {tag, length, length words}... ended by tag 0;
// - put their own virtual operations after these eight, which stand in this
//   slot order after the host object's;
// - provide a static Create (an empty object from new, null when memory runs
//   out) for the object type table (ObjectTypeTable.h).

#include "platform/base/objects/RIOObject.h"
#include "plugin/core/objects/ObjectTypeIds.h"

#include <cstdint>

class WordStream;

class CPersistent : public RIOObject {
 public:
  CPersistent() = default;
  ~CPersistent() override = default;

  // 1. Destroys the object through its deleting destructor.
  virtual void Delete();
  // 2. The object type id; 1 for a bare CPersistent.
  virtual uint32_t GetObjectType() const;
  // 3. Reads the chunk list, handing each chunk to ReadChunk; returns 1.
  virtual int Read(WordStream& stream);
  // 4. Writes the chunk list (WriteChunks).
  virtual void Write(WordStream& stream);
  // 5. Takes one chunk whose tag and length were read; the base skips its
  //    length words, never past the end of the stream.
  virtual void ReadChunk(WordStream& stream, uint32_t tag, uint32_t length);
  // 6. Writes the chunks and the end tag; the base writes the end tag 0 only.
  virtual void WriteChunks(WordStream& stream);
  // 7. Tells the object its owner; the base keeps nothing.
  virtual void SetOwner(CPersistent* owner);
  // 8. True for modules, devices and performances.
  virtual bool IsModule() const;

  // Reads a typed object into this one: the id word, then, when it is this
  // object's own id, the body. Another id reports error 15 and answers false.
  bool ReadTyped(WordStream& stream);

  // Create function of id 1.
  static CPersistent* Create();
};

// Destroy callback for lists of persistent objects (PtrArray): deletes a
// non-null element through CPersistent::Delete.
void DeletePersistent(void* element);
