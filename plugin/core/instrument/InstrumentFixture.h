#pragma once
// Test fixture: one simulated instrument on the bus, a fresh instrument
// object, host signals cleared, and waits for the device library's callbacks.

#include <gtest/gtest.h>

#include <memory>

#include "platform/base/pads/HostPad.h"
#include "platform/base/pads/HostSignals.h"
#include "platform/kivodrv/SimBus.h"
#include "platform/kivodrv/SimInstrument.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/instrument/UsbConnection.h"

class InstrumentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SimBus::Instance().Reset(1);
        HostClearSignals();
        instrument_ = std::make_unique<CInstrument>();
    }
    void TearDown() override { instrument_.reset(); }

    SimInstrument& Sim() { return *SimBus::Instance().At(0); }
    // Opens the instrument and waits until its connect callback has run.
    void OpenConnected() {
        instrument_->Open();
        Sim().WaitDelivered();
        ASSERT_TRUE(instrument_->IsConnected());
        Sim().ClearLog();
        HostClearSignals();
    }
    // Lets the device library deliver what it has queued.
    void Deliver() { Sim().WaitDelivered(); }
    std::vector<uint32_t> LastCommand() {
        auto log = Sim().Log();
        return log.empty() ? std::vector<uint32_t>{} : log.back().words;
    }

    std::unique_ptr<CInstrument> instrument_;
};
