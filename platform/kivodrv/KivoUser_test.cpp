/*
 * Drives KivoUser against simulated instruments through the shared bus. Each test starts from two
 * fresh instruments, binds a RecordingUser to one, then writes commands or triggers events on the
 * simulated side and checks replies, callbacks and the instrument's log. Callbacks run on another
 * thread, so the tests call WaitDelivered before they look at what was recorded. Many reads wait
 * without limit on purpose: a reply state that is never settled shows up as a hanging test.
 */
#include "platform/kivodrv/KivoUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/kivodrv/SimBus.h"
#include "platform/kivodrv/SimInstrument.h"

namespace {

using Scripted = SimInstrument::ScriptedReply;

// Counts callbacks and keeps the last message. Its destructor calls Stop itself, because by the
// time ~KivoUser runs these members and overrides are already gone.
class RecordingUser : public KivoUser {
public:
    explicit RecordingUser(long device = -1) : KivoUser(device) {}
    ~RecordingUser() override { Stop(); }

    // Atomic because the delivery thread writes them while the test thread may read.
    std::atomic<int> connects{0}, disconnects{0}, messages{0}, queries{0};
    std::atomic<bool> otherThread{false};
    std::vector<uint32_t> lastMessage;  // read only after WaitDelivered
    uint32_t lastCode = 0;
    std::chrono::milliseconds messageDelay{0};

