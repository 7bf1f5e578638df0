// A host module: a named node of the host's module tree that may carry a
// context id (the place of its instrument counterpart) and owns its
// parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/objects/ROCParameter.h"

class RODModule : public RIOObject {
 public:
  explicit RODModule(std::string name = "") : m_name(std::move(name)) {}
  RODModule(const RODModule&) = delete;
  RODModule& operator=(const RODModule&) = delete;
  ~RODModule() override;

  const char* GetTypeName() const override { return "RODModule"; }
  const char* GetName() const { return m_name.c_str(); }

  bool HasContextID() const { return m_hasContextID; }
  // The context id it carries; 0 when it carries none.
  int32_t ContextID() const { return m_hasContextID ? m_contextID : 0; }
  void SetContextID(int32_t id) {
    m_contextID = id;
    m_hasContextID = true;
  }

  RODModule* Parent() const { return m_parent; }
  const std::vector<RODModule*>& Children() const { return m_children; }
  // Adds a child (not owned); a child leaves its parent when it is destroyed.
  void AddChild(RODModule* child);

  // The first child, depth first, that carries the context id; with deep
  // false only the direct children are searched. Null when none does.
  RODModule* ChildByPCID(int32_t contextID, bool deep) const;

  // A new parameter of this module (owned by it) with that key and name.
  ROCParameter* AddParameter(const uint8_t uuid[16], std::string name);
  ROCParameter* ParameterByUUID(const uint8_t uuid[16]) const;
  const std::vector<std::unique_ptr<ROCParameter>>& Parameters() const { return m_parameters; }

 // What the module runs: nothing, a DSP atom (three module names) or a
  // script algorithm (of a script class).
  enum class AlgorithmKind { kNone, kAtom, kScript };
  AlgorithmKind Algorithm() const { return m_algorithm; }
  void SetAtom(std::string name0, std::string name1, std::string name2) {
    m_algorithm = AlgorithmKind::kAtom;
    m_moduleNames[0] = std::move(name0);
    m_moduleNames[1] = std::move(name1);
    m_moduleNames[2] = std::move(name2);
  }
  void SetScriptAlgorithm(std::string className) {
    m_algorithm = AlgorithmKind::kScript;
    m_scriptClass = std::move(className);
  }
  // The atom's module names.
  const std::string& ModuleName(int i) const { return m_moduleNames[i]; }
  // The class of the script algorithm's wrapper ("" for none).
  const std::string& ScriptClass() const { return m_scriptClass; }

  int32_t Voices() const { return m_voices; }
  void UpdateNumberOfVoices(int32_t count) { m_voices = count; }

  // Takes the algorithm of the replacement module with its variable map.
  void ReplaceAlgoByModule(const RODModule& replacement, const std::map<std::string, std::string>& map);
  bool IsReplaced() const { return m_replaced; }
  const std::map<std::string, std::string>& VariableMap() const { return m_variableMap; }

  // The script wrapper's calls by name, recorded ("NAME()") and handed to the
  // call sink when one is set.
  void CallVoidIfExists(const std::string& method);
  static void SetCallSink(std::function<void(const std::string& call)> sink);
  const std::vector<std::string>& Calls() const { return m_calls; }

  // What PepCreateChildAtom and PepCreateChildModule make: a module of the
  // given name running a new atom (module names name, className, "") or a
  // script algorithm of the class; null for an empty class name.
  static std::unique_ptr<RODModule> CreateChildAtom(const std::string& moduleName, const std::string& className);
  static std::unique_ptr<RODModule> CreateChildModule(const std::string& moduleName, const std::string& className);

 private:
  std::string m_name;
  AlgorithmKind m_algorithm = AlgorithmKind::kNone;
  std::string m_moduleNames[3];
  std::string m_scriptClass;
  int32_t m_voices = 1;
  bool m_replaced = false;
  std::map<std::string, std::string> m_variableMap;
  std::vector<std::string> m_calls;
  int32_t m_contextID = 0;
  bool m_hasContextID = false;
  RODModule* m_parent = nullptr;
  std::vector<RODModule*> m_children;
  std::vector<std::unique_ptr<ROCParameter>> m_parameters;
};

// The algorithm object of a host module of its own: what scripts hold to
// name the module.
class HostAlgorithm : public ROCAlgo {
 public:
  explicit HostAlgorithm(std::string moduleName = "") : m_module(std::move(moduleName)) {}
  RODModule* GetModule() const override { return &m_module; }

 private:
  mutable RODModule m_module;
};
