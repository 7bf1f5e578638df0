// Script objects defined by the host, which plug-ins call back by method name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"

// A host script object whose methods record the calls they receive, as
// "NAME(arg, ...)". Made with a list of method names it has; with none it has
// every method.
class PepScriptObject : public PepDispatch {
 public:
  explicit PepScriptObject(std::vector<std::string> methods = {});
  // A script object whose target is a host module (ROCAlgo), as the callback
  // objects that plug-ins take must be.
  static PepScriptObject* NewModule(std::vector<std::string> methods = {});

  bool HasMethod(const char* name) const;
  const std::vector<std::string>& Calls() const { return m_calls; }
  // The host object that scripts and plug-ins see behind this script object.
  RIOObject* Target() { return m_isModule ? static_cast<RIOObject*>(&m_module) : &m_target; }

  // Told of every recorded call (nimbo prints them); empty: nobody.
  static void SetCallObserver(std::function<void(const std::string&)> observer);

  const PepFuncInfo* GetMethodTable() override;
  const PepFuncInfo* GetSecondTable() override;
  PepFuncHashTable* GetHashTable() override;
  PepFuncHashTable* RebuildHashTable() override;
  const char* ClassName() override { return "object"; }
  const char* BaseClassName() override { return nullptr; }
  void Release() override { delete this; }
  ~PepScriptObject() override;
  int CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result) override;
  bool isScript() override { return true; }

 protected:
  // A script object whose target is a host module (isModule) or a plain
  // host object.
  PepScriptObject(std::vector<std::string> methods, bool isModule);

 private:
  class TargetObject : public RIOObject {
   public:
    const char* GetTypeName() const override { return "PepScriptObject"; }
  };
  class ModuleTarget : public ROCAlgo {
   public:
    const char* GetTypeName() const override { return "PepScriptObject"; }
  };
  TargetObject m_target;
  ModuleTarget m_module;
  bool m_isModule = false;
  std::vector<std::string> m_methods;
  std::vector<std::string> m_calls;
  PepFuncHashTable* m_hashTable = nullptr;
};

// Calls a script method by name on a script object when it has that method:
// a host script object records the call, a plug-in wrapper runs the row its
// hash table finds. Answers what the method answered; 0, with nothing in the
// result, when there is no such method or no object.
int PepCallVirtualMethodIfExists(PepDispatch* target, const char* method, ROCParams* args, ROCParam** result);
// The same, with the result let go of.
int PepCallVirtualMethodVoidIfExists(PepDispatch* target, const char* method, ROCParams* args);
