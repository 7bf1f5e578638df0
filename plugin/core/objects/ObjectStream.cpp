/*
 * Writes and reads objects preceded by their type id. The reading functions all go through
 * CreateObjectFromStream, which checks the id and makes an empty object that then reads its own
 * body.
 */
#include "plugin/core/objects/ObjectStream.h"

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/objects/CoreError.h"
#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/core/streams/WordStream.h"

#include <memory>

CPersistent* CreateObjectFromStream(WordStream& stream, uint32_t expectedId) {
  // An id of 0 yields no object. It is silent when expectedId is 0, but counts as a mismatch and
  // is reported when a type was expected.
  uint32_t id = 0;
  if (stream.ReadWord(&id) != 1) return nullptr;
  if (expectedId != 0 && id != expectedId) {
    ReportCoreError(kErrorSerialisation);
    return nullptr;
  }
  CPersistent* object = CreateObjectByType(id);
  // A create function that makes another class than its id names would hand
  // the caller an object of the wrong type: refuse it.
  if (object && object->GetObjectType() != id) {
    object->Delete();
    ReportCoreError(kErrorSerialisation);
    return nullptr;
  }
  return object;
}

void WriteObject(WordStream& stream, CPersistent* object) {
  const uint32_t id = object ? object->GetObjectType() : 0;
  stream.WriteWord(&id);
  if (object) object->Write(stream);
}

CPersistent* ReadObject(WordStream& stream, uint32_t expectedId) {
  CPersistent* object = CreateObjectFromStream(stream, expectedId);
  // Read's result is not looked at: an object whose body is cut short is still returned, with
  // whatever it managed to read.
  if (object) object->Read(stream);
  return object;
}

CPersistent* ReadOwnedObject(WordStream& stream, CPersistent* owner) {
  CPersistent* object = CreateObjectFromStream(stream, 0);
  if (object) {
    object->SetOwner(owner);
    object->Read(stream);
  }
  return object;
}

CPersistent* LoadObjectFile(const wxString& devicePath, uint32_t expectedId) {
  // The stream is owned here and released on return, after the object has read its body.
  std::unique_ptr<FileWordStream> stream(OpenDeviceFile(devicePath, "rb"));
  if (!stream) return nullptr;
  return ReadObject(*stream, expectedId);
}
