/*
 * Drives an instrument against a simulated device and checks both directions of the traffic: the
 * exact words and write sizes of outgoing commands, and the pad, update and status lines that
 * incoming messages cause on the host. A test usually connects with OpenConnected, then either
 * sends through the connection or lets Sim() send a message or disconnect. After the simulator
 * acts, Deliver() has to run before the host lines are read. The logs are compared as whole lists,
 * so order matters and an extra entry fails the test.
 */
#include "plugin/core/instrument/UsbConnection.h"

#include <gtest/gtest.h>

#include "plugin/core/instrument/DeviceCodes.h"
#include "plugin/core/instrument/InstrumentFixture.h"

namespace {

using Scripted = SimInstrument::ScriptedReply;

class UsbConnectionTest : public InstrumentFixture {
protected:
    CUsbConnection& Connection() { return *instrument_->Connection(); }
};

// The call must be bracketed by host calls 11 and 12 exactly once, and the command must reach the
// device as one log entry.
TEST_F(UsbConnectionTest, CommandWithReplyIsFramedInThreeWritesInsideTheBracket) {
    OpenConnected();
    InPlaceCommand<5> command{153, 5, {1, 2, 3, 4, 9}};
    KivoUSBAckBuffer reply{0, 0, nullptr};
    ASSERT_TRUE(Connection().Send(command, &reply));
    // Send filled the reply, so the test has to release it.
    FreeReply(reply);
    auto log = Sim().Log();
    ASSERT_EQ(log.size(), 1u);
    // 153 is 0x99; asking for a reply sets the two top bits, which gives 0xC0000099. The length 5
    // and the five payload words follow unchanged.
    EXPECT_EQ(log[0].words, (std::vector<uint32_t>{0xC0000099, 5, 1, 2, 3, 4, 9}));
    // One write each for the code word, the length word and the payload: 4, 4 and 5 * 4 = 20
    // bytes.
    EXPECT_EQ(log[0].partBytes, (std::vector<unsigned long>{4, 4, 20}));
    EXPECT_EQ(HostSimCalls(), (std::vector<int>{11, 12}));
}

// The counterpart of the test above: code 149 keeps its top bits clear, and host calls 11 and 12
// stay out.
TEST_F(UsbConnectionTest, FeatureCommandGoesOutPlainWithoutBracket) {
    OpenConnected();
    ASSERT_TRUE(instrument_->RefreshFeatures());
    auto log = Sim().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].words, (std::vector<uint32_t>{149, 0}));
    // An empty payload still takes its third write, of 0 bytes.
    EXPECT_EQ(log[0].partBytes, (std::vector<unsigned long>{4, 4, 0}));
    EXPECT_TRUE(HostSimCalls().empty());
}

// The two calls fail in their own ways, false for KillPerformance and -1 for StartPerformance.
TEST_F(UsbConnectionTest, SendWhileDisconnectedFailsWithoutWriting) {
    OpenConnected();
    Sim().Disconnect();
    Deliver();
    EXPECT_FALSE(Connection().KillPerformance());
    EXPECT_EQ(Connection().StartPerformance(), -1);
    EXPECT_TRUE(Sim().Log().empty());
    // Each failed command still opens and closes its own bracket, so an early exit may not skip
    // call 12.
    EXPECT_EQ(HostSimCalls(), (std::vector<int>{11, 12, 11, 12}));
}

// With no script the simulator's answer yields 0. A reply without words gives -1, whatever the
// script's last flag, and a reply holding 5 gives 5. Each script is set just before the call that
// it is to answer.
TEST_F(UsbConnectionTest, StartPerformanceAnswersTheReplysFirstWord) {
    OpenConnected();
    EXPECT_EQ(Connection().StartPerformance(), 0);
    EXPECT_EQ(LastCommand(), (std::vector<uint32_t>{0xC00000C2, 0}));
    Sim().ScriptNext(194, {Scripted::Kind::Reply, 194, {}, false});
    EXPECT_EQ(Connection().StartPerformance(), -1);
    Sim().ScriptNext(194, {Scripted::Kind::Reply, 194, {}, true});
    EXPECT_EQ(Connection().StartPerformance(), -1);
    Sim().ScriptNext(194, {Scripted::Kind::Reply, 194, {5}, false});
    EXPECT_EQ(Connection().StartPerformance(), 5);
}

// PollParameters(4) goes out as code 188, length 1 and the argument 4. Codes 188 and 193 carry no
// top bits, unlike 194 above. The update switch is checked by the simulator's state rather than by
// its words.
TEST_F(UsbConnectionTest, OwnCommands) {
    OpenConnected();
    EXPECT_TRUE(Connection().PollParameters(4));
    EXPECT_EQ(LastCommand(), (std::vector<uint32_t>{188, 1, 4}));
    EXPECT_TRUE(Connection().KillPerformance());
    EXPECT_EQ(LastCommand(), (std::vector<uint32_t>{193, 0}));
    EXPECT_TRUE(Connection().EnableParameterUpdates(false));
    EXPECT_FALSE(Sim().ParameterUpdatesEnabled());
    EXPECT_TRUE(Connection().EnableParameterUpdates(true));
    EXPECT_TRUE(Sim().ParameterUpdatesEnabled());
}

