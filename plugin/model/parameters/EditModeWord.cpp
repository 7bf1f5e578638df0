/*
 * Keeps one process-wide word behind a getter and a setter.
 */
#include "plugin/model/parameters/EditModeWord.h"

namespace {
uint32_t g_word = 0;
}  // namespace

namespace EditModeWord {
uint32_t Get() { return g_word; }
void Set(uint32_t word) { g_word = word; }
}  // namespace EditModeWord
