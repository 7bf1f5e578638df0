// The plug-in's class list: the class records of its script classes, pushed
// at set-up and handed to the host by the export RegisterAllClasses.
#pragma once

#include "platform/base/objects/ClassRegistry.h"

// The record flags every script class carries.
constexpr uint32_t kClassRecordFlags = 0x10001;

// A list of class records that runs from the record pushed last to the first.
class ClassList {
 public:
  // record.next = head; head = record; a record already on the list stays
  // where it is. Answers 1.
  int Push(PepDllRegisterClass* record);
  // Hands every record, from the head, to the host's PepNewDllInfoTag with the
  // plug-in's name; the host's answers are ignored. Answers 1, also when empty.
  int RegisterAll(const char* dllName) const;
  PepDllRegisterClass* Head() const { return m_head; }

 private:
  PepDllRegisterClass* m_head = nullptr;
};

// The plug-in's own list. Each plug-in that compiles this frame in has its own,
// never shared with another.
ClassList& PluginClassList();

// Pushes a record on the plug-in's list. Answers 1.
int RegisterClassRecord(PepDllRegisterClass* record);

// The plug-in's one export.
extern "C" __attribute__((visibility("default"))) int RegisterAllClasses(const char* dllName);
