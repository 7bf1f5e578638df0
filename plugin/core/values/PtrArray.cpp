/*
 * Keeps a counted list of raw pointers in one heap block that grows only through SetSize: Add and
 * InsertAt raise the count there first and store the element only if it rose. Slots past the count
 * stay null, so growing without a create callback yields null elements with no clearing. Removal
 * by index keeps the block, while shrinking to zero through SetSize frees it.
 */
#include "plugin/core/values/PtrArray.h"

#include <cstring>
#include <new>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/WordMemory.h"

namespace {
constexpr int32_t kMaxCount = 0x1FFFFFFF;
}

PtrArray::PtrArray(int32_t growStep) { Init(growStep); }

PtrArray::~PtrArray() { delete[] data_; }

void PtrArray::Init(int32_t growStep) {
  // The constructor comes through here too, with data_ still null from its member initialiser, so
  // nothing is deleted then.
  delete[] data_;
  data_ = nullptr;
  count_ = 0;
  capacity_ = 0;
  growStep_ = growStep < 1 ? 1 : growStep;
}

int32_t PtrArray::Add(void* element) {
  const int32_t index = count_;
  // At the count limit or when memory runs out SetSize answers the old count, so nothing is
  // stored.
  if (SetSize(count_ + 1) != index + 1) return -1;
  data_[index] = element;
  return index;
}

int32_t PtrArray::InsertAt(int32_t index, void* element) {
  if (index < 0) index = 0;
  if (index > count_) index = count_;
  const int32_t old = count_;
  if (SetSize(count_ + 1) != old + 1) return -1;
  std::memmove(data_ + index + 1, data_ + index, sizeof(void*) * static_cast<size_t>(old - index));
  data_[index] = element;
  return index;
}

bool PtrArray::SetAt(int32_t index, void* element) {
  if (index < 0 || index >= count_) return false;
  data_[index] = element;
  return true;
}

void* PtrArray::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return nullptr;
  void* removed = data_[index];
  std::memmove(data_ + index, data_ + index + 1,
               sizeof(void*) * static_cast<size_t>(count_ - index - 1));
  // The vacated last slot still holds a copy of the pointer moved down, or the removed one, and is
  // cleared to keep spare slots null.
  data_[--count_] = nullptr;
  return removed;
}

void* PtrArray::Remove(void* element) {
  int32_t index = Find(element);
  return index < 0 ? nullptr : RemoveAt(index);
}

int32_t PtrArray::Find(const void* element) const {
  for (int32_t i = 0; i < count_; ++i)
    if (data_[i] == element) return i;
  return -1;
}

void PtrArray::RemoveAll() {
  if (count_ == 0) return;
  delete[] data_;
  data_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

int32_t PtrArray::SetSize(int32_t n, bool createElements, CreateFn create, DestroyFn destroy) {
  if (n == count_ || n < 0 || n > kMaxCount) return count_;
  // Runs only when shrinking, from the last element down; when n is above the count the loop ends
  // at once.
  for (int32_t i = count_ - 1; i >= n; --i) {
    if (data_[i] && destroy) destroy(data_[i]);
    data_[i] = nullptr;
  }
  if (static_cast<uint32_t>(n) > capacity_) {
    const uint64_t step = static_cast<uint64_t>(growStep_);
    // Rounds up to a multiple of the step, in 64 bits so that the sum cannot overflow: n = 5 with
    // step 4 gives (5 + 3) / 4 * 4 = 8.
    const uint64_t capacity = (static_cast<uint64_t>(n) + step - 1) / step * step;
    void** storage = new (std::nothrow) void*[capacity]();
    if (!storage) {
      ReportOutOfMemory();
      return count_;
    }
    if (count_ > 0) std::memcpy(storage, data_, sizeof(void*) * static_cast<size_t>(count_));
    delete[] data_;
    data_ = storage;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  int32_t reached = n;
  if (createElements && create) {
    for (int32_t i = count_; i < n; ++i) {
      data_[i] = create();
      if (!data_[i]) {
        ReportOutOfMemory();
        // The count ends at the slot whose creation failed; the elements made before it stay, and
        // so does the larger capacity.
        reached = i;
        break;
      }
    }
  }
  if (n == 0) {
    delete[] data_;
    data_ = nullptr;
    capacity_ = 0;
  }
  count_ = reached;
  return count_;
}

void PtrArray::DestroyPersistent() {
  SetSize(0, false, nullptr, DeletePersistent);
  // SetSize returns early when the count is already 0, yet RemoveAt may have emptied the array and
  // left its storage, so it is freed here as well.
  delete[] data_;
  data_ = nullptr;
  capacity_ = 0;
}
