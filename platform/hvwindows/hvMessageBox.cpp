/*
 * Passes each message box to one process-wide sink, or to stderr when none is set, and returns at
 * once. Null texts become empty strings first, so a sink always gets valid pointers.
 */
#include "platform/hvwindows/hvMessageBox.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

MessageBoxSink& Sink() {
  static MessageBoxSink sink;
  return sink;
}

}  // namespace

int hvMessageBox(const char* text, const char* title, unsigned) {
  const char* shownText = text ? text : "";
  const char* shownTitle = title ? title : "";
  std::lock_guard<std::mutex> guard(Lock());
  // Runs under the lock, so a sink must not open another box or replace the sink.
  if (Sink())
    Sink()(shownTitle, shownText);
  else
    std::fprintf(stderr, "[%s] %s\n", shownTitle, shownText);
  return 1;
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard<std::mutex> guard(Lock());
  MessageBoxSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}
