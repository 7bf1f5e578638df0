#pragma once
// Records of the ASIO controls, exchanged with the ASIO driver through
// buffered I/O: little-endian 32-bit words, client addresses as 32-bit words.
#include <cstddef>

#include "platform/wdm/kernel/Types.h"

// The first word of every ASIO request after the acquire: the identity of
// the handle that acquired.
struct AsioTokenRequest {
  ULONG Token;
};
static_assert(sizeof(AsioTokenRequest) == 4, "token request is 4 bytes");

// Registers the calling thread and its buffer-switch routine, called as
// void routine(ULONG_PTR parameter) with the stdcall convention.
struct AsioCallbackRequest {
  ULONG Token;
  ULONG Routine;  // client address of the routine
};
static_assert(sizeof(AsioCallbackRequest) == 8, "callback request is 8 bytes");
static_assert(offsetof(AsioCallbackRequest, Token) == 0 && offsetof(AsioCallbackRequest, Routine) == 4,
              "token, then routine");

struct AsioBufferRequest {
  ULONG Token;
  ULONG Outputs;   // 0 to 2
  ULONG Inputs;    // 0 to 6
  ULONG Reserved;  // must be 0
  ULONG Frames;    // a power of two from 64 to 8192
};
static_assert(sizeof(AsioBufferRequest) == 20, "buffer request is 20 bytes");
static_assert(offsetof(AsioBufferRequest, Outputs) == 4 && offsetof(AsioBufferRequest, Inputs) == 8 &&
                  offsetof(AsioBufferRequest, Reserved) == 12 && offsetof(AsioBufferRequest, Frames) == 16,
              "token, outputs, inputs, reserved, frames");

// The client address of each channel area; 0 for a channel that does not exist.
struct AsioBufferTable {
  ULONG Inputs[8];
  ULONG Outputs[8];
};
static_assert(sizeof(AsioBufferTable) == 64, "buffer table is 64 bytes");
static_assert(offsetof(AsioBufferTable, Inputs) == 0 && offsetof(AsioBufferTable, Outputs) == 32,
              "input channels in words 0 to 7, output channels in words 8 to 15");

// Bits of the buffer-switch parameter the client routine receives.
constexpr ULONG kSwitchHalfMask = 0xFF;            // the half now free, 0 or 1
constexpr ULONG kSwitchOutOfStep = 0x40000000;     // the directions were in different halves
constexpr ULONG kSwitchFrameUnreadable = 0x80000000;  // the device stopped answering
