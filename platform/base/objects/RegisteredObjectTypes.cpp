/*
 * Holds one process-wide table of object types by name, plus a log of accepted registrations.
 * Registering a known name overwrites its entry in place, while the log keeps both. Creation looks
 * the name up and runs the factory found.
 */
#include "platform/base/objects/RegisteredObjectTypes.h"

#include <mutex>

namespace {

struct TypeTable {
  std::mutex lock;
  std::vector<RegisteredObjectType> types;
  std::vector<RegisteredObjectType> log;
};

TypeTable& Table() {
  // Made on first use, so registrations from static initializers work whatever order they run in.
  static TypeTable* table = new TypeTable;  // outlives the plug-ins' statics
  return *table;
}

}  // namespace

int RegisterRIOObject(const char* name, int typeId, int baseTypeId, RIOObjectFactory factory) {
  if (!name || !*name || !factory) return 0;
  TypeTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  RegisteredObjectType entry{name, typeId, baseTypeId, factory};
  t.log.push_back(entry);
  for (RegisteredObjectType& known : t.types)
    if (known.name == entry.name) {
      known = entry;
      return 1;
    }
  t.types.push_back(entry);
  return 1;
}

const RegisteredObjectType* PepFindObjectType(const char* name) {
  if (!name) return nullptr;
  TypeTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (const RegisteredObjectType& known : t.types)
    if (known.name == name) return &known;
  return nullptr;
}

RIOObject* PepCreateRegisteredObject(const char* name, void* argument) {
  const RegisteredObjectType* type = PepFindObjectType(name);
  // The lookup has released the lock by now, so a factory may itself register types without
  // deadlocking.
  return type ? type->factory(argument) : nullptr;
}

const std::vector<RegisteredObjectType>& PepObjectTypeLog() { return Table().log; }
