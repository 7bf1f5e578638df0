/*
 * Both alignments compute a shift and share one helper, which moves the text and blanks the gap.
 */
#include "plugin/core/values/TextAlign.h"

#include <cstring>

namespace {
int ShiftRight(char* buffer, int length, int shift) {
  if (shift < 1 || !buffer) return shift;
  // The ranges may overlap, hence memmove, and the move must come before the blanks overwrite the
  // text's start.
  if (length > 0) std::memmove(buffer + shift, buffer, static_cast<size_t>(length));
  std::memset(buffer, ' ', static_cast<size_t>(shift));
  return shift;
}
}  // namespace

int AlignTextRight(char* buffer, int length, int width) {
  return ShiftRight(buffer, length, width - length);
}

int AlignTextCenter(char* buffer, int length, int width) {
  return ShiftRight(buffer, length, (width - length) / 2);
}
