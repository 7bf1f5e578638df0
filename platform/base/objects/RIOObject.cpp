/*
 * Records the address and serial number of each host object from construction to destruction, so a
 * stored pointer can be checked without reading the object behind it. The destructor first
 * withdraws the entry and then detaches the wrappers.
 */
#include "platform/base/objects/RIOObject.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/base/objects/PepDispatch.h"

namespace {

// The live host objects by address. Objects may go on worker threads, so one
// lock guards the table.
struct LiveObjects {
  std::mutex lock;
  std::unordered_map<const RIOObject*, uint64_t> serials;
};

LiveObjects& Live() {
  static LiveObjects* live = new LiveObjects;  // outlives every static object
  return *live;
}

uint64_t Enter(const RIOObject* object) {
  // Numbering starts at 1, so the serial 0 stored with a null object matches no object.
  static std::atomic<uint64_t> next{1};
  uint64_t serial = next++;
  LiveObjects& l = Live();
  std::lock_guard<std::mutex> guard(l.lock);
  l.serials[object] = serial;
  return serial;
}

}  // namespace

RIOObject::RIOObject() : m_serial(Enter(this)) {}

RIOObject::RIOObject(const RIOObject&) : m_serial(Enter(this)) {}

RIOObject::~RIOObject() {
  {
    LiveObjects& l = Live();
    std::lock_guard<std::mutex> guard(l.lock);
    l.serials.erase(this);
  }
  // Runs after the lock above is free, so the two locks are not nested here.
  PepDetachObject(this);
}

bool RIOObject::IsLive(const RIOObject* object, uint64_t serial) {
  if (!object) return false;
  LiveObjects& l = Live();
  std::lock_guard<std::mutex> guard(l.lock);
  auto it = l.serials.find(object);
  // If an object with serial 5 has gone and one with serial 9 has its address, a value that took 5
  // gets false.
  return it != l.serials.end() && it->second == serial;
}

PepDispatch* RIOObject::GetDispatch(bool) const { return Dispatcher(const_cast<RIOObject*>(this)); }

const ROCParam* RIOObject::GetVariable(const char*, int) const { return nullptr; }

bool RIOObject::PrintText(std::string&) { return false; }

int ROCPad::GetDSPAdresses(uint32_t*, int) const { return 0; }