    // Writes a device command the way the plug-in frames it.
    bool Command(uint32_t codeWord, const std::vector<uint32_t>& payload) {
        // The payload part is written even when it has no words. The command thus always has three
        // parts and is not taken for a raw block.
        uint32_t count = static_cast<uint32_t>(payload.size());
        unsigned long status = 0;
        return WriteCommand(&codeWord, 4, &status, false) == 0 &&
               WriteCommand(&count, 4, &status, false) == 0 &&
               WriteCommand(payload.data(), count * 4, &status, true) == 0;
    }

protected:
    bool OnQueryRemove(long) override {
        ++queries;
        return true;
    }
    bool OnConnect() override {
        otherThread = std::this_thread::get_id() != creator_;
        ++connects;
        return true;
    }
    long OnDisconnect() override {
        ++disconnects;
        return -1;
    }
    void OnMessage(KivoUSBAckBuffer* message) override {
        if (messageDelay.count()) std::this_thread::sleep_for(messageDelay);
        lastCode = message->code;
        // The words are copied because message->data is valid only during the callback.
        lastMessage.assign(message->data, message->data + message->wordCount);
        ++messages;
    }

private:
    // Taken on the test's thread at construction; OnConnect compares its own thread with it.
    std::thread::id creator_ = std::this_thread::get_id();
};

class KivoUserTest : public ::testing::Test {
protected:
    // The bus outlives each test, so replacing its instruments is what clears claims, scripts and
    // logs.
    void SetUp() override { SimBus::Instance().Reset(2); }
    std::shared_ptr<SimInstrument> Sim(int n) { return SimBus::Instance().At(n); }
};

// With two instruments, the first user gets number 0, the second number 1 and the third none, so
// its Device stays null.
TEST_F(KivoUserTest, InitBindsLowestFreeInstrumentAndConnectsOnAnotherThread) {
    RecordingUser first, second, third;
    ASSERT_TRUE(first.Init());
    ASSERT_TRUE(second.Init());
    EXPECT_FALSE(third.Init());  // both instruments are taken
    Sim(0)->WaitDelivered();
    Sim(1)->WaitDelivered();
    EXPECT_EQ(first.connects, 1);
    EXPECT_TRUE(first.otherThread);
    EXPECT_EQ(second.connects, 1);
    EXPECT_EQ(first.Device(), &Sim(0)->Device());
    EXPECT_EQ(third.Device(), nullptr);

    UsbDeviceDescriptor descriptor{};
    ASSERT_TRUE(first.Device()->GetDriverDescriptor(&descriptor));
    // A USB device descriptor is 18 bytes long and states that length in its first byte.
    EXPECT_EQ(descriptor.bLength, 18);
    Sim(0)->FailDescriptor(true);
    EXPECT_FALSE(first.Device()->GetDriverDescriptor(&descriptor));
}

namespace {
int threeInstruments() { return 3; }
}  // namespace

TEST_F(KivoUserTest, BusGrowsToTheCountTheHostLists) {
    SimBus::Instance().SetCountProvider(&threeInstruments);
    RecordingUser a, b, c;
    EXPECT_TRUE(a.Init() && b.Init() && c.Init());
    EXPECT_EQ(SimBus::Instance().Count(), 3);
    // Reset does not clear the provider. Left in place, it would raise the bus to three
    // instruments at the next Init, and later tests that count on two would fail.
    SimBus::Instance().SetCountProvider(nullptr);
}

// The set command carries the five key words followed by two value words, and a get with the same
// key returns just those two. A key that was never set is answered with the single word 0.
TEST_F(KivoUserTest, StoresParametersAndAnswersTheirValues) {
    RecordingUser user;
    ASSERT_TRUE(user.Init());
    const std::vector<uint32_t> key{1, 2, 3, 4, 7};
    std::vector<uint32_t> set = key;
    set.insert(set.end(), {0x10000000, 42});
    ASSERT_TRUE(user.Command(152, set));

    ASSERT_TRUE(user.Command(153 | SimInstrument::kReplyBits, key));
    KivoUSBAckBuffer reply{};
    ASSERT_EQ(user.ReadCommandAck(&reply, nullptr, -1), 0);
    EXPECT_EQ(reply.code, 155u);
    ASSERT_EQ(reply.wordCount, 2u);
    EXPECT_EQ(reply.data[0], 0x10000000u);
    EXPECT_EQ(reply.data[1], 42u);
    KivoFreeData(reply.data);

    ASSERT_TRUE(user.Command(153 | SimInstrument::kReplyBits, {9, 9, 9, 9, 0}));
    ASSERT_EQ(user.ReadCommandAck(&reply, nullptr, -1), 0);
    ASSERT_EQ(reply.wordCount, 1u);
    EXPECT_EQ(reply.data[0], 0u);  // the empty value
    KivoFreeData(reply.data);

    auto log = Sim(0)->Log();
    ASSERT_EQ(log.size(), 3u);
    // 153 is 0x99, and with the reply bits it is logged as 0xC0000099. The count 5 and the five
    // key words follow.
    EXPECT_EQ(log[1].words, (std::vector<uint32_t>{0xC0000099, 5, 1, 2, 3, 4, 7}));
    // Code and count take 4 bytes each, and five key words take 5 * 4 = 20.
    EXPECT_EQ(log[1].partBytes, (std::vector<unsigned long>{4, 4, 20}));
}

TEST_F(KivoUserTest, AnswersTheInstrumentsOwnCommands) {
    RecordingUser user;
    ASSERT_TRUE(user.Init());
    struct Case {
        uint32_t code;
        uint32_t replyCode;
        std::vector<uint32_t> data;
    } cases[] = {
        {149, 149, {0, 2, 1, 0, 0, 0, 0, 0x102, 0x01020000, 0x01000000, 0x01000000, 0x01000000, 0x01000000}},
        {179, 180, {1, 0}},
        {194 | SimInstrument::kReplyBits, 194, {0}},
    };
    // Each reply is read before the next command goes out, since writing a command discards the
    // previous answer.
    for (const Case& c : cases) {
        ASSERT_TRUE(user.Command(c.code, {}));
        KivoUSBAckBuffer reply{};
        ASSERT_EQ(user.ReadCommandAck(&reply, nullptr, -1), 0) << c.code;
        EXPECT_EQ(reply.code, c.replyCode);
        EXPECT_EQ(std::vector<uint32_t>(reply.data, reply.data + reply.wordCount), c.data);
        KivoFreeData(reply.data);
    }
    EXPECT_TRUE(Sim(0)->PerformanceRunning());
    ASSERT_TRUE(user.Command(188, {3}));
    ASSERT_TRUE(user.Command(193, {}));
    EXPECT_EQ(Sim(0)->PollCount(), 3u);
    EXPECT_FALSE(Sim(0)->PerformanceRunning());
    // Commands that ask nothing back leave nothing to wait for.
    KivoUSBAckBuffer reply{};
    // The unlimited wait returns at once: the writes reset the answer state to None and nothing
    // set it again.
    EXPECT_NE(user.ReadCommandAck(&reply, nullptr, -1), 0);
    EXPECT_EQ(reply.data, nullptr);
}

TEST_F(KivoUserTest, ScriptedRepliesAndFailures) {
    RecordingUser user;
    ASSERT_TRUE(user.Init());
    KivoUSBAckBuffer reply{};

    // The last field asks for a null data pointer, so the reply succeeds with code 160 and there
    // is nothing to free.
    Sim(0)->ScriptNext(153, {Scripted::Kind::Reply, 160, {}, true});
    ASSERT_TRUE(user.Command(153, {1, 2, 3, 4, 0}));
    ASSERT_EQ(user.ReadCommandAck(&reply, nullptr, -1), 0);
    EXPECT_EQ(reply.code, 160u);
    EXPECT_EQ(reply.wordCount, 0u);
    EXPECT_EQ(reply.data, nullptr);

    Sim(0)->ScriptNext(149, {Scripted::Kind::NoReply, 0, {}, false});
    ASSERT_TRUE(user.Command(149, {}));
    EXPECT_NE(user.ReadCommandAck(&reply, nullptr, -1), 0);

    // The first two parts are only buffered inside KivoUser, so the failure appears when the last
    // part reaches the instrument. The command after it starts from empty buffers.
    Sim(0)->FailNextWrite();
    EXPECT_FALSE(user.Command(149, {}));
    EXPECT_TRUE(user.Command(149, {}));  // only the next write fails
}

TEST_F(KivoUserTest, ReplyWaitEndsWhenTheInstrumentDisconnects) {
    RecordingUser user;
    ASSERT_TRUE(user.Init());
    Sim(0)->ScriptNext(153, {Scripted::Kind::Hold, 155, {0}});
    ASSERT_TRUE(user.Command(153, {1, 2, 3, 4, 0}));
    std::thread unplug([&] {
        // The delay makes it likely that the read is already waiting when the link drops. If the
        // unplug came first, the read would fail as well, so the result does not depend on timing.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Sim(0)->Disconnect();
    });
    KivoUSBAckBuffer reply{};
    EXPECT_NE(user.ReadCommandAck(&reply, nullptr, -1), 0);
    unplug.join();

    // An instrument that drops off in the middle of a command ends the wait too.
    Sim(0)->Connect();
    Sim(0)->ScriptNext(149, {Scripted::Kind::Disconnect, 0, {}, false});
    // The write itself succeeds, as the command was taken; only the wait for its reply reports the
    // loss.
    ASSERT_TRUE(user.Command(149, {}));
    EXPECT_NE(user.ReadCommandAck(&reply, nullptr, -1), 0);
    EXPECT_FALSE(user.Command(149, {}));  // nothing goes out while unplugged
    Sim(0)->WaitDelivered();
    // Init and the later Connect give two connects; the direct and the scripted disconnect give
    // two disconnects, each preceded by a query.
    EXPECT_EQ(user.connects, 2);
    EXPECT_EQ(user.disconnects, 2);
    EXPECT_EQ(user.queries, 2);
}

TEST_F(KivoUserTest, HeldReplyArrivesWhenReleasedAndTimedWaitsExpire) {
    RecordingUser user;
    ASSERT_TRUE(user.Init());
    Sim(0)->ScriptNext(179, {Scripted::Kind::Hold, 180, {1, 0}});
    ASSERT_TRUE(user.Command(179, {}));
    KivoUSBAckBuffer reply{};
    // The 5 ms wait runs out while the answer is still held. That does not cancel it, so the read
    // after ReleaseHeld receives it.
    EXPECT_NE(user.ReadCommandAck(&reply, nullptr, 5), 0);
    Sim(0)->ReleaseHeld();
    ASSERT_EQ(user.ReadCommandAck(&reply, nullptr, -1), 0);
    EXPECT_EQ(reply.code, 180u);
    KivoFreeData(reply.data);
}

TEST_F(KivoUserTest, MessagesArriveWithTheirWordsAndParameterUpdatesCanBeSwitchedOff) {
    RecordingUser user;
    ASSERT_TRUE(user.Init());
    EXPECT_TRUE(Sim(0)->SendMessage(187, {4, 2, 7}));
    Sim(0)->WaitDelivered();
    EXPECT_EQ(user.lastCode, 187u);
    EXPECT_EQ(user.lastMessage, (std::vector<uint32_t>{4, 2, 7}));

    user.DisableKivoSending();
    EXPECT_FALSE(Sim(0)->ParameterUpdatesEnabled());
    // With updates switched off only code 152 is held back; 204 still goes out.
    EXPECT_FALSE(Sim(0)->SendMessage(152, {1, 2, 3, 4, 5, 0x80000001}));
    EXPECT_TRUE(Sim(0)->SendMessage(204, {}));
    user.EnableKivoSending();
    EXPECT_TRUE(Sim(0)->SendMessage(152, {1, 2, 3, 4, 5, 0x80000001}));
    Sim(0)->WaitDelivered();
    // Codes 187, 204 and the second 152 were delivered; the suppressed 152 is not counted.
    EXPECT_EQ(user.messages, 3);

    Sim(0)->Disconnect();
    EXPECT_FALSE(Sim(0)->SendMessage(204, {}));
}

TEST_F(KivoUserTest, NoCallbackAfterDestruction) {
    auto user = std::make_unique<RecordingUser>();
    ASSERT_TRUE(user->Init());
    user->messageDelay = std::chrono::milliseconds(2);
    // Twenty messages at 2 ms each keep the delivery thread busy for about 40 ms, so the
    // destructor is likely to meet a running callback and a filled queue.
    for (int i = 0; i < 20; ++i) Sim(0)->SendMessage(204, {});
    // Unplugging from a second thread makes the link change race with Stop; either order must
    // leave the instrument unclaimed.
    std::thread unplug([&] { Sim(0)->Disconnect(); });
    user.reset();  // destroys while callbacks are queued and one may be running
    unplug.join();
    EXPECT_FALSE(Sim(0)->IsClaimed());
    Sim(0)->Connect();
    EXPECT_FALSE(Sim(0)->SendMessage(204, {}));  // nobody is bound any more
    RecordingUser next;
    EXPECT_TRUE(next.Init());  // the instrument is free again
}

TEST_F(KivoUserTest, RawBlocksGoToThePipeHandler) {
    RecordingUser user;
    ASSERT_TRUE(user.Init());
    std::vector<uint8_t> seen;
    // The handler runs before WriteCommand returns, so seen can be checked without waiting.
    Sim(0)->SetPipeHandler([&](const std::vector<uint8_t>& request) {
        seen = request;
        return std::vector<std::vector<uint8_t>>{{1, 2, 3, 4, 5, 6}};
    });
    const uint32_t request[3] = {21, 1, 0x1234};
    unsigned long status = 99;
    // One part with last set makes this a raw block of 3 * 4 = 12 bytes.
    ASSERT_EQ(user.WriteCommand(request, sizeof request, &status, true), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(seen.size(), 12u);
    uint8_t buffer[4] = {};
    unsigned long received = 0;
    ASSERT_EQ(user.ReadCommand(buffer, sizeof buffer, &received, 5000), 0);
    // The handler's reply has 6 bytes and the buffer takes 4; the other two are dropped, so the
    // next read finds nothing.
    EXPECT_EQ(received, 4u);  // never more than asked for
    EXPECT_EQ(buffer[3], 4);
    EXPECT_TRUE(Sim(0)->Log().back().raw);
    // Nothing further is pending: the read fails at once.
    EXPECT_NE(user.ReadCommand(buffer, sizeof buffer, &received, -1), 0);
    EXPECT_EQ(received, 0u);
}

}  // namespace
