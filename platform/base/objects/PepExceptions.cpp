/*
 * Turns failures into exception values in the caller's result slot. The public functions put their
 * arguments into a list of texts, numbers in decimal and null texts as empty ones, and pass it to
 * one helper. That helper replaces what the slot holds and answers the failure code, which it does
 * even without a slot.
 */
#include "platform/base/objects/PepExceptions.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Text(const char* s) { return s ? s : ""; }

int Raise(ROCParam** result, const char* kind, std::vector<std::string> args) {
  if (result) {
    // The slot owns its value, so the old one is let go before the pointer is overwritten. The
    // slot must hold null or a valid value on entry.
    deleteROCParam(*result);
    *result = newROCParam();
    (*result)->SetException(kind, std::move(args));
  }
  return kPepExceptionRaised;
}

}  // namespace

int PepArgTypeException(ROCParam** result, const char* label, const char* argName, int typeCode,
                        int position) {
  return Raise(result, "PepArgTypeException",
               {Text(label), Text(argName), std::to_string(typeCode), std::to_string(position)});
}

int PepArgPTypeException(ROCParam** result, const char* label, const char* typeName,
                         const char* expectedKind, int position) {
  return Raise(result, "PepArgPTypeException",
               {Text(label), Text(typeName), Text(expectedKind), std::to_string(position)});
}

int PepArgDispatchException(ROCParam** result, const char* label, const char* typeName,
                            const char* expectedClass, int position) {
  return Raise(result, "PepArgDispatchException",
               {Text(label), Text(typeName), Text(expectedClass), std::to_string(position)});
}

int PepArgValueException(ROCParam** result, const char* label, const char* argName, int position) {
  return Raise(result, "PepArgValueException", {Text(label), Text(argName), std::to_string(position)});
}

int PepArgUserException(ROCParam** result, const char* label, const char* message, int number) {
  return Raise(result, "PepArgUserException", {Text(label), Text(message), std::to_string(number)});
}

int PepException(ROCParam** result, const char* format, ...) {
  std::string text;
  if (format) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first pass uses up args, so the second needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
      // The extra character is room for the terminator that vsnprintf writes. A text of 5
      // characters gets 6 and is then cut back to 5.
      text.resize(static_cast<size_t>(length) + 1);
      std::vsnprintf(&text[0], text.size(), format, again);
      text.resize(static_cast<size_t>(length));
    }
    va_end(again);
  }
  return Raise(result, "PepException", {text});
}
