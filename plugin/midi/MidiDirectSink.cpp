/*
 * Hands a part's word straight to one global sink; while none is set, the word is dropped.
 */
#include "plugin/midi/MidiDirectSink.h"

namespace MidiDirectSink {
namespace {
Sink g_sink = nullptr;
void* g_context = nullptr;
}  // namespace

void Set(Sink sink, void* context) {
  g_sink = sink;
  g_context = sink != nullptr ? context : nullptr;
}

void Send(int32_t part, uint32_t word) {
  if (g_sink != nullptr) g_sink(g_context, part, word);
}

}  // namespace MidiDirectSink
