#pragma once
// The two text lines of the display, shared by every display: each 40
// characters and a terminator. A redraw fills them and hands them out; they
// hold until the next redraw.
namespace DisplayLines {
constexpr int kWidth = 40;
char* Line1();
char* Line2();
// Both lines become 40 blanks.
void Clear();
}  // namespace DisplayLines
