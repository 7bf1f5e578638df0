#pragma once
// A parameter's list of DSP links: the DSP addresses that its value is
// written to. Stored as the link count followed by two words per link,
// without a chunk list.

#include "plugin/core/objects/CPersistent.h"

#include <cstdint>

class Variant;

// One link, in the layout of the host's DSP address record: two words.
struct DspLink {
  uint32_t dsp;      // the DSP the address belongs to
  uint32_t address;  // the address within that DSP
};
static_assert(sizeof(DspLink) == 8, "a DSP link is two words");

class CDspLinkList : public CPersistent {
 public:
  CDspLinkList();
  ~CDspLinkList() override;
  CDspLinkList(const CDspLinkList&) = delete;
  CDspLinkList& operator=(const CDspLinkList&) = delete;

  uint32_t GetObjectType() const override;
  // Clears, reads the count and the links. A count that would pass the end
  // of the stream, or that memory cannot hold, leaves the list empty and
  // answers 0 (error 2 for memory); else 1.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  // Count 0, no links (without freeing: for a list never filled).
  void Init();
  // Frees the links; count 0.
  void Clear();
  // Clears, then copies n links. Out of memory: error 2, empty list, 0.
  int SetLinks(uint32_t n, const DspLink* links);
  // Writes the value to each link's DSP address; the PC has no DSP, so this
  // does nothing and answers 1.
  int SendValue(const Variant& value);

  uint32_t GetCount() const { return count_; }
  const DspLink* GetLinks() const { return links_; }

  static CPersistent* Create();

 private:
  uint32_t count_;
  DspLink* links_;
};
