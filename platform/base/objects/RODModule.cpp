/*
 * Keeps the module tree and each module's parameters, and switches what a module runs. Links
 * between parent and child are plain pointers that the destructor undoes on both sides, while
 * parameters are owned and go with their module. Script calls are recorded per module and passed
 * to one sink shared by all modules.
 */
#include "platform/base/objects/RODModule.h"

#include <algorithm>
#include <cstring>

RODModule::~RODModule() {
  if (m_parent) {
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // Children are not owned, so they are detached rather than deleted and become roots that can be
  // added elsewhere.
  for (RODModule* child : m_children) child->m_parent = nullptr;
}

void RODModule::AddChild(RODModule* child) {
  // A module has at most one parent; adding one that already has a parent changes nothing, so it
  // is not moved.
  if (!child || child == this || child->m_parent) return;
  child->m_parent = this;
  m_children.push_back(child);
}

RODModule* RODModule::ChildByPCID(int32_t contextID, bool deep) const {
  for (RODModule* child : m_children) {
    // The flag is tested first because ContextID() answers 0 for a module without an id, which
    // would otherwise match a search for 0. A child is tested before its own subtree, and that
    // subtree before the next sibling.
    if (child->HasContextID() && child->ContextID() == contextID) return child;
    if (deep)
      if (RODModule* found = child->ChildByPCID(contextID, true)) return found;
  }
  return nullptr;
}

ROCParameter* RODModule::AddParameter(const uint8_t uuid[16], std::string name) {
  auto parameter = std::make_unique<ROCParameter>();
  std::memcpy(parameter->keyUuid, uuid, 16);
  parameter->name = std::move(name);
  parameter->module = this;
  m_parameters.push_back(std::move(parameter));
  // The pointer stays good as the list grows, since only the owning pointers move, not the
  // parameters.
  return m_parameters.back().get();
}

ROCParameter* RODModule::ParameterByUUID(const uint8_t uuid[16]) const {
  for (const auto& parameter : m_parameters)
    if (std::memcmp(parameter->keyUuid, uuid, 16) == 0) return parameter.get();
  return nullptr;
}

void RODModule::ReplaceAlgoByModule(const RODModule& replacement, const std::map<std::string, std::string>& map) {
  // Only what the module runs is taken over; its name, context id, voices, children and parameters
  // stay.
  m_algorithm = replacement.m_algorithm;
  for (int i = 0; i < 3; ++i) m_moduleNames[i] = replacement.m_moduleNames[i];
  m_scriptClass = replacement.m_scriptClass;
  m_variableMap = map;
  m_replaced = true;
}

std::unique_ptr<RODModule> RODModule::CreateChildAtom(const std::string& moduleName, const std::string& className) {
  if (className.empty()) return nullptr;
  auto module = std::make_unique<RODModule>(moduleName);
  module->SetAtom(moduleName, className, "");
  return module;
}

std::unique_ptr<RODModule> RODModule::CreateChildModule(const std::string& moduleName,
                                                        const std::string& className) {
  if (className.empty()) return nullptr;
  auto module = std::make_unique<RODModule>(moduleName);
  module->SetScriptAlgorithm(className);
  return module;
}

namespace {

std::function<void(const std::string&)>& CallSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

void RODModule::SetCallSink(std::function<void(const std::string& call)> sink) { CallSink() = std::move(sink); }

void RODModule::CallVoidIfExists(const std::string& method) {
  // Recorded before the sink runs, so a sink that looks at Calls() already finds this call.
  m_calls.push_back(method + "()");
  if (CallSink()) CallSink()(m_calls.back());
}
