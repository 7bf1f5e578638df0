// A host module: a named node of the host's module tree that may carry a
// context id (the place of its instrument counterpart) and owns its
// parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/ROCParameter.h"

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

 private:
  std::string m_name;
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
