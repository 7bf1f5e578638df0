#pragma once
// A small writer of configuration descriptor sets, byte by byte, for the
// simulated instrument and for tests: standard interface and endpoint
// descriptors and the USB audio 1.0 class descriptors the streaming formats
// are found by. Bytes() fills in wTotalLength and bNumInterfaces.
#include <vector>

#include "platform/wdm/usb/Usb.h"

namespace wdm {

class ConfigurationBuilder {
 public:
  ConfigurationBuilder& Interface(UCHAR number, UCHAR alternate, UCHAR endpoints, UCHAR interfaceClass,
                                  UCHAR subClass, UCHAR protocol = 0);
  ConfigurationBuilder& Endpoint(UCHAR address, UCHAR attributes, USHORT maxPacket, UCHAR interval = 0);
  // The 9-byte audio endpoint form with refresh and sync address.
  ConfigurationBuilder& AudioEndpoint(UCHAR address, UCHAR attributes, USHORT maxPacket, UCHAR refresh = 0,
                                      UCHAR syncAddress = 0);
  // Class-specific audio control header listing the streaming interfaces.
  ConfigurationBuilder& AudioControlHeader(const std::vector<UCHAR>& streamingInterfaces, USHORT bcdADC = 0x0100);
  // Class-specific general streaming descriptor.
  ConfigurationBuilder& StreamingGeneral(UCHAR delay = 1, USHORT formatTag = 1);
  // Format type descriptor with its discrete sampling frequencies (3 bytes each).
  ConfigurationBuilder& FormatType(UCHAR channels, UCHAR subframeSize, UCHAR bitResolution,
                                   const std::vector<ULONG>& frequencies, UCHAR formatType = 1);
  ConfigurationBuilder& Raw(const std::vector<UCHAR>& bytes);
  std::vector<UCHAR> Bytes() const;

 private:
  std::vector<UCHAR> bytes_;
  std::vector<UCHAR> interfaces_;
};

}  // namespace wdm