// The three expected lines stem, in order, from binding the pad while closed, from connecting and
// from disconnecting. Binding therefore has to write the current state by itself, without waiting
// for a change.
TEST_F(UsbConnectionTest, ConnectAndDisconnectDriveFlagsAndStatusPad) {
    HostPad status("s");
    instrument_->SetStatusPad(&status);  // closed: 0 at once
    instrument_->Open();
    Deliver();
    EXPECT_TRUE(Connection().IsConnected());
    EXPECT_TRUE(Connection().Restarted());
    Sim().Disconnect();
    Deliver();
    EXPECT_FALSE(Connection().IsConnected());
    EXPECT_TRUE(Connection().Restarted());  // only a script clears it
    EXPECT_EQ(HostSignalLines(), (std::vector<std::string>{"pad s <- 0", "pad s <- 1", "pad s <- 0"}));
}

// Each pad carries its member's name, so a log line tells which pad was written. Bind hands out
// addresses, so this object must stay alive while messages are delivered.
struct Pads {
    HostPad name{"name"}, idx{"idx"}, bank{"bank"}, list{"list"}, mod{"mod"}, roger{"roger"}, poll{"poll"};
    void Bind(CInstrument& instrument) {
        using Pad = CInstrument::Pad;
        instrument.SetPad(Pad::PresetName, &name);
        instrument.SetPad(Pad::PresetIdx, &idx);
        instrument.SetPad(Pad::PresetBankIdx, &bank);
        instrument.SetPad(Pad::PresetListIdx, &list);
        instrument.SetPad(Pad::ModCID, &mod);
        instrument.SetPad(Pad::Roger, &roger);
        instrument.SetPad(Pad::PollOut, &poll);
    }
};

// Message 187 carries mod, bank and idx in that order, yet the pads are written bank, idx, mod and
// then roger. With only two words nothing is written, not even roger. Message 174 carries name,
// bank, idx and mod: an element that is empty or has no host form skips just its own pad, and
// roger still gets 1. If the whole value is unusable, roger stays silent too.
TEST_F(UsbConnectionTest, MessagesReachTheirPads) {
    // Variant stream forms written word by word: a three-element array of a
    // string and two integers, and a raw block that has no host form.
    const uint32_t lead = 0x6461654C;  // "Lead"
    // After the array word and the count 3 comes a string of 5 bytes, "Lead" with its zero byte,
    // padded to two words. The integers 2 and 7 each fit in one word below the top bit.
    const std::vector<uint32_t> array3{0x02000000, 3, 0x01000005, lead, 0, 0x80000002, 0x80000007};
    struct Case {
        const char* what;
        uint32_t code;
        std::vector<uint32_t> words;
        std::vector<std::string> lines;
    } cases[] = {
        {"187 indexes", 187, {4, 2, 7}, {"pad bank <- 2", "pad idx <- 7", "pad mod <- 4", "pad roger <- 2"}},
        {"187 too short", 187, {4, 2}, {}},
        {"174 with three elements", 174, array3,
         {"pad name <- \"Lead\"", "pad bank <- 2", "pad idx <- 7", "pad roger <- 1"}},
        {"174 with empty and unconvertible elements", 174,
         {0x02000000, 4, 0, 0, 0x80000002, 0x40000004, 0, 0x80000009},
         {"pad bank <- 2", "pad mod <- 9", "pad roger <- 1"}},
        {"174 that cannot be converted", 174, {0x40000004, 0}, {}},
        {"174 that is not an array", 174, {0x80000003}, {}},
        {"181", 181, {}, {"pad roger <- 3"}},
        {"204", 204, {}, {"pad poll <- true"}},
        {"205", 205, {}, {"pad poll <- false"}},
        {"169 text is dropped", 169, {0x41414141, 0}, {}},
        {"unknown code", 206, {1}, {}},
    };
    Pads pads;
    pads.Bind(*instrument_);
    OpenConnected();
    for (const Case& c : cases) {
        // Drops the lines of connecting and of the previous case, so that each comparison sees one
        // message only.
        HostClearSignals();
        ASSERT_TRUE(Sim().SendMessage(c.code, c.words)) << c.what;
        Deliver();
        EXPECT_EQ(HostSignalLines(), c.lines) << c.what;
    }
}

// The same words as the "187 indexes" case, but only roger is bound: the three missing pads are
// passed over and do not keep roger from being written.
TEST_F(UsbConnectionTest, UnboundPadsAreSkipped) {
    HostPad roger("roger");
    instrument_->SetPad(CInstrument::Pad::Roger, &roger);
    OpenConnected();
    Sim().SendMessage(187, {4, 2, 7});
    Deliver();
    EXPECT_EQ(HostSignalLines(), (std::vector<std::string>{"pad roger <- 2"}));
}

// The first five words are printed in hexadecimal as they came; the sixth is a variant, so
// 0x80000010 appears as 16. One Deliver handles both messages, and the empty one leaves no line.
TEST_F(UsbConnectionTest, ParameterMessageBecomesAnUpdate) {
    OpenConnected();
    Sim().SendMessage(152, {0xA139A11D, 0x4181C316, 0xBA04CCAB, 0x7528B989, 2, 0x80000010});
    Sim().SendMessage(152, {});  // no data: nothing to report
    Deliver();
    EXPECT_EQ(HostSignalLines(),
              (std::vector<std::string>{"update 0xA139A11D 0x4181C316 0xBA04CCAB 0x7528B989 0x2 16"}));
}

}  // namespace
