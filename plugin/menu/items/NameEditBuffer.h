#pragma once
// The one buffer in which an item edits a name, a character at a time: 40
// characters and a terminator, and the character typed last (0: none yet in
// this edit). Only one item edits at a time.
namespace NameEditBuffer {
constexpr int kLength = 40;
char* Text();
char& LastCharacter();
// All 40 characters and the terminator become 0.
void Clear();
}  // namespace NameEditBuffer
