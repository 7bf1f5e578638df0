#pragma once
// The object stream: how a typed object stands in a file or a payload. It is
// a word with its object type id (0 for no object), then, for a non-zero id,
// the body that its class writes. Readers create the object through the
// object type table from the stored id and let it read its body; a reader
// that expects one type passes its id and gets no object for any other.
// Objects that come back belong to the caller (CPersistent::Delete).

#include <wx/string.h>

#include <cstdint>

class CPersistent;
class WordStream;

// Reads the id word and creates an empty object of that type. Null when no
// word can be read, when expectedId is not 0 and differs from the id read
// (error 15), or when the id creates nothing.
CPersistent* CreateObjectFromStream(WordStream& stream, uint32_t expectedId);

// Writes the object's id and body; a null object is the single word 0.
void WriteObject(WordStream& stream, CPersistent* object);

// CreateObjectFromStream, then the object reads its body.
CPersistent* ReadObject(WordStream& stream, uint32_t expectedId);

// Reads an object of any type, telling it its owner before it reads its body.
CPersistent* ReadOwnedObject(WordStream& stream, CPersistent* owner);

// Reads one typed object from a device file (OpenDeviceFile with "rb").
CPersistent* LoadObjectFile(const wxString& devicePath, uint32_t expectedId);
