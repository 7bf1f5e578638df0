#include "plugin/core/values/VariantArray.h"

#include <algorithm>
#include <new>

#include "plugin/core/values/WordMemory.h"
#include "plugin/core/streams/WordStream.h"

bool VariantArray::Add(const Variant& value) {
  Variant* grown = new (std::nothrow) Variant[static_cast<size_t>(count_) + 1];
  if (!grown) {
    ReportOutOfMemory();
    return false;
  }
  // The copy comes first: value may be one of the elements.
  grown[count_].Assign(value);
  if (value.GetHeader() && !grown[count_].GetHeader()) {
    delete[] grown;
    return false;
  }
  for (int32_t i = 0; i < count_; ++i) grown[i].TakeFrom(elements_[i]);
  delete[] elements_;
  elements_ = grown;
  ++count_;
  return true;
}

int32_t VariantArray::SetSize(int32_t n) {
  if (n == count_) return count_;
  if (n <= 0) {
    delete[] elements_;
    elements_ = nullptr;
    count_ = 0;
    return 0;
  }
  Variant* resized = new (std::nothrow) Variant[static_cast<size_t>(n)];
  if (!resized) {
    ReportOutOfMemory();
    return count_;
  }
  const int32_t kept = std::min(count_, n);
  for (int32_t i = 0; i < kept; ++i) resized[i].TakeFrom(elements_[i]);
  delete[] elements_;
  elements_ = resized;
  count_ = n;
  return count_;
}

void VariantArray::Write(WordStream& stream) const {
  const uint32_t count = static_cast<uint32_t>(count_);
  stream.WriteWord(&count);
  for (int32_t i = 0; i < count_; ++i) elements_[i].Write(stream);
}

int VariantArray::ReadAtDepth(WordStream& stream, int depth, uint32_t reserve) {
  uint32_t word = 0;
  stream.ReadWord(&word);
  const int32_t count = static_cast<int32_t>(word);
  // Every element takes at least one word of its own: a count larger than the
  // words not promised to later elements cannot be right. So all the arrays
  // of one stream together hold no more elements than it has words.
  const int64_t free = static_cast<int64_t>(stream.GetWordsLeft()) - reserve;
  if (count < 0 || count > free) return 0;
  if (SetSize(count) != count) return 0;
  for (int32_t i = 0; i < count_; ++i)
    if (!elements_[i].ReadAtDepth(stream, depth, reserve + static_cast<uint32_t>(count_ - i - 1)))
      return 0;
  return 1;
}

int32_t VariantArray::GetStreamSize() const {
  int32_t words = 1;
  for (int32_t i = 0; i < count_; ++i) words += elements_[i].GetStreamSize();
  return words;
}
