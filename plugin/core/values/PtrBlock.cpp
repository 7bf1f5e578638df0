/*
 * Keeps the count and the elements in a single realloc'd block, so an empty list costs one null
 * pointer. Capacity is not stored but derived from the count, and Append and DropLast reallocate
 * only when that derived size changes.
 */
#include "plugin/core/values/PtrBlock.h"

#include <cstdlib>

namespace {
uintptr_t* Resized(uintptr_t* block, uint32_t slots) {
  return static_cast<uintptr_t*>(std::realloc(block, sizeof(uintptr_t) * slots));
}
}  // namespace

PtrBlock::~PtrBlock() { std::free(m_block); }

uint32_t PtrBlock::Count() const { return m_block ? static_cast<uint32_t>(m_block[0]) : 0; }

void* PtrBlock::At(uint32_t index) const {
  return index < Count() ? reinterpret_cast<void*>(m_block[index + 1]) : nullptr;
}

uint32_t PtrBlock::SlotCapacity() const { return m_block ? SlotsFor(Count()) : 0; }

bool PtrBlock::Append(void* element) {
  uint32_t n = Count();
  if (!m_block) {
    uintptr_t* block = Resized(nullptr, SlotsFor(0));
    if (!block) return false;
    m_block = block;
  } else if (SlotsFor(n + 1) != SlotsFor(n)) {
    uintptr_t* block = Resized(m_block, SlotsFor(n + 1));
    if (!block) return false;
    m_block = block;
  }
  m_block[n + 1] = reinterpret_cast<uintptr_t>(element);
  m_block[0] = n + 1;
  return true;
}

void PtrBlock::DropLast() {
  uint32_t n = Count();
  if (n == 0) return;
  if (n == 1) {
    std::free(m_block);
    m_block = nullptr;
    return;
  }
  m_block[0] = n - 1;
  if (SlotsFor(n - 1) != SlotsFor(n)) {
    // A block that cannot shrink stays as it is: it is only larger than needed.
    if (uintptr_t* block = Resized(m_block, SlotsFor(n - 1))) m_block = block;
  }
}
