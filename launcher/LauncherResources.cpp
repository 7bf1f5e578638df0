// The program's only resource: icon group 101, one 16 x 16 two-colour image
// (a box standing for the distribution medium with an arrow out of it).
#include <array>

#include "platform/win32/Resources.h"

namespace {

constexpr int kSide = 16;
constexpr int kRowBytes = 4;  // 16 bits padded to 32
constexpr DWORD kBitmapSize = 40 + 8 + 2 * kSide * kRowBytes;

// Top row first; a set bit is drawn in the second palette colour (black).
constexpr WORD kPicture[kSide] = {0x0180, 0x03C0, 0x07E0, 0x0180, 0x0180, 0x0180, 0x7FFE, 0x4182,
                                  0x4002, 0x4002, 0x4002, 0x4002, 0x4002, 0x4002, 0x7FFE, 0x0000};

constexpr void PutWord(std::array<BYTE, kBitmapSize>& bytes, int at, DWORD value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
}

constexpr std::array<BYTE, kBitmapSize> MakeBitmap() {
  std::array<BYTE, kBitmapSize> bytes{};
  PutWord(bytes, 0, 40, 4);          // header size
  PutWord(bytes, 4, kSide, 4);       // width
  PutWord(bytes, 8, 2 * kSide, 4);   // height: colour rows and mask rows
  PutWord(bytes, 12, 1, 2);          // planes
  PutWord(bytes, 14, 1, 2);          // bits per pixel
  PutWord(bytes, 20, 2 * kSide * kRowBytes, 4);  // image size
  PutWord(bytes, 40, 0x00FFFFFF, 4);  // white
  PutWord(bytes, 44, 0x00000000, 4);  // black
  // Colour rows bottom-up; the mask (all 0: every pixel drawn) follows them.
  for (int row = 0; row < kSide; ++row) {
    WORD bits = kPicture[kSide - 1 - row];
    bytes[48 + row * kRowBytes] = static_cast<BYTE>(bits >> 8);
    bytes[48 + row * kRowBytes + 1] = static_cast<BYTE>(bits);
  }
  return bytes;
}

constexpr std::array<BYTE, kBitmapSize> kBitmap = MakeBitmap();
const win32::IconImage kImages[] = {{kSide, kSide, 2, 1, 1, kBitmap.data(), kBitmapSize}};
const win32::IconGroup kIconGroup = {kImages, 1};

}  // namespace

extern "C" __attribute__((visibility("default"))) const win32::ResourceEntry Win32ResourceTable[] = {
    {101, nullptr, &kIconGroup}, {0, nullptr}};
