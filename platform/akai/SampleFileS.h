#pragma once
// The library's own sample file (extension "s"): a little-endian header of
// 80 bytes, 16 loop records of 16 bytes, then each channel's frames in turn.
//   0 "AKS2"  4 channels u16  6 bits u16  8 rate u32  12 frames u32
//   16 key i32  20 playback type i32  24 tune i32  28 hold-loop tune i8
//   29 reserved  30 loop count u16  32 start i32  36 end i32  40 name, 32 bytes
//   72 reserved
// Loop record: start i32, end i32, fine length u32, times i32. A file of the
// first layout ("AKS1", narrower fields) is refused rather than misread.
class genericSample;

genericSample* ReadSampleFileS(const char* path);
// channelMask as writeSample takes it.
bool WriteSampleFileS(const genericSample* sample, const char* path, int channelMask);
