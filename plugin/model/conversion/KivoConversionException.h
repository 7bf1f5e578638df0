#pragma once
// The one failure of converting host modules and parameters: a code and the
// names that its message shows, and the box that reports it.
#include <cstdint>
#include <string>

#include "platform/hvwindows/hvStringArray.h"

struct KivoConversionException {
  int32_t code = 0;
  hvStringArray strings;
};

// The message of a code (0 to 2), its "%s" places still open; "" for others.
const char* ConversionMessage(int32_t code);

// The message with the exception's strings in its "%s" places, in order. The
// strings go in as text: a "%" inside a host name is shown as it is.
std::string ConversionText(const KivoConversionException& failure);

// Shows the message in a box titled "Conversion Error".
void ShowConversionError(const KivoConversionException& failure);
