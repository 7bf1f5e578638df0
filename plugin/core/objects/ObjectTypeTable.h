#pragma once
// The object type table: for each stored object type id 0 to 53 the function
// that creates an empty object of that class, so that a reader can create
// the object that a file names by its id.
//
// The core's own classes (ids 1, 21 and 33) stand in it from the start. The
// plug-in's set-up fills it once at load with the create functions of the
// other subsystems, one entry per class, in the list that it hands to Fill;
// until a class's entry is there its id answers no object.

#include "plugin/core/objects/ObjectTypeIds.h"

#include <cstdint>
#include <initializer_list>

class CPersistent;

using CreateObjectFunction = CPersistent* (*)();

struct ObjectTypeEntry {
  uint32_t typeId;  // 0 for an id that creates nothing
  CreateObjectFunction create;
};

class ObjectTypeTable {
 public:
  // Sets the table to the core's entries plus the given ones. Entries for ids
  // that create nothing (0, 31, 32, 37 to 39, 53), for ids of 54 and above,
  // without a function, or for a core id are passed over.
  static void Fill(std::initializer_list<ObjectTypeEntry> entries = {});

  // The entry of an id: {id, function}, or {0, null} for an id without one.
  static ObjectTypeEntry Entry(uint32_t typeId);
};

// A new empty object of the type, or null for an id without a create
// function (and for every id of 54 and above).
CPersistent* CreateObjectByType(uint32_t typeId);
