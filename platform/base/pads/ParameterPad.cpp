/*
 * Copies out at most max address records but answers how many exist, so null records just asks the
 * count.
 */
#include "platform/base/pads/ParameterPad.h"

int ParameterPad::GetDSPAdresses(uint32_t* records, int max) const {
  const int count = static_cast<int>(m_dspWords.size() / 2);
  for (int i = 0; i < count && i < max && records; ++i) {
    records[2 * i] = m_dspWords[2 * i];
    records[2 * i + 1] = m_dspWords[2 * i + 1];
  }
  return count;
}
