#pragma once
// A growable array of pointers with a grow step: every list of child objects
// in the model. The array does not own its elements, except where an operation
// is handed a callback that destroys them. Slots from the count to the end of
// the storage hold null. Count and capacity are full-width, so an array may
// grow past 65535 elements.

#include <cstdint>

class PtrArray {
 public:
  using CreateFn = void* (*)();
  using DestroyFn = void (*)(void*);

  explicit PtrArray(int32_t growStep = 1);
  ~PtrArray();
  PtrArray(const PtrArray&) = delete;
  PtrArray& operator=(const PtrArray&) = delete;

  // Empties the array (freeing the storage, not the elements) and sets the
  // grow step (1 when the step is below 1).
  void Init(int32_t growStep);

  int32_t GetCount() const { return count_; }
  uint32_t GetCapacity() const { return capacity_; }
  int32_t GetGrowStep() const { return growStep_; }
  void* GetAt(int32_t index) const {
    return index >= 0 && index < count_ ? data_[index] : nullptr;
  }
  void** GetData() const { return data_; }

  // Appends; the new element's index, or -1 when memory ran out.
  int32_t Add(void* element);
  // Inserts at index (clamped to 0..count); the index used, or -1.
  int32_t InsertAt(int32_t index, void* element);
  bool SetAt(int32_t index, void* element);
  // The removed element, or null for an index outside 0..count - 1.
  void* RemoveAt(int32_t index);
  // Removes the first occurrence; null when absent.
  void* Remove(void* element);
  int32_t Find(const void* element) const;
  // Frees the storage without touching the elements.
  void RemoveAll();
  // Sets the count to n (0 to 0x1FFFFFFF; other values change nothing).
  // Shrinking hands the dropped non-null elements to destroy; growing beyond
  // the capacity reallocates to n rounded up to the grow step, and with
  // create fills each new slot from it (a null from it ends the growth there).
  // Answers the resulting count.
  int32_t SetSize(int32_t n, bool createElements = false, CreateFn create = nullptr,
                  DestroyFn destroy = nullptr);
  // Deletes every element as a persistent object and frees the storage.
  void DestroyPersistent();

 private:
  void** data_ = nullptr;
  int32_t count_ = 0;
  int32_t growStep_ = 1;
  uint32_t capacity_ = 0;
};
