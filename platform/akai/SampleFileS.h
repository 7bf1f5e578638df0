#pragma once
// The library's own sample file (extension "s"): a little-endian header of
// 64 bytes, 16 loop records of 16 bytes, then each channel's frames in turn.
//   0 "AKS1"  4 channels u16  6 bits u16  8 rate u32  12 frames u32
//   16 key i8  17 playback type u8  18 tune i16  20 hold-loop tune i16
//   22 loop count u16  24 start i32  28 end i32  32 name, 32 bytes
// Loop record: start, end, fine length, times (i32 each).
class genericSample;

genericSample* ReadSampleFileS(const char* path);
// channelMask as writeSample takes it.
bool WriteSampleFileS(const genericSample* sample, const char* path, int channelMask);
