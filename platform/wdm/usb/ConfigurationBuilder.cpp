/*
 * Encodes USB descriptors one after another into a growing byte buffer and wraps them as a
 * complete configuration set. The typed methods each build one descriptor and pass it to Raw,
 * which appends it and returns the builder so calls can be chained. Call order is the order in the
 * set, so an endpoint must be added after the interface setting it belongs to. Bytes() works on a
 * copy and leaves the builder ready for more.
 */
#include "platform/wdm/usb/ConfigurationBuilder.h"

#include <algorithm>

namespace wdm {

ConfigurationBuilder& ConfigurationBuilder::Interface(UCHAR number, UCHAR alternate, UCHAR endpoints,
                                                      UCHAR interfaceClass, UCHAR subClass, UCHAR protocol) {
  // Alternate settings repeat their interface number, which must count once: numbers 0, 1, 1 leave
  // two entries here and a bNumInterfaces of 2.
  if (std::find(interfaces_.begin(), interfaces_.end(), number) == interfaces_.end()) interfaces_.push_back(number);
  return Raw({9, USB_INTERFACE_DESCRIPTOR_TYPE, number, alternate, endpoints, interfaceClass, subClass, protocol, 0});
}

ConfigurationBuilder& ConfigurationBuilder::Endpoint(UCHAR address, UCHAR attributes, USHORT maxPacket,
                                                     UCHAR interval) {
  return Raw({7, USB_ENDPOINT_DESCRIPTOR_TYPE, address, attributes, static_cast<UCHAR>(maxPacket),
              static_cast<UCHAR>(maxPacket >> 8), interval});
}

ConfigurationBuilder& ConfigurationBuilder::AudioEndpoint(UCHAR address, UCHAR attributes, USHORT maxPacket,
                                                          UCHAR refresh, UCHAR syncAddress) {
  return Raw({9, USB_ENDPOINT_DESCRIPTOR_TYPE, address, attributes, static_cast<UCHAR>(maxPacket),
              static_cast<UCHAR>(maxPacket >> 8), 1, refresh, syncAddress});
}

ConfigurationBuilder& ConfigurationBuilder::AudioControlHeader(const std::vector<UCHAR>& streamingInterfaces,
                                                               USHORT bcdADC) {
  std::vector<UCHAR> d{static_cast<UCHAR>(8 + streamingInterfaces.size()), 0x24, 1, static_cast<UCHAR>(bcdADC),
                       static_cast<UCHAR>(bcdADC >> 8), 0, 0, static_cast<UCHAR>(streamingInterfaces.size())};
  d.insert(d.end(), streamingInterfaces.begin(), streamingInterfaces.end());
  return Raw(d);
}

ConfigurationBuilder& ConfigurationBuilder::StreamingGeneral(UCHAR delay, USHORT formatTag) {
  return Raw({7, 0x24, 1, 1, delay, static_cast<UCHAR>(formatTag), static_cast<UCHAR>(formatTag >> 8)});
}

ConfigurationBuilder& ConfigurationBuilder::FormatType(UCHAR channels, UCHAR subframeSize, UCHAR bitResolution,
                                                       const std::vector<ULONG>& frequencies, UCHAR formatType) {
  // The length byte is 8 plus 3 per frequency, 11 for a single one; 82 frequencies (254 bytes) are
  // the most it can express.
  std::vector<UCHAR> d{static_cast<UCHAR>(8 + 3 * frequencies.size()), 0x24, 2, formatType, channels, subframeSize,
                       bitResolution, static_cast<UCHAR>(frequencies.size())};
  // Frequencies go out low byte first: 44100 is 0xAC44 and becomes 44 AC 00.
  for (ULONG f : frequencies)
    for (int b = 0; b < 3; ++b) d.push_back(static_cast<UCHAR>(f >> (8 * b)));
  return Raw(d);
}

ConfigurationBuilder& ConfigurationBuilder::Raw(const std::vector<UCHAR>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<UCHAR> ConfigurationBuilder::Bytes() const {
  std::vector<UCHAR> out{9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, static_cast<UCHAR>(interfaces_.size()), 1, 0,
                         0x80, 50};
  out.insert(out.end(), bytes_.begin(), bytes_.end());
  // Patched last because the total includes the 9 header bytes. Low byte first, 300 bytes give 2C
  // 01; the field holds at most 65535.
  out[2] = static_cast<UCHAR>(out.size());
  out[3] = static_cast<UCHAR>(out.size() >> 8);
  return out;
}

}  // namespace wdm
