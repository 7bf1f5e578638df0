/*
 * Builds the text of a conversion failure from its code and strings and shows it in a message box.
 */
#include "plugin/model/conversion/KivoConversionException.h"

#include <cstring>

#include "platform/hvwindows/hvMessageBox.h"

const char* ConversionMessage(int32_t code) {
  switch (code) {
    case 0: return "Creation of class %s for module %s failed";
    case 1: return "Unresolved parameter %s";
    case 2: return "Missing DSP association of parameter %s, pad %s";
    default: return "";
  }
}

std::string ConversionText(const KivoConversionException& failure) {
  const char* message = ConversionMessage(failure.code);
  std::string text;
  size_t next = 0;
  for (const char* p = message; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next < failure.strings.size()) text += failure.strings[next];
      // Counts the place even when no string is left, so it shows as nothing: code 2 with the one
      // string "Cut" gives "Missing DSP association of parameter Cut, pad ".
      ++next;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

void ShowConversionError(const KivoConversionException& failure) {
  hvMessageBox(ConversionText(failure).c_str(), "Conversion Error", 0);
}
