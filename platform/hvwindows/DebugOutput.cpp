/*
 * Sends debug texts to one process-wide sink, which a capture object replaces for its lifetime.
 * Writers and sink changes take the same lock, so a sink is never swapped in the middle of a call.
 * Captures nest if they end in reverse order, as each puts back the sink it found.
 */
#include "platform/hvwindows/DebugOutput.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

DebugOutputSink& CurrentSink() {
  static DebugOutputSink sink;
  return sink;
}

}  // namespace

void OutputDebugStringA(const char* text) {
  if (!text) return;
  std::lock_guard<std::mutex> guard(SinkLock());
  // The sink runs with the lock held, so it must not itself write debug output or replace the
  // sink.
  if (CurrentSink())
    CurrentSink()(text);
  else
    std::fputs(text, stderr);
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
  std::lock_guard<std::mutex> guard(SinkLock());
  DebugOutputSink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

struct DebugOutputCapture::Buffer {
  mutable std::mutex lock;
  std::string text;
};

DebugOutputCapture::DebugOutputCapture() : buffer_(std::make_shared<Buffer>()) {
  // The sink captures this shared pointer rather than the capture object, so the buffer lives as
  // long as either holds it.
  std::shared_ptr<Buffer> buffer = buffer_;
  // The sink runs under the sink lock; the buffer's own lock guards readers.
  previous_ = SetDebugOutputSink([buffer](const char* text) {
    std::lock_guard<std::mutex> guard(buffer->lock);
    buffer->text += text;
  });
}

DebugOutputCapture::~DebugOutputCapture() { SetDebugOutputSink(std::move(previous_)); }

std::string DebugOutputCapture::Text() const {
  std::lock_guard<std::mutex> guard(buffer_->lock);
  return buffer_->text;
}

void DebugOutputCapture::Clear() {
  std::lock_guard<std::mutex> guard(buffer_->lock);
  buffer_->text.clear();
}
