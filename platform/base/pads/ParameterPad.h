// The pad of a host parameter: it holds the parameter's current host value
// and knows the DSP addresses the value is written to.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"

class ParameterPad : public ROCPad {
 public:
  ParameterPad() = default;
  explicit ParameterPad(const ROCParam& value) : m_value(value) {}

  void SetValue(const ROCParam* value) override {
    if (value) m_value = *value;
  }
  const ROCParam* HeldValue() const override { return &m_value; }
  const std::vector<RIOObject*>* LinkHolder() const override { return m_hasLinks ? &m_links : nullptr; }
  int GetDSPAdresses(uint32_t* records, int max) const override;

  // Address records as words, two to a record (an odd last word is dropped).
  void SetDSPWords(std::vector<uint32_t> words) { m_dspWords = std::move(words); }
  // Gives the pad a link holder and links an object (not owned) to it.
  void Link(RIOObject* object) {
    m_hasLinks = true;
    m_links.push_back(object);
  }

 private:
  ROCParam m_value;
  std::vector<uint32_t> m_dspWords;
  std::vector<RIOObject*> m_links;
  bool m_hasLinks = false;
};
