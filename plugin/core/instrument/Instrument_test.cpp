/*
 * Checks CInstrument against a simulated instrument, looking both at the answers callers get and
 * at the exact words that go out. Tests that need a live link call OpenConnected first; the others
 * work on a closed instrument or open it themselves. Sim() supplies replies scripted by request
 * number, a descriptor and a drive folder on disk, while LastCommand gives the request to compare.
 * Failure paths matter as much as success: a closed, unbound or badly answering instrument must
 * give fixed values.
 */
#include "plugin/core/instrument/Instrument.h"

#include <gtest/gtest.h>

#include <fstream>

#include "plugin/core/instrument/InstrumentFixture.h"

namespace {

using Scripted = SimInstrument::ScriptedReply;

class InstrumentTest : public InstrumentFixture {};

// The feature words have defaults before any refresh has succeeded, so word 9 already reads
// 0x01000000. FileSeek answers 0 here, whereas on an open instrument a closed handle gives -1. The
// empty log at the end proves that none of these calls reached the simulator.
TEST_F(InstrumentTest, ClosedInstrumentAnswersWithoutSending) {
    EXPECT_FALSE(instrument_->RefreshFeatures());
    EXPECT_EQ(instrument_->Features()[9], 0x01000000u);
    EXPECT_EQ(instrument_->Features()[12], 0u);
    EXPECT_EQ(instrument_->Features()[7], 0u);
    EXPECT_EQ(instrument_->FileOpen("/IF/a", "rb"), 0u);
    EXPECT_FALSE(instrument_->FileClose(1));
    EXPECT_EQ(instrument_->FileSeek(1, 0, 0), 0);
    EXPECT_EQ(instrument_->FileTell(1), -1);
    EXPECT_EQ(instrument_->GetVendorID(), -1);
    EXPECT_FALSE(instrument_->SendCommand(nullptr, nullptr));
    EXPECT_FALSE(instrument_->Reboot());
    EXPECT_EQ(instrument_->GetNameID(), -1);
    EXPECT_TRUE(Sim().Log().empty());
}

TEST_F(InstrumentTest, FeatureRepliesAreCheckedBeforeTheyAreTaken) {
    OpenConnected();
    std::vector<uint32_t> nine{10, 11, 12, 13, 14, 15, 16, 0x101, 0x0203};
    std::vector<uint32_t> fourteen(14, 1);
    struct Case {
        const char* what;
        Scripted reply;
        bool taken;
        uint32_t word8, word11;
    } cases[] = {
        {"nine words fill 0 to 8", {Scripted::Kind::Reply, 149, nine, false}, true, 0x0203, 0x01000000},
        {"fourteen words are refused", {Scripted::Kind::Reply, 149, fourteen, false}, false, 0, 0x01000000},
        {"a reply without data", {Scripted::Kind::Reply, 149, {}, true}, false, 0, 0x01000000},
        {"no reply", {Scripted::Kind::NoReply, 0, {}, false}, false, 0, 0x01000000},
    };
    // The order of the cases matters. The first one sets word 8 to 0x0203, so the 0 expected
    // afterwards shows that a refused or missing reply puts the defaults back instead of keeping
    // the last good record.
    for (const Case& c : cases) {
        Sim().ScriptNext(149, c.reply);
        EXPECT_EQ(instrument_->RefreshFeatures(), c.taken) << c.what;
        EXPECT_EQ(instrument_->Features()[8], c.word8) << c.what;
        EXPECT_EQ(instrument_->Features()[11], c.word11) << c.what;
    }
    ASSERT_TRUE(instrument_->RefreshFeatures());  // the instrument's own record
    EXPECT_EQ(instrument_->Features()[7], 0x102u);
}

TEST_F(InstrumentTest, FileHandlesGoThroughTheFileCommand) {
    Sim().SetDriveRoot(::testing::TempDir() + "instrument-drives");
    std::filesystem::create_directories(Sim().DriveRoot() / "IF");
    std::ofstream(Sim().DriveRoot() / "IF" / "a", std::ios::binary) << "0123456789";
    OpenConnected();

    // The path with its terminator in whole words; the mode in one word.
    EXPECT_EQ(instrument_->FileOpen("a", "rb"), 0u);  // not a drive path: refused
    // The second word counts the words after it: 1, the path length of 1, 0x61 and the mode make
    // 4. In the mode the first character is the lowest byte, so "rb" becomes 0x6272.
    EXPECT_EQ(LastCommand(), (std::vector<uint32_t>{0xC00000A7, 4, 1, 1, 0x61, 0x6272}));
    instrument_->FileOpen("abcd", "rb");
    // Four characters and the terminator are five bytes, so the path takes two words and the count
    // rises to 5.
    EXPECT_EQ(LastCommand(), (std::vector<uint32_t>{0xC00000A7, 5, 1, 2, 0x64636261, 0, 0x6272}));

    uint32_t handle = instrument_->FileOpen("/IF/a", "rb+x");
    EXPECT_EQ(LastCommand().back(), 0x002B6272u);  // at most three characters of the mode
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(instrument_->FileSeek(handle, 4, 0), 4);
    EXPECT_EQ(LastCommand(), (std::vector<uint32_t>{0xC00000A7, 4, 6, handle, 4, 0}));
    EXPECT_EQ(instrument_->FileTell(handle), 4);
    // Origin 2 counts from the end, so offset 0 gives the file's length, the ten digits written
    // above.
    EXPECT_EQ(instrument_->FileSeek(handle, 0, 2), 10);
    EXPECT_TRUE(instrument_->FileClose(handle));
    EXPECT_FALSE(instrument_->FileClose(handle));
    EXPECT_EQ(instrument_->FileTell(handle), -1);
    EXPECT_EQ(instrument_->FileSeek(handle, 0, 0), -1);

    // Replies too short for what is read are failures.
    Sim().ScriptNext(167, {Scripted::Kind::Reply, 167, {0}, false});
    // Request number 167 is 0xA7, the low byte of the command word 0xC00000A7 seen above.
    EXPECT_EQ(instrument_->FileOpen("/IF/a", "rb"), 0u);
    Sim().ScriptNext(167, {Scripted::Kind::Reply, 167, {}, true});
    EXPECT_FALSE(instrument_->FileClose(1));
    Sim().ScriptNext(167, {Scripted::Kind::Reply, 167, {5}, false});
    // The lone 5 must not come back as a position.
    EXPECT_EQ(instrument_->FileTell(1), -1);
}

TEST_F(InstrumentTest, DescriptorFields) {
    EXPECT_EQ(instrument_->GetManufacturerIndex(), -1);
    OpenConnected();
    UsbDeviceDescriptor descriptor{};
    descriptor.idVendor = 0x1234;
    descriptor.idProduct = 0x5678;
    descriptor.iManufacturer = 3;
    Sim().SetDescriptor(descriptor);
    EXPECT_EQ(instrument_->GetVendorID(), 0x1234);
    EXPECT_EQ(instrument_->GetProductID(), 0x5678);
    EXPECT_EQ(instrument_->GetManufacturerIndex(), 3);
    Sim().FailDescriptor(true);
    // The product id was read successfully just before, so -1 shows that an earlier value is not
    // reused when the descriptor cannot be read.
    EXPECT_EQ(instrument_->GetProductID(), -1);
}

TEST_F(InstrumentTest, OpenAndCloseAreIdempotent) {
    EXPECT_TRUE(instrument_->Open());
    CUsbConnection* first = instrument_->Connection();
    EXPECT_TRUE(instrument_->Open());
    // The same pointer means that the second Open kept the existing connection.
    EXPECT_EQ(instrument_->Connection(), first);
    instrument_->Close();
    instrument_->Close();
    EXPECT_EQ(instrument_->Connection(), nullptr);
    EXPECT_FALSE(Sim().IsClaimed());
}

TEST_F(InstrumentTest, OpenWithoutAnInstrumentToBindStaysClosed) {
    CInstrument other;
    ASSERT_TRUE(other.Open());  // takes the only simulated instrument
    // The instrument is already claimed by `other`, and the failed Open must leave neither a
    // connection nor a pipe client behind.
    EXPECT_FALSE(instrument_->Open());
    EXPECT_EQ(instrument_->Connection(), nullptr);
    EXPECT_EQ(instrument_->PipeClient(), nullptr);
}

TEST_F(InstrumentTest, StatusPadHearsTheStateAtOnce) {
    HostPad pad("p");
    OpenConnected();
    instrument_->SetStatusPad(&pad);
    instrument_->Close();
    instrument_->SetStatusPad(&pad);
    instrument_->SetStatusPad(nullptr);
    EXPECT_FALSE(instrument_->SendStatus(1));
    // Attaching the pad while connected gives the 1. Close and the second SetStatusPad together
    // give a single 0, and SendStatus without a pad adds no line.
    EXPECT_EQ(HostSignalLines(), (std::vector<std::string>{"pad p <- 1", "pad p <- 0"}));
}

TEST_F(InstrumentTest, DestroyedInstrumentIsNoLongerTheCallbackInstrument) {
    auto other = std::make_unique<CInstrument>();
    CInstrument::SetCallbackInstrument(other.get());
    // Destroying an instrument that is not the registered one must leave the registration alone;
    // destroying the registered one must clear it, or the static pointer would dangle.
    instrument_.reset();
    EXPECT_EQ(CInstrument::CallbackInstrument(), other.get());
    other.reset();
    EXPECT_EQ(CInstrument::CallbackInstrument(), nullptr);
}

}  // namespace
