#pragma once
// The word that mirrors the value of the edit-mode parameter, read by the
// menu parameter items. 0 at load.

#include <cstdint>

namespace EditModeWord {
uint32_t Get();
void Set(uint32_t word);
}  // namespace EditModeWord
