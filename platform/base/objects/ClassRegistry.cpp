/*
 * Keeps a map from class name to class record and builds method hash tables and wrappers from it.
 * Registration stores a record with its base name, and that name leads to the next entry when a
 * hash table is built along the chain of bases. The rows of a base class are learned by making a
 * short-lived wrapper of it. The map, the log and the counters have no lock, so their callers must
 * not run at the same time on several threads.
 */
#include "platform/base/objects/ClassRegistry.h"

#include <map>
#include <string>

#include "platform/base/objects/RIOObject.h"

namespace {

struct ClassEntry {
  std::string dll;  // empty for the host's own classes
  PepDllRegisterClass* record = nullptr;
  std::string baseName;
  const PepFuncInfo* table = nullptr;  // learned on first use, static in its plug-in
  bool tableKnown = false;
};

const PepFuncInfo kNoMethods[1] = {};

std::map<std::string, ClassEntry>& Classes() {
  // Allocated once and not deleted, so code that runs while static objects are destroyed can still
  // use the map.
  static auto* classes = [] {
    auto* map = new std::map<std::string, ClassEntry>;
    // Host classes that plug-in classes extend; they have no script methods here.
    for (const char* hostClass : {"PepKBasic", "PepDisplayObject"}) {
      ClassEntry entry;
      entry.table = kNoMethods;
      entry.tableKnown = true;
      (*map)[hostClass] = entry;
    }
    return map;
  }();
  return *classes;
}

uint64_t g_buildCount = 0;
uint64_t g_liveTables = 0;

std::vector<std::string>& Log() {
  static auto* log = new std::vector<std::string>;
  return *log;
}

ClassEntry* Find(const char* name) {
  if (!name) return nullptr;
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : &it->second;
}

// A base class's own rows, read once from a wrapper of it made for the purpose.
const PepFuncInfo* TableOf(ClassEntry& entry) {
  // The table is marked known even when the factory answers null, so a registered class is probed
  // at most once. The rows must outlive the probe, since the pointer is kept after Release.
  if (!entry.tableKnown && entry.record && entry.record->factory) {
    PepDispatch* probe = entry.record->factory(nullptr);
    if (probe) {
      entry.table = probe->GetMethodTable();
      probe->Release();
    }
    entry.tableKnown = true;
  }
  return entry.table;
}

void AddRows(PepFuncHashTable& table, const PepFuncInfo* rows) {
  // emplace leaves a name that is already there alone, so a method added earlier hides a later one
  // of the same name.
  for (; rows && rows->name; ++rows) table.rows.emplace(rows->name, rows);
}

}  // namespace

const PepFuncInfo* PepFuncHashTable::Find(const char* name) const {
  if (!name) return nullptr;
  auto it = rows.find(name);
  return it == rows.end() ? nullptr : it->second;
}

const std::vector<std::string>& PepRegistrationLog() { return Log(); }

void PepClearRegistrationLog() { Log().clear(); }

int PepNewDllInfoTag(const char* dllName, PepDllRegisterClass* record) {
  if (!record || !record->className) return 0;
  Log().push_back(record->className);
  ClassEntry entry;
  entry.dll = dllName ? dllName : "";
  entry.record = record;
  entry.baseName = record->baseClassName ? record->baseClassName : "";
  // The whole entry is replaced, so a table learned from an earlier record is forgotten and read
  // again from the new factory.
  Classes()[record->className] = entry;
  return 1;
}

PepFuncHashTable* PepCreateFuncHashTable(PepDispatch* wrapper) {
  auto* table = new PepFuncHashTable;
  ++g_buildCount;
  ++g_liveTables;
  // A null wrapper still gives a table, empty but counted as live, which the caller must delete
  // too.
  if (!wrapper) return table;
  AddRows(*table, wrapper->GetMethodTable());
  const char* base = wrapper->BaseClassName();
  // The limit ends the walk when records name each other as bases, as A over B over A would.
  for (int depth = 0; base && *base && depth < 64; ++depth) {
    ClassEntry* entry = Find(base);
    if (!entry) break;
    AddRows(*table, TableOf(*entry));
    base = entry->baseName.c_str();
  }
  return table;
}

void PepDeleteFuncHashTable(PepFuncHashTable* table) {
  if (table) --g_liveTables;
  delete table;
}

uint64_t PepLiveFuncHashTables() { return g_liveTables; }

uint64_t PepFuncHashTableBuildCount() { return g_buildCount; }

const PepDllRegisterClass* PepFindClass(const char* className) {
  ClassEntry* entry = Find(className);
  return entry ? entry->record : nullptr;
}

const char* PepBaseClassOf(const char* className) {
  ClassEntry* entry = Find(className);
  if (!entry || entry->baseName.empty()) return nullptr;
  return entry->baseName.c_str();
}

void PepForgetDll(const char* dllName) {
  std::string dll = dllName ? dllName : "";
  for (auto it = Classes().begin(); it != Classes().end();) {
    // Host classes have an empty dll name and so stay, even when the name asked for is null or
    // empty.
    if (!it->second.dll.empty() && it->second.dll == dll)
      it = Classes().erase(it);
    else
      ++it;
  }
}

PepDispatch* PepMakeWrapper(const char* className, RIOObject* object) {
  ClassEntry* entry = Find(className);
  if (!entry || !entry->record || !entry->record->factory) return nullptr;
  PepDispatch* wrapper = entry->record->factory(object);
  if (!wrapper) return nullptr;
  wrapper->InitVars();
  // A new wrapper starts with no host references. This one belongs to the caller, who gives it
  // back with DropHostRef.
  wrapper->AddHostRef();
  return wrapper;
}
