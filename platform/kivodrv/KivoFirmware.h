#pragma once
#include <cstdint>

// What the instrument's firmware expects on the file-and-flash pipe and how its
// memory is laid out. The PC side and the simulated instrument both take these
// values from here, so that they cannot drift apart.
namespace KivoFirmware {

// Checked by the firmware before it erases a sector or programs flash; a
// request carrying another word is refused.
constexpr uint32_t kFlashGuardWord = 0x5AF1C0DEu;
// The argument of the reboot request; any other word leaves the instrument running.
constexpr uint32_t kRebootWord = 0xB007B007u;

// Flash layout, in 32-bit words.
constexpr uint32_t kSectorWords = 32768;
constexpr uint32_t kSectorCount = 64;
constexpr uint32_t kOsFirstSector = 1;  // sector 0 holds the boot loader
constexpr uint32_t kOsFlashOffset = kOsFirstSector * kSectorWords;

// Memory addresses (word addresses of the instrument).
constexpr uint32_t kProgramBufferAddress = 0x840000;  // receives each chunk before programming
constexpr uint32_t kFlashReadBase = 0x1000000;         // flash word offset 0 as seen in memory

}  // namespace KivoFirmware
