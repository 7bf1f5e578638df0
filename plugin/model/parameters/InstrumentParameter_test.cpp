/*
 * Checks the words that reach the instrument when a parameter is sent, first without an owner and
 * then with one, and that a closed connection makes the send fail.
 */
#include "plugin/model/parameters/InstrumentParameter.h"

#include <gtest/gtest.h>

#include "plugin/core/instrument/InstrumentFixture.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CUnresolvedParameter.h"

namespace {

class InstrumentParameterTest : public InstrumentFixture {};

TEST_F(InstrumentParameterTest, ParameterGoesOutWithItsModulesContextID) {
    CModule module;
    module.SetContextID(4);
    CUnresolvedParameter parameter;
    parameter.Key.uuid[0] = 0xA139A11D;
    parameter.Key.contextId = 9;
    parameter.Value.SetInteger(5);
    EXPECT_FALSE(SendParameterToInstrument(*instrument_, parameter, nullptr));  // closed
    OpenConnected();
    ASSERT_TRUE(SendParameterToInstrument(*instrument_, parameter, nullptr));
    // Six words follow the command: four of the UUID, the ContextID and the value, where integer 5
    // travels as 0x80000005.
    EXPECT_EQ(LastCommand(), (std::vector<uint32_t>{152, 6, 0xA139A11D, 0, 0, 0, 9, 0x80000005}));
    parameter.Owner = &module;
    ASSERT_TRUE(SendParameterToInstrument(*instrument_, parameter, nullptr));
    // The owner's ContextID 4 has replaced the key's own 9.
    EXPECT_EQ(LastCommand(), (std::vector<uint32_t>{152, 6, 0xA139A11D, 0, 0, 0, 4, 0x80000005}));
    EXPECT_EQ(HostSimCalls(), (std::vector<int>{11, 12, 11, 12}));
}

}  // namespace
