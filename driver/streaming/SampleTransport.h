#pragma once
// The copies of the sample transport, on their own so that they can be
// measured and tested apart from the transfers. None reads or writes outside
// the areas and rings it is given.
#include "driver/streaming/WaveRecords.h"

// Interleaves the output frames from the ASIO output areas at the byte
// position of channel 0: channel 0 in the low 16 bits, channel 1 (or channel
// 0 again) in the high 16 bits. Answers the new position.
ULONG InterleaveAsioOutput(const ChannelSlot* left, const ChannelSlot* right, ULONG position, ULONG* frames32,
                           ULONG frames);
// De-interleaves a packet of frames of channels x 2 bytes into the input areas
// at the position; answers the new position.
ULONG DeinterleaveAsioInput(ChannelSlot* channels, ULONG channelCount, ULONG position, const UCHAR* packet,
                            ULONG length);
// Copies up to the bytes from an output ring, zeroing what it lacks.
void CopyFromRing(RingBufferRecord* ring, UCHAR* target, ULONG bytes);
// Appends the bytes to an input ring, at most the ring's size.
void AppendToRing(RingBufferRecord* ring, const UCHAR* source, ULONG bytes);
