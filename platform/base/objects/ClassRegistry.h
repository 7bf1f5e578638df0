// The host's registry of script classes by name, and the method hash tables
// that calls by name go through.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/objects/PepDispatch.h"

class RIOObject;

// Makes a wrapper of a class around a host object (which may be null).
using PepFactory = PepDispatch* (*)(RIOObject* object);

// A class record as a plug-in hands it over: six words, in this order.
struct PepDllRegisterClass {
  PepDllRegisterClass* next;
  const char* className;
  const char* baseClassName;
  PepFactory factory;
  uint32_t flags;
  uint32_t reserved;
};

// Name to method row, over a class's own table and those of its bases.
struct PepFuncHashTable {
  std::unordered_map<std::string, const PepFuncInfo*> rows;
  const PepFuncInfo* Find(const char* name) const;
};

// Registers the class of a record under its name for the plug-in dllName; a
// later record of the same name replaces the earlier one. Answers 1.
int PepNewDllInfoTag(const char* dllName, PepDllRegisterClass* record);
// The class names PepNewDllInfoTag was told of, in call order, for tests.
const std::vector<std::string>& PepRegistrationLog();
void PepClearRegistrationLog();
// Builds the hash table of the wrapper's class: its own rows first, then the
// rows of each base class named by the class records, nearest base first; the
// first row of a name wins.
PepFuncHashTable* PepCreateFuncHashTable(PepDispatch* wrapper);
void PepDeleteFuncHashTable(PepFuncHashTable* table);
// How many hash tables have been built so far, and how many are not freed.
uint64_t PepFuncHashTableBuildCount();
uint64_t PepLiveFuncHashTables();

// What the host knows of a registered class; null when it knows none.
const PepDllRegisterClass* PepFindClass(const char* className);
// The base class name the host records for a class (plug-in or host class).
const char* PepBaseClassOf(const char* className);
// Forgets the classes of a plug-in (before it unloads).
void PepForgetDll(const char* dllName);

// Makes a wrapper of a registered class through its factory; null when the
// class is unknown or the factory fails. The caller holds one reference.
PepDispatch* PepMakeWrapper(const char* className, RIOObject* object);
// The wrapper for handing an object to a script: the kept persistent wrapper,
// or a new one of the class the object names. The caller holds one reference.
PepDispatch* PepWrapperFor(RIOObject* object);
