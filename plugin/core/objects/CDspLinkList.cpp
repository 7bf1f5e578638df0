/*
 * Holds a heap array of DSP links and moves it to and from a word stream. SetLinks and Read both
 * clear first and set count_ only once the array is filled, so a failure on the way leaves a valid
 * empty list.
 */
#include "plugin/core/objects/CDspLinkList.h"

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/objects/ObjectTypeIds.h"
#include "plugin/core/streams/WordStream.h"

#include <new>

CDspLinkList::CDspLinkList() { Init(); }

CDspLinkList::~CDspLinkList() { Clear(); }

uint32_t CDspLinkList::GetObjectType() const { return kObjectTypeDspLinkList; }

void CDspLinkList::Init() {
  count_ = 0;
  links_ = nullptr;
}

void CDspLinkList::Clear() {
  delete[] links_;
  Init();
}

// The old array is freed before the copy, so links must not point into this list's own array.
int CDspLinkList::SetLinks(uint32_t n, const DspLink* links) {
  Clear();
  if (n == 0) return 1;
  links_ = new (std::nothrow) DspLink[n];
  if (!links_) {
    ReportCoreError(kErrorOutOfMemory);
    return 0;
  }
  for (uint32_t i = 0; i < n; ++i) links_[i] = links[i];
  count_ = n;
  return 1;
}

int CDspLinkList::SendValue(const Variant&) { return 1; }

void CDspLinkList::Write(WordStream& stream) {
  stream.WriteWord(&count_);
  for (uint32_t i = 0; i < count_; ++i) {
    stream.WriteWord(&links_[i].dsp);
    stream.WriteWord(&links_[i].address);
  }
}

int CDspLinkList::Read(WordStream& stream) {
  Clear();
  uint32_t count = 0;
  if (stream.ReadWord(&count) != 1) return 0;
  // Halving the words left avoids doubling the count, which would wrap: 0x80000000 * 2 is 0 in 32
  // bits. With 3 words left the limit is 1, so a count of 2 is refused.
  if (count > uint32_t(stream.GetWordsLeft()) / 2) {
    stream.Seek(0, 2);  // a count beyond the data: the stream is done
    return 0;
  }
  if (count == 0) return 1;
  links_ = new (std::nothrow) DspLink[count];
  if (!links_) {
    ReportCoreError(kErrorOutOfMemory);
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    stream.ReadWord(&links_[i].dsp);
    stream.ReadWord(&links_[i].address);
  }
  count_ = count;
  return 1;
}

CPersistent* CDspLinkList::Create() { return new (std::nothrow) CDspLinkList; }
