/*
 * Keeps one static pair of 41-byte buffers, so pointers handed out earlier see each later change.
 */
#include "plugin/menu/display/DisplayLines.h"

#include <cstring>

namespace {
char g_lines[2][DisplayLines::kWidth + 1];
}  // namespace

char* DisplayLines::Line1() { return g_lines[0]; }
char* DisplayLines::Line2() { return g_lines[1]; }

void DisplayLines::Clear() {
  for (auto& line : g_lines) {
    std::memset(line, ' ', kWidth);
    line[kWidth] = '\0';
  }
}
