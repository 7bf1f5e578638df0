/*
 * Names keys and places the marks of a key range on a keyboard graphic. DrawKeyRange turns both
 * ends into white-key numbers through Up and Down and multiplies them by 5, the width of one white
 * key; a child that is missing is skipped.
 */
#include "sampler/views/KeyboardView.h"

#include <cstdio>

#include "platform/base/services/ListViews.h"

namespace {

// The first white key at or above k, and the last at or below it.
int32_t Up(int32_t k) {
    // a makes up for the missing black key before F. Key 61 gives 36 here and 35 in Down.
    const int32_t o = k / 12, n = k % 12, a = n >= 5 ? 1 : 0;
    return 7 * o + (n + a + 1) / 2;
}
int32_t Down(int32_t k) {
    const int32_t o = k / 12, n = k % 12, a = n >= 5 ? 1 : 0;
    return 7 * o + (n + a) / 2;
}

}  // namespace

std::string NoteName(int32_t key) {
    static const char letters[] = "C#D#EF#G#A#B";
    const int32_t n = ((key % 12) + 12) % 12;
    // Subtracting n first makes the division exact below 0 too: -1 gives octave -3.
    const int32_t octave = (key - n) / 12 - 2;
    char text[16];
    if (letters[n] == '#')
        std::snprintf(text, sizeof text, "%c#%d", letters[n - 1], octave);
    else
        std::snprintf(text, sizeof text, "%c%d", letters[n], octave);
    return text;
}

void DrawKeyRange(GOContainer& keyboard, int32_t low, int32_t high) {
    GOContainer* selector = keyboard.GetChild("KBSelector");
    GOContainer* back = keyboard.GetChild("KBBKSel");
    GOContainer* clip = keyboard.GetChild("KBBKSelClip");
    const GORect r = keyboard.AbsoluteRect();
    if (back) {
        back->SetPosition(r.left, r.top);
        back->SetSize(r.width, r.height - 2);
    }
    if (selector) {
        selector->SetPosition(r.left + 5 * Up(low) - 1, r.top);
        selector->SetSize(5 * (Down(high) - Up(low) + 1), r.height);
    }
    if (clip) {
        clip->SetPosition(r.left + 2 + 5 * Down(low), r.top);
        clip->SetSize(5 * (Up(high) - Down(low)), r.height);
    }
    keyboard.Redraw();
}
