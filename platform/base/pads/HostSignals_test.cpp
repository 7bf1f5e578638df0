/*
 * Checks the path from a signal to its recorded line: simulation codes, pad deliveries with their
 * echo, and parameter updates. A last test covers the forms ValueText gives the values inside such
 * lines.
 */
#include "platform/base/pads/HostSignals.h"

#include <gtest/gtest.h>

#include "platform/base/pads/HostPad.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCAtom.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ValueText.h"

namespace {

// The record and the echo are shared by the whole process. Each test therefore starts with empty
// records, and the echo is removed afterwards because it may refer to locals of a test that has
// ended.
class HostSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { HostClearSignals(); }
    void TearDown() override { HostSetSignalEcho({}); }
};

TEST_F(HostSignalsTest, SimCallsAreRecordedInOrder) {
    ROCAtom::SimCall(11);
    ROCAtom::SimCall(12);
    EXPECT_EQ(HostSimCalls(), (std::vector<int>{11, 12}));
}

TEST_F(HostSignalsTest, PadReportsEachValueItIsSentAndEchoes) {
    std::vector<std::string> echoed;
    HostSetSignalEcho([&](const std::string& line) { echoed.push_back(line); });
    HostPad pad("status");
    ROCParam one(1);
    ROCAlgo::SendValue(&pad, &one);
    ROCParam text("Lead \"A\"");
    HostPadDeliver(&pad, &text);
    // The line shows the string quoted and escaped, while the pad itself still holds the bare
    // text.
    EXPECT_EQ(HostSignalLines(),
              (std::vector<std::string>{"pad status <- 1", "pad status <- \"Lead \\\"A\\\"\""}));
    EXPECT_EQ(echoed, HostSignalLines());
    EXPECT_STREQ(pad.Value().String(), "Lead \"A\"");

    ROCAlgo plainModule;  // not a pad: nothing happens
    ROCAlgo::SendValue(&plainModule, &one);
    ROCAlgo::SendValue(nullptr, &one);
    // Still the two lines from the real pad: neither the plain module nor the null pad added one.
    EXPECT_EQ(HostSignalLines().size(), 2u);
}

TEST_F(HostSignalsTest, UpdateLineShowsKeyInHexAndTheValue) {
    // The last word shows that the hex digits are not padded: 3 comes out as 0x3.
    const uint32_t key[5] = {0xA139A11D, 0x4181C316, 0xBA04CCAB, 0x7528B989, 3};
    ROCParam* value = newROCParam(2.5f);
    ROCAlgo::AddUpdateAlgo(key, value);
    // AddUpdateAlgo only reads the value, so the caller still deletes it.
    deleteROCParam(value);
    EXPECT_EQ(HostSignalLines(),
              (std::vector<std::string>{"update 0xA139A11D 0x4181C316 0xBA04CCAB 0x7528B989 0x3 2.5"}));
}

TEST_F(HostSignalsTest, ValueTextForms) {
    ROCParam array;
    array.SetArray();
    array.AppendElement(newROCParam(7L));
    array.AppendElement(newROCParam(true));
    array.AppendElement(newROCParam("x\n"));
    // With neither an object nor a wrapper the value prints like one of no type; the module below
    // has no wrapper and shows its own type name.
    ROCParam nullObject(static_cast<RIOObject*>(nullptr), nullptr);
    ROCParam none;
    EXPECT_EQ(ValueText(&array), "[7, true, \"x\\n\"]");
    EXPECT_EQ(ValueText(&nullObject), "null");
    EXPECT_EQ(ValueText(&none), "null");
    ROCAlgo module;
    ROCParam object(&module, nullptr);
    EXPECT_EQ(ValueText(&object), "<ROCAlgo>");
}

}  // namespace
