#pragma once
// Test fixture: a file-and-flash client over a connection to a fresh
// simulated instrument whose drives live in a scratch directory.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/kivodrv/KivoUser.h"
#include "platform/kivodrv/SimBus.h"
#include "platform/kivodrv/SimFlashServer.h"
#include "platform/kivodrv/SimInstrument.h"
#include "plugin/core/instrument/PipeClient.h"
#include "plugin/core/files/ScratchDir.h"

class SimPipeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SimBus::Instance().Reset(1);
        sim = SimBus::Instance().At(0);
        sim->SetDriveRoot(drives.Path("sim"));
        connection = std::make_unique<KivoUser>(0);
        ASSERT_TRUE(connection->Init());
        client = std::make_unique<CPipeClient>(*connection);
        server().SetFormatSteps(4);
    }
    void TearDown() override {
        client.reset();
        if (connection) connection->Stop();
        connection.reset();
        SimBus::Instance().Reset(2);
    }

    SimFlashServer& server() { return sim->FlashServer(); }
    // A file on the instrument's drive ("IF/A.BIN").
    std::string Drive(const std::string& relative) const { return drives.Path("sim/" + relative); }
    // The raw blocks the instrument received, as words.
    std::vector<std::vector<uint32_t>> Requests() const {
        std::vector<std::vector<uint32_t>> out;
        for (const auto& logged : sim->Log())
            if (logged.raw) out.push_back(logged.words);
        return out;
    }

    ScratchDir drives;
    std::shared_ptr<SimInstrument> sim;
    std::unique_ptr<KivoUser> connection;
    std::unique_ptr<CPipeClient> client;
};
