#pragma once
// The driver's two settings under "SOFTWARE\ASIO\ASIO Kivo" of the local
// machine. The key is opened (created when absent) for each access and closed
// after it; nested accesses share one handle through an open count.
#include "platform/win32/Win32Types.h"

constexpr DWORD kDefaultBufferSize = 3;  // 64 << 3 = 512 frames per half
constexpr DWORD kDefaultChannels = 0;    // 2 inputs

constexpr int kRegistryValueFound = 1;
constexpr int kRegistryDefaultUsed = 2;
constexpr int kRegistryWritten = 1;
constexpr int kRegistryNotWritten = 2;

// Reads a value of at most 4 bytes into `destination` (size bytes). A stored
// value shorter than `size` is zero-extended; an absent value, one of another
// type than binary or double word, or a key that cannot be opened gives the
// default. Answers kRegistryValueFound or kRegistryDefaultUsed.
int ReadRegistryValue(const char* name, DWORD defaultValue, void* destination, DWORD size, DWORD type);
// Writes the value; binary values of 1 or 2 bytes are widened to 4.
// Answers kRegistryWritten or kRegistryNotWritten.
int WriteRegistryValue(const char* name, const void* data, DWORD size, DWORD type);
