// The frame every script class shares: its class record, method table, second
// table, cached hash table, factory and dispatch operations.
//
// A script class derives from ScriptClass<Itself, CppBase, kind, initVars>,
// where CppBase is PepDLLDispatch or the C++ class of its script base class,
// and defines one set-up function that names its class record and method
// table in one place:
//
//   void PepKivoInterface::SetUp() {
//     static const ScriptMethod<PepKivoInterface> methods[] = {
//         {"KivoCount", &PepKivoInterface::KivoCount}, ...};
//     SetUpScriptClass<PepKivoInterface>("PepKivoInterface", "PepDisplayObject", methods);
//   }
//
// The plug-in's ordered set-up calls each class's SetUp once.
#pragma once

#include <cstddef>
#include <new>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/PepDispatch.h"
#include "plugin/core/script/ClassList.h"
#include "plugin/core/script/ExitHandlers.h"

enum class WrapperKind { Persistent, Temporary };
enum class InitVarsKind { Host, Empty };

template <class Class>
struct ScriptMethod {
  const char* name;
  int (Class::*function)(ROCParams* args, ROCParam** result);
};

namespace script_frame {
// The rows of one class's method table: its methods and the end row.
template <class Class, size_t Rows>
struct MethodRows {
  static inline PepFuncInfo rows[Rows] = {};
};
}  // namespace script_frame

template <class Class, class CppBase, WrapperKind Kind, InitVarsKind Init>
class ScriptClass : public CppBase {
 public:
  const PepFuncInfo* GetMethodTable() override { return s_methodTable ? s_methodTable : s_secondTable; }
  const PepFuncInfo* GetSecondTable() override { return s_secondTable; }
  PepFuncHashTable* GetHashTable() override {
    if (!s_hashTable) s_hashTable = PepCreateFuncHashTable(this);
    return s_hashTable;
  }
  PepFuncHashTable* RebuildHashTable() override {
    FreeHashTable();
    s_hashTable = PepCreateFuncHashTable(this);
    return s_hashTable;
  }
  const char* ClassName() override { return s_record.className; }
  const char* BaseClassName() override { return s_record.baseClassName; }
  void Release() override { delete this; }
  bool isTemp() override {
    return Kind == WrapperKind::Temporary ? PepDLLTempDispatch::TempAnswer() : PepDispatch::isTemp();
  }
  void InitVars() override {
    if (Init == InitVarsKind::Host) PepDLLDispatch::InitVars();
  }

  // Makes a wrapper around the object (which may be null); null when no
  // memory is left.
  static PepDispatch* Factory(RIOObject* object) {
    Class* wrapper = nullptr;
    try {
      wrapper = new Class();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    wrapper->SetObject(object);
    return wrapper;
  }

  static const PepDllRegisterClass& Record() { return s_record; }
  static PepFuncHashTable* CachedHashTable() { return s_hashTable; }

  // The wrapper's core object, or null when it has none, it was destroyed or
  // the wrapper stands for a host object of another kind (a script's `new`
  // gives each object a host module of its own as its owner).
  template <class Core>
  Core* CoreObject() const {
    return dynamic_cast<Core*>(this->GetObject());
  }

  // The four set-up steps of a class: push its record, register the release
  // of its hash table, fill its method table, end its second table.
  template <size_t N>
  static void SetUpClass(const char* className, const char* baseClassName,
                         const ScriptMethod<Class> (&methods)[N]) {
    PushRecord(className, baseClassName);
    PepFuncInfo* rows = script_frame::MethodRows<Class, N + 1>::rows;
    for (size_t i = 0; i < N; ++i)
      rows[i] = PepFuncInfo(methods[i].name, static_cast<PepMethod>(methods[i].function), 1);
    rows[N] = PepFuncInfo();
    s_methodTable = rows;
    s_secondTable[0] = PepFuncInfo();
  }
  // A class without methods of its own.
  static void SetUpClass(const char* className, const char* baseClassName) {
    PushRecord(className, baseClassName);
    s_methodTable = nullptr;  // its table is the end row alone
    s_secondTable[0] = PepFuncInfo();
  }

 private:
  static void PushRecord(const char* className, const char* baseClassName) {
    s_record = PepDllRegisterClass{nullptr, className, baseClassName, &Factory, kClassRecordFlags, 0};
    RegisterClassRecord(&s_record);
    RegisterExitHandler(&FreeHashTable);
  }
  static void FreeHashTable() {
    if (s_hashTable) PepDeleteFuncHashTable(s_hashTable);
    s_hashTable = nullptr;
  }

  static inline PepDllRegisterClass s_record = {};
  static inline PepFuncInfo* s_methodTable = nullptr;
  static inline PepFuncInfo s_secondTable[1] = {};
  static inline PepFuncHashTable* s_hashTable = nullptr;
};

// Sets up a script class from its class's SetUp: record and table in one place.
template <class Class, size_t N>
void SetUpScriptClass(const char* className, const char* baseClassName,
                      const ScriptMethod<Class> (&methods)[N]) {
  Class::SetUpClass(className, baseClassName, methods);
}

template <class Class>
void SetUpScriptClass(const char* className, const char* baseClassName) {
  Class::SetUpClass(className, baseClassName);
}
