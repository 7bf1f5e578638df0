// Script objects of the host: the wrappers through which scripts call methods
// by name on host and plug-in objects, and the method rows of their classes.
#pragma once

#include <cstdint>

#include "platform/base/objects/ROCParam.h"

class RIOObject;
class PepDispatch;
struct PepFuncHashTable;

// A script method: argument list and result slot in, 0 on success.
using PepMethod = int (PepDispatch::*)(ROCParams* args, ROCParam** result);

// One row of a class's method table; a table ends with a row whose name is null.
struct PepFuncInfo {
  const char* name = nullptr;
  PepMethod function = nullptr;
  uint32_t flags = 0;
  uint16_t firstIndex = 0xFFFF;
  uint16_t secondIndex = 0xFFFF;

  constexpr PepFuncInfo() = default;
  PepFuncInfo(const char* methodName, PepMethod method, uint32_t rowFlags)
      : name(methodName), function(method), flags(rowFlags) {}
};

// A script object. The first eight operations belong to each class; the host
// supplies the rest. The host keeps a reference count of its own: values and
// the host's wrapper table hold references, and the last one calls Release.
class PepDispatch {
 public:
  PepDispatch() = default;
  PepDispatch(const PepDispatch&) = delete;
  PepDispatch& operator=(const PepDispatch&) = delete;

  virtual const PepFuncInfo* GetMethodTable() = 0;
  virtual const PepFuncInfo* GetSecondTable() = 0;
  virtual PepFuncHashTable* GetHashTable() = 0;
  virtual PepFuncHashTable* RebuildHashTable() = 0;
  virtual const char* ClassName() = 0;
  virtual const char* BaseClassName() = 0;
  virtual void Release() = 0;
  virtual ~PepDispatch();
  virtual int CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result);
  virtual int CallFunctionDirect(const PepFuncInfo* row, ROCParams* args, ROCParam** result);
  virtual bool isTemp();
  virtual bool isScript();
  virtual void InitVars();

  // The host object this wrapper stands for. It reads null once the object
  // has been destroyed, so a wrapper never reaches freed memory.
  RIOObject* GetObject() const { return m_object; }
  void SetObject(RIOObject* object);

  void AddHostRef() { ++m_hostRefs; }
  void DropHostRef();  // calls Release when the last reference goes
  uint32_t HostRefs() const { return m_hostRefs; }

 private:
  friend void PepDetachObject(RIOObject* object);
  RIOObject* m_object = nullptr;
  uint32_t m_hostRefs = 0;
};

// The host's wrapper of plug-in script classes.
class PepDLLDispatch : public PepDispatch {
 public:
  int CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result) override;
  int CallFunctionDirect(const PepFuncInfo* row, ROCParams* args, ROCParam** result) override;
  void InitVars() override;
};

// A wrapper that the host makes anew on every access.
class PepDLLTempDispatch : public PepDLLDispatch {
 public:
  bool isTemp() override;
  // What isTemp answers for temporary wrappers, for classes that choose it.
  static bool TempAnswer() { return true; }
};

// How often the host's own InitVars has run, for tests.
uint64_t PepHostInitVarsCalls();

// The wrapper that the host keeps for an object: the persistent wrapper made
// for it, or else the newest live wrapper; null when it has none.
PepDispatch* Dispatcher(RIOObject* object);

// True when the host counts the wrapper as one of that script class: its own
// class or one of the bases its class records name.
bool PepIsKindOf(PepDispatch* wrapper, const char* className);

// Called by the host object's destructor: every wrapper of the object loses it
// and the host lets go of the persistent wrapper it kept for it.
void PepDetachObject(RIOObject* object);

// Lets go of every persistent wrapper the host keeps (before plug-ins unload).
void PepReleaseKeptWrappers();

// Counts of the host's wrapper table, for tests and leak checks.
uint32_t PepLiveWrapperCount();
