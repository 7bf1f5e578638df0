#pragma once
// Records the master device and the settings controls exchange with
// clients: little-endian 32-bit words, pinned in size and layout.
#include <cstddef>

#include "platform/wdm/kernel/Types.h"

constexpr ULONG kInstanceCount = 128;

// 128 entries of 3 bits: entry i lies in byte 4 x (i / 8) + (i mod 8) / 2,
// bits 0-2 for even i and 3-5 for odd i; bits 6 and 7 stay 0.
struct InstanceStateTable {
  UCHAR Bytes[64];

  UCHAR Entry(ULONG i) const { return static_cast<UCHAR>((Bytes[4 * (i / 8) + (i % 8) / 2] >> ((i % 2) * 3)) & 7); }
};
static_assert(sizeof(InstanceStateTable) == 64, "instance table is 64 bytes");

enum InstanceState : UCHAR {
  InstanceFree = 0,
  InstanceStarted = 1,
  InstanceOpened = 2,
  InstanceFailed = 3,
  InstanceAdded = 4,
  InstanceGone = 5,
};

// Bytes 8, 1, 2, 1 in acquire mode (1.2, build 1, revision 8); 0, 0, 1, 1 otherwise.
struct DriverVersion {
  UCHAR Revision;
  UCHAR Build;
  UCHAR Minor;
  UCHAR Major;
};
static_assert(sizeof(DriverVersion) == 4, "driver version is 4 bytes");
static_assert(offsetof(DriverVersion, Revision) == 0 && offsetof(DriverVersion, Build) == 1 &&
                  offsetof(DriverVersion, Minor) == 2 && offsetof(DriverVersion, Major) == 3,
              "revision, build, minor and major from the low byte up");
constexpr ULONG kVersionAcquireMode = 0x01020108;
constexpr ULONG kVersionCompatibilityMode = 0x01010000;

struct TransferConfig {
  ULONG NumIRPs;
  ULONG NumURBsPerIRP;
};
static_assert(sizeof(TransferConfig) == 8, "transfer configuration is 8 bytes");
static_assert(offsetof(TransferConfig, NumIRPs) == 0 && offsetof(TransferConfig, NumURBsPerIRP) == 4,
              "requests, then packets per request");
