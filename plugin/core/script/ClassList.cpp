#include "plugin/core/script/ClassList.h"

namespace {
// Internal linkage: a second plug-in built with this frame keeps its own.
ClassList g_classList;
}  // namespace

int ClassList::Push(PepDllRegisterClass* record) {
  // A set-up that runs twice pushes its records again: relinking one that is
  // on the list already would make the list a cycle that never ends.
  for (const PepDllRegisterClass* on = m_head; on; on = on->next)
    if (on == record) return 1;
  record->next = m_head;
  m_head = record;
  return 1;
}

int ClassList::RegisterAll(const char* dllName) const {
  for (PepDllRegisterClass* record = m_head; record; record = record->next) PepNewDllInfoTag(dllName, record);
  return 1;
}

ClassList& PluginClassList() { return g_classList; }

int RegisterClassRecord(PepDllRegisterClass* record) { return g_classList.Push(record); }

extern "C" int RegisterAllClasses(const char* dllName) { return g_classList.RegisterAll(dllName); }
