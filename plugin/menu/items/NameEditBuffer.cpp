/*
 * Holds the shared edit state in static storage; Clear zeroes the text but leaves LastCharacter as
 * it was.
 */
#include "plugin/menu/items/NameEditBuffer.h"

#include <cstring>

namespace {
char g_text[NameEditBuffer::kLength + 1];
char g_last = 0;
}  // namespace

char* NameEditBuffer::Text() { return g_text; }
char& NameEditBuffer::LastCharacter() { return g_last; }
void NameEditBuffer::Clear() { std::memset(g_text, 0, sizeof g_text); }
