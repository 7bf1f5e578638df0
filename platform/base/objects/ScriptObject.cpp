/*
 * Implements script objects that keep a text record of the calls they accept, and the helpers that
 * call a method by name on a dispatch object. For a script object, PepCallVirtualMethodIfExists
 * leads to CallFunctionIndirect, which builds a line with ValueText, stores it and hands it to one
 * observer shared by all script objects. Other objects go through their hash table to
 * CallFunctionDirect.
 */
#include "platform/base/objects/ScriptObject.h"

#include <algorithm>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/ValueText.h"

namespace {
const PepFuncInfo kEndRow[1] = {};

std::function<void(const std::string&)>& Observer() {
  // Allocated once and never freed, so calls made while static objects are being destroyed still
  // find it.
  static auto* observer = new std::function<void(const std::string&)>;
  return *observer;
}
}  // namespace

PepScriptObject::PepScriptObject(std::vector<std::string> methods) : m_methods(std::move(methods)) {
  SetObject(&m_target);
}

PepScriptObject::PepScriptObject(std::vector<std::string> methods, bool isModule)
    : m_isModule(isModule), m_methods(std::move(methods)) {
  SetObject(isModule ? static_cast<RIOObject*>(&m_module) : &m_target);
}

PepScriptObject* PepScriptObject::NewModule(std::vector<std::string> methods) {
  return new PepScriptObject(std::move(methods), true);
}

PepScriptObject::~PepScriptObject() {
  // The target is a member of this object, so the base lets go of it before the members are
  // destroyed.
  SetObject(nullptr);
  PepDeleteFuncHashTable(m_hashTable);
}

void PepScriptObject::SetCallObserver(std::function<void(const std::string&)> observer) {
  Observer() = std::move(observer);
}

bool PepScriptObject::HasMethod(const char* name) const {
  if (!name) return false;
  return m_methods.empty() || std::find(m_methods.begin(), m_methods.end(), name) != m_methods.end();
}

const PepFuncInfo* PepScriptObject::GetMethodTable() { return kEndRow; }
const PepFuncInfo* PepScriptObject::GetSecondTable() { return kEndRow; }

PepFuncHashTable* PepScriptObject::GetHashTable() {
  if (!m_hashTable) m_hashTable = PepCreateFuncHashTable(this);
  return m_hashTable;
}

PepFuncHashTable* PepScriptObject::RebuildHashTable() {
  // The old table goes first: a pointer taken from GetHashTable earlier must not be used after a
  // rebuild.
  PepDeleteFuncHashTable(m_hashTable);
  m_hashTable = PepCreateFuncHashTable(this);
  return m_hashTable;
}

int PepScriptObject::CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result) {
  if (!HasMethod(method)) return PepException(result, "Unknown method object::%s", method ? method : "");
  std::string call = std::string(method) + "(";
  // Arguments count from 1, and null args give "NAME()".
  for (uint32_t p = 1; args && p <= args->Count(); ++p) {
    if (p > 1) call += ", ";
    call += ValueText(args->Arg(p));
  }
  call += ")";
  m_calls.push_back(call);
  if (Observer()) Observer()(call);
  return 0;
}

int PepCallVirtualMethodIfExists(PepDispatch* target, const char* method, ROCParams* args, ROCParam** result) {
  if (!target || !method) return 0;
  // HasMethod is asked first because CallFunctionIndirect raises an exception for an unknown name,
  // while here a missing method just answers 0.
  if (auto* script = dynamic_cast<PepScriptObject*>(target))
    return script->HasMethod(method) ? script->CallFunctionIndirect(method, args, result) : 0;
  PepFuncHashTable* table = target->GetHashTable();
  const PepFuncInfo* row = table ? table->Find(method) : nullptr;
  return row ? target->CallFunctionDirect(row, args, result) : 0;
}

int PepCallVirtualMethodVoidIfExists(PepDispatch* target, const char* method, ROCParams* args) {
  // Starts as null because a missing method or a recorded call writes nothing to it.
  ROCParam* result = nullptr;
  int answer = PepCallVirtualMethodIfExists(target, method, args, &result);
  deleteROCParam(result);
  return answer;
}
