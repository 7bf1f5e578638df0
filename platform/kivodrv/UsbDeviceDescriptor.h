/*
 * Fixes the byte layout of a USB device descriptor so that its fields match the raw bytes, and
 * stops compilation if the size or a checked offset drifts.
 */
#pragma once
#include <cstddef>
#include <cstdint>

// The standard 18-byte USB device descriptor, packed as it travels.
#pragma pack(push, 1)
struct UsbDeviceDescriptor {
    uint8_t bLength;
    uint8_t bDescriptorType;
    // Binary-coded decimal, low byte first on the wire: 0x0210 means USB 2.1.
    uint16_t bcdUSB;
    uint8_t bDeviceClass;
    uint8_t bDeviceSubClass;
    uint8_t bDeviceProtocol;
    uint8_t bMaxPacketSize0;
    uint16_t idVendor;
    uint16_t idProduct;
    uint16_t bcdDevice;
    // The three string fields hold string descriptor indexes; 0 means none.
    uint8_t iManufacturer;
    uint8_t iProduct;
    uint8_t iSerialNumber;
    uint8_t bNumConfigurations;
};
#pragma pack(pop)
static_assert(sizeof(UsbDeviceDescriptor) == 18, "USB device descriptor is 18 bytes");
static_assert(offsetof(UsbDeviceDescriptor, idVendor) == 8, "idVendor at byte 8");
static_assert(offsetof(UsbDeviceDescriptor, idProduct) == 10, "idProduct at byte 10");
static_assert(offsetof(UsbDeviceDescriptor, iManufacturer) == 14, "iManufacturer at byte 14");
