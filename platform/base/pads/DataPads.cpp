/*
 * Keeps one table for the whole process, from an owner and a pad name to a pad. Each operation
 * takes the table's lock, and attaching a null pad removes the entry. The table never frees a pad.
 */
#include "platform/base/pads/DataPads.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct PadTable {
  std::mutex lock;  // pads may be looked up from worker threads
  std::map<std::pair<PepDispatch*, std::string>, ROCPad*> pads;
};

PadTable& Table() {
  static PadTable* table = new PadTable;
  return *table;
}

}  // namespace

void PepAttachPad(PepDispatch* owner, const char* name, ROCPad* pad) {
  if (!owner || !name) return;
  PadTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (pad)
    t.pads[{owner, name}] = pad;
  else
    t.pads.erase({owner, name});
}

void PepDetachPads(PepDispatch* owner) {
  PadTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // erase answers the next entry; stepping on from an erased iterator would be invalid.
  for (auto it = t.pads.begin(); it != t.pads.end();) it = it->first.first == owner ? t.pads.erase(it) : ++it;
}

ROCPad* PepFindPad(PepDispatch* owner, const char* name) {
  if (!owner || !name) return nullptr;
  PadTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.pads.find({owner, name});
  // The lock covers the lookup only, so the caller must know that the pad outlives its use.
  return it == t.pads.end() ? nullptr : it->second;
}
