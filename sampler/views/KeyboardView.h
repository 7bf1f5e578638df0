#pragma once
#include <cstdint>
#include <string>

class GOContainer;

// "C3" for key 60, "C#3" for 61, "C-2" for 0.
std::string NoteName(int32_t key);
// Marks keys low to high on a keyboard graphic with the children "KBSelector",
// "KBBKSel" and "KBBKSelClip", then redraws it.
void DrawKeyRange(GOContainer& keyboard, int32_t low, int32_t high);
