#pragma once
#include <cstdint>

// Where a part's words go that are played at once rather than queued (the
// controller output). Nothing in the plug-in consumes them: the sink is idle
// until a host that shows them puts its own in place.
namespace MidiDirectSink {

// part is the part index 0 to 3.
using Sink = void (*)(void* context, int32_t part, uint32_t word);

// Null makes the sink idle again.
void Set(Sink sink, void* context);
void Send(int32_t part, uint32_t word);

}  // namespace MidiDirectSink
