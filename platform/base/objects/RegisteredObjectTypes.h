// Host object types that plug-ins make known to the host by name, so that
// scripts can create objects of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RIOObject;

// Makes a new object of the type; the argument is the host's and may be ignored.
using RIOObjectFactory = RIOObject* (*)(void* argument);

struct RegisteredObjectType {
  std::string name;
  int typeId = 0;
  int baseTypeId = 0;
  RIOObjectFactory factory = nullptr;
};

// Makes the type known; a later registration of the same name replaces the
// earlier one. Answers 1, or 0 for a nameless type or one without a factory.
int RegisterRIOObject(const char* name, int typeId, int baseTypeId, RIOObjectFactory factory);

// Host side: what is known of a type (null when nothing), and a new object of
// it (null for an unknown type or a failing factory).
const RegisteredObjectType* PepFindObjectType(const char* name);
RIOObject* PepCreateRegisteredObject(const char* name, void* argument = nullptr);
// Every registration in call order, for tests.
const std::vector<RegisteredObjectType>& PepObjectTypeLog();
