// A growable list of pointers kept in one heap block of pointer-size slots:
// slot 0 holds the count n (at least 1 while the block exists), slots 1 to n
// the elements. The block has room for 4 x floor((n + 4) / 4) slots; an empty
// list has no block. The list does not delete what its elements point to.
#pragma once

#include <cstdint>

class PtrBlock {
 public:
  PtrBlock() = default;
  PtrBlock(const PtrBlock&) = delete;
  PtrBlock& operator=(const PtrBlock&) = delete;
  ~PtrBlock();

  uint32_t Count() const;
  void* At(uint32_t index) const;  // null beyond the end
  void* Last() const { return Count() ? At(Count() - 1) : nullptr; }
  // False, with the list unchanged, when the block cannot grow.
  bool Append(void* element);
  // Drops the last element (which the owner has dealt with); the block shrinks
  // to fit and goes away with the last element.
  void DropLast();

  uint32_t SlotCapacity() const;  // 0 without a block
  static uint32_t SlotsFor(uint32_t count) { return 4 * ((count + 4) / 4); }
  bool HasBlock() const { return m_block != nullptr; }

 private:
  uintptr_t* m_block = nullptr;
};
