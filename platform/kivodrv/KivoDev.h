#pragma once
#include "platform/kivodrv/UsbDeviceDescriptor.h"

class SimInstrument;

// The device object of an attached instrument, as the connection holds it.
class KivoDev {
public:
    explicit KivoDev(SimInstrument& instrument) : instrument_(instrument) {}
    KivoDev(const KivoDev&) = delete;
    KivoDev& operator=(const KivoDev&) = delete;

    // Fills the instrument's USB device descriptor; false while it is unplugged
    // or when the read is made to fail.
    bool GetDriverDescriptor(UsbDeviceDescriptor* descriptor) const;

private:
    SimInstrument& instrument_;
};
