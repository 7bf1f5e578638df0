#pragma once
// The debugger output of the host system: texts that a debugger attached to
// the process would show. Where the texts go is a replaceable sink, so that
// tests can read what the code reported.

#include <functional>
#include <memory>
#include <string>

// Hands the text to the current sink (by default the standard error stream).
// A null text writes nothing.
void OutputDebugStringA(const char* text);

// Replaces the sink; an empty sink restores the default. Returns the previous
// sink. The sink is called under one lock, so it may be swapped while other
// threads write.
using DebugOutputSink = std::function<void(const char* text)>;
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

// While alive, collects every text written to the debugger output in place
// of the sink that was set before.
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  // Everything written so far, in order.
  std::string Text() const;
  void Clear();

 private:
  struct Buffer;
  std::shared_ptr<Buffer> buffer_;
  DebugOutputSink previous_;
};
