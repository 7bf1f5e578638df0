/*
 * Pool blocks come from malloc, and each successful allocation is entered in the shared pool map
 * with its size, tag and type. Freeing looks the address up there first, so the caller's pointer
 * is not touched until the map confirms it. The query functions read the same map, under the same
 * lock. A call at too high an IRQL is reported but still carried out.
 */
#include "platform/wdm/kernel/Pool.h"

#include <cstdlib>
#include <cstring>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/wdm/kernel/Sync.h"

using wdm::detail::State;

namespace {
constexpr ULONG kUntagged = 0x656E6F4E;  // "None"
}

void* ExAllocatePoolWithTag(POOL_TYPE type, size_t bytes, ULONG tag) {
  KIRQL irql = KeGetCurrentIrql();
  if (type == PagedPool ? irql > APC_LEVEL : irql > DISPATCH_LEVEL)
    wdm::ReportViolation(type == PagedPool ? "paged pool allocated above APC level"
                                           : "pool allocated above dispatch level");
  // An injected failure leaves before malloc, so there is no map entry to undo.
  if (wdm::detail::ShouldFail("ExAllocatePoolWithTag")) return nullptr;
  // A request for zero bytes still takes one byte, because the address is the map key and a null
  // result would mean failure.
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) return nullptr;
  // Fresh pool is not zeroed; a pattern shows reads of uninitialised fields.
  std::memset(block, 0xA5, bytes);
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().pool[block] = {bytes, tag, type};
  return block;
}

void* ExAllocatePool(POOL_TYPE type, size_t bytes) { return ExAllocatePoolWithTag(type, bytes, kUntagged); }

void ExFreePoolWithTag(void* block, ULONG tag) {
  if (!block) {
    wdm::ReportViolation("ExFreePool of a null block");
    return;
  }
  POOL_TYPE type;
  {
    std::lock_guard<std::recursive_mutex> guard(State().lock);
    auto it = State().pool.find(block);
    // An unknown address is reported and never reaches free, which covers a second free of a block
    // already erased.
    if (it == State().pool.end()) {
      wdm::ReportViolation("ExFreePool of a block that is not in use");
      return;
    }
    // Tag 0 matches any block, which is how ExFreePool skips the tag check. A wrong tag is
    // reported, yet the block is still freed.
    if (tag != 0 && it->second.tag != tag) wdm::ReportViolation("ExFreePoolWithTag with another tag");
    type = static_cast<POOL_TYPE>(it->second.type);
    std::memset(block, 0xDD, it->second.size);
    State().pool.erase(it);
  }
  KIRQL irql = KeGetCurrentIrql();
  if (type == PagedPool ? irql > APC_LEVEL : irql > DISPATCH_LEVEL)
    wdm::ReportViolation("pool freed above the allowed level");
  std::free(block);
}

void ExFreePool(void* block) { ExFreePoolWithTag(block, 0); }

size_t wdm::PoolBlocksInUse() {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  return State().pool.size();
}

size_t wdm::PoolBlocksWithTag(ULONG tag) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  size_t n = 0;
  for (const auto& [block, info] : State().pool) n += info.tag == tag;
  return n;
}

bool wdm::PoolBlockInfo(const void* block, ULONG* tag, POOL_TYPE* type, size_t* bytes) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  auto it = State().pool.find(block);
  if (it == State().pool.end()) return false;
  if (tag) *tag = it->second.tag;
  if (type) *type = static_cast<POOL_TYPE>(it->second.type);
  if (bytes) *bytes = it->second.size;
  return true;
}
