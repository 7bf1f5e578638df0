// The instruments a PepKivoInterface finds: one for every entry of the host's
// hardware table that is an instrument of this kind, in table order.
#pragma once

#include <cstdint>

#include "platform/base/objects/RIOObject.h"
#include "plugin/core/values/PtrBlock.h"

class CInstrument;

class CInstrumentList : public RIOObject {
 public:
  // Makes a new instrument; null when no memory is left.
  using InstrumentMaker = CInstrument* (*)();
  static CInstrument* NewInstrument();

  static constexpr uint32_t kHardwareInfoBytes = 2048;
  static constexpr uint32_t kInstrumentType = 251;

  // Builds the list from the host's hardware table; a table the host cannot
  // give leaves it empty.
  explicit CInstrumentList(InstrumentMaker maker = &NewInstrument);
  CInstrumentList(const CInstrumentList&) = delete;
  CInstrumentList& operator=(const CInstrumentList&) = delete;
  ~CInstrumentList() override;  // deletes every instrument

  const char* GetTypeName() const override { return "CInstrumentList"; }

  int32_t Count() const { return static_cast<int32_t>(m_instruments.Count()); }
  // The instrument at 0 to Count() - 1 (null elsewhere, or where its
  // allocation failed).
  CInstrument* At(int32_t index) const;
  // Holds exactly count instruments afterwards (a negative count counts as 0):
  // removes from the end, deleting, or appends new ones.
  void Resize(int32_t count);
  uint32_t SlotCapacity() const { return m_instruments.SlotCapacity(); }

 private:
  void Append();
  void RemoveLast();

  InstrumentMaker m_maker;
  PtrBlock m_instruments;
};
