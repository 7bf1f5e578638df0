/*
 * Tracks which wrappers stand for which host object, hands out wrappers and sends calls by name to
 * member functions. SetObject lists a wrapper under its object and the destructor takes it off
 * again; PepWrapperFor also keeps a wrapper that is not temporary, so later requests get the same
 * one. Both maps are used under one lock. Calls that may destroy a wrapper are made after the lock
 * is free, because the destructor takes it too.
 */
#include "platform/base/objects/PepDispatch.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/RIOObject.h"

namespace {

// Which wrappers stand for which object. One lock guards both maps, since a
// host object may be destroyed on a worker thread; reference counts are
// touched on the script thread only.
struct WrapperTable {
  std::mutex lock;
  std::unordered_map<RIOObject*, std::vector<PepDispatch*>> live;  // oldest first
  std::unordered_map<RIOObject*, PepDispatch*> kept;               // holds a reference
};

WrapperTable& Table() {
  static WrapperTable* table = new WrapperTable;  // outlives every static object
  return *table;
}

// Takes a wrapper off its object's list (the caller holds the lock).
void Unlink(WrapperTable& t, RIOObject* object, PepDispatch* wrapper) {
  auto it = t.live.find(object);
  if (it == t.live.end()) return;
  std::vector<PepDispatch*>& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), wrapper), list.end());
  if (list.empty()) t.live.erase(it);
}

}  // namespace

// The object pointer is read under the lock because PepDetachObject may be clearing it. The kept
// entry goes only if it names this wrapper, as another wrapper of the same object may be the kept
// one.
PepDispatch::~PepDispatch() {
  WrapperTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (m_object) {
    Unlink(t, m_object, this);
    auto kept = t.kept.find(m_object);
    if (kept != t.kept.end() && kept->second == this) t.kept.erase(kept);
  }
}

// Puts the wrapper at the end of the new object's list, where Dispatcher looks for the newest.
// Setting the same object again moves the wrapper to the end and does not list it twice.
void PepDispatch::SetObject(RIOObject* object) {
  WrapperTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (m_object) Unlink(t, m_object, this);
  m_object = object;
  if (object) t.live[object].push_back(this);
}

void PepDispatch::DropHostRef() {
  // The first test keeps the unsigned count from wrapping below zero. Release runs only on the
  // step from one to zero.
  if (m_hostRefs > 0 && --m_hostRefs == 0) Release();
}

int PepDispatch::CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result) {
  PepFuncHashTable* table = GetHashTable();
  const PepFuncInfo* row = table ? table->Find(method) : nullptr;
  if (!row) return PepException(result, "Unknown method %s::%s", ClassName(), method ? method : "");
  return CallFunctionDirect(row, args, result);
}

int PepDispatch::CallFunctionDirect(const PepFuncInfo* row, ROCParams* args, ROCParam** result) {
  if (!row || !row->function) return PepException(result, "Unknown method of %s", ClassName());
  return (this->*(row->function))(args, result);
}

bool PepDispatch::isTemp() { return false; }
bool PepDispatch::isScript() { return false; }
void PepDispatch::InitVars() {}

int PepDLLDispatch::CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result) {
  return PepDispatch::CallFunctionIndirect(method, args, result);
}

int PepDLLDispatch::CallFunctionDirect(const PepFuncInfo* row, ROCParams* args, ROCParam** result) {
  return PepDispatch::CallFunctionDirect(row, args, result);
}

namespace {
uint64_t g_hostInitVars = 0;
}

void PepDLLDispatch::InitVars() { ++g_hostInitVars; }

uint64_t PepHostInitVarsCalls() { return g_hostInitVars; }

bool PepDLLTempDispatch::isTemp() { return TempAnswer(); }

PepDispatch* Dispatcher(RIOObject* object) {
  if (!object) return nullptr;
  WrapperTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto kept = t.kept.find(object);
  if (kept != t.kept.end()) return kept->second;
  auto it = t.live.find(object);
  // No reference is added for the caller here, unlike in PepWrapperFor.
  return it != t.live.end() && !it->second.empty() ? it->second.back() : nullptr;
}

PepDispatch* PepWrapperFor(RIOObject* object) {
  if (!object) return nullptr;
  WrapperTable& t = Table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto kept = t.kept.find(object);
    if (kept != t.kept.end()) {
      kept->second->AddHostRef();
      return kept->second;
    }
  }
  // Made without the lock: a factory that calls SetObject takes the same mutex, which cannot be
  // locked twice by one thread.
  PepDispatch* wrapper = PepMakeWrapper(object->GetTempDispatchName(), object);
  if (wrapper && !wrapper->isTemp()) {
    std::lock_guard<std::mutex> guard(t.lock);
    t.kept[object] = wrapper;
    // A kept wrapper now has two references, the caller's from PepMakeWrapper and the table's. A
    // temporary one has the caller's alone.
    wrapper->AddHostRef();
  }
  return wrapper;
}

void PepDetachObject(RIOObject* object) {
  WrapperTable& t = Table();
  PepDispatch* kept = nullptr;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.live.find(object);
    if (it != t.live.end()) {
      for (PepDispatch* wrapper : it->second) wrapper->m_object = nullptr;
      t.live.erase(it);
    }
    auto k = t.kept.find(object);
    if (k != t.kept.end()) {
      kept = k->second;
      t.kept.erase(k);
    }
  }
  // Dropped after the lock is free, since the last reference leads to Release and a destructor
  // would wait for the same mutex.
  if (kept) kept->DropHostRef();
}

void PepReleaseKeptWrappers() {
  std::unordered_map<RIOObject*, PepDispatch*> kept;
  {
    WrapperTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // The swap empties the shared map first, so a destructor that looks for its entry there cannot
    // disturb the loop below.
    kept.swap(t.kept);
  }
  for (auto& entry : kept) entry.second->DropHostRef();
}

uint32_t PepLiveWrapperCount() {
  WrapperTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  size_t count = 0;
  for (auto& entry : t.live) count += entry.second.size();
  return static_cast<uint32_t>(count);
}

bool PepIsKindOf(PepDispatch* wrapper, const char* className) {
  if (!wrapper || !className) return false;
  std::string wanted = className;
  const char* name = wrapper->ClassName();
  for (int depth = 0; name && depth < 64; ++depth) {
    if (wanted == name) return true;
    // The wrapper names its own base for the first step, and the records name the later ones. For
    // C over B over A the names tested are C, B and A; a null name or 64 steps end the search.
    name = depth == 0 ? wrapper->BaseClassName() : PepBaseClassOf(name);
  }
  return false;
}
