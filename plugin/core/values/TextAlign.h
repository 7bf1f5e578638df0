#pragma once
// Placing a byte text in a fixed-width display field. Both move the text right
// by the shift they answer and fill the freed left part with blanks; a shift
// below 1 changes nothing. The buffer holds at least width bytes.

int AlignTextRight(char* buffer, int length, int width);   // shift = width - length
int AlignTextCenter(char* buffer, int length, int width);  // shift = (width - length) / 2
