#include "plugin/core/instrument/InstrumentList.h"

#include <cstring>
#include <new>

#include "platform/base/objects/ROCAtom.h"
#include "plugin/core/instrument/Instrument.h"

namespace {
constexpr uint32_t kEntryBytes = 64;
constexpr uint32_t kTypeOffset = 60;
// The type word of entry 31 is the buffer's last word.
constexpr uint32_t kMaxEntries = (CInstrumentList::kHardwareInfoBytes - kTypeOffset) / kEntryBytes + 1;

uint32_t WordAt(const unsigned char* buffer, uint32_t offset) {
  uint32_t word;
  std::memcpy(&word, buffer + offset, sizeof word);
  return word;
}
}  // namespace

CInstrument* CInstrumentList::NewInstrument() {
  try {
    return new CInstrument();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CInstrumentList::CInstrumentList(InstrumentMaker maker) : m_maker(maker ? maker : &NewInstrument) {
  unsigned char table[kHardwareInfoBytes] = {};
  if (ROCAtom::HardwareInfo(table, sizeof table) == 0) return;
  uint32_t count = WordAt(table, 0);
  for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
    if (WordAt(table, kTypeOffset + kEntryBytes * i) == kInstrumentType) Append();
  }
}

CInstrumentList::~CInstrumentList() {
  while (m_instruments.Count() > 0) RemoveLast();
}

CInstrument* CInstrumentList::At(int32_t index) const {
  if (index < 0) return nullptr;
  return static_cast<CInstrument*>(m_instruments.At(static_cast<uint32_t>(index)));
}

void CInstrumentList::Resize(int32_t count) {
  if (count < 0) count = 0;
  while (Count() > count) RemoveLast();
  while (Count() < count) {
    uint32_t before = m_instruments.Count();
    Append();
    if (m_instruments.Count() == before) break;  // the block could not grow
  }
}

void CInstrumentList::Append() {
  CInstrument* instrument = m_maker();
  // A failed allocation stays as a null element; a block that cannot grow
  // keeps nothing, so the new instrument goes again.
  if (!m_instruments.Append(instrument)) delete instrument;
}

void CInstrumentList::RemoveLast() {
  delete static_cast<CInstrument*>(m_instruments.Last());
  m_instruments.DropLast();
}
