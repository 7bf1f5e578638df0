/*
 * Checks the script methods of PepKivo against a simulated instrument, from the order of the
 * method table to the listing of a dump file. A Call collects arguments by position, the fixture's
 * Run passes them to a method through a member pointer, and Text turns the result, or the
 * exception in its place, into a string to compare. The simulation gives its own answers unless a
 * test scripts the next reply, and tests call Deliver after changing the connection so that the
 * instrument takes notice. Results belong to the fixture and live until TearDown.
 */
#include "plugin/pepkivo/instrument/PepKivo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/objects/ScriptObject.h"
#include "platform/base/objects/ValueText.h"
#include "platform/hvwindows/DebugOutput.h"
#include "platform/hvwindows/hvSleep.h"
#include "plugin/core/instrument/InstrumentFixture.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"

namespace {

using Scripted = SimInstrument::ScriptedReply;

// The arguments of one call, built by position.
class Call {
public:
    // Each of these appends one argument and returns the Call, so the order in the chain is the
    // order of positions, counted from 1.
    Call& Int(long v) { return Add(newROCParam(v)); }
    Call& Bool(bool v) { return Add(newROCParam(v)); }
    Call& Str(const char* v) { return Add(newROCParam(v)); }
    // A null object still takes up a position. KivoCallBack relies on the difference: Obj(nullptr)
    // clears the callback object, while a call without arguments leaves it alone.
    Call& Obj(RIOObject* o) { return Add(new ROCParam(o, nullptr)); }
    ROCParams& Args() { return *args_; }

private:
    Call& Add(ROCParam* p) {
        args_->AddTail(p);
        return *this;
    }
    // Run takes its Call by value. Copies share this one list, which lives until the last copy is
    // gone.
    std::shared_ptr<ROCParams> args_ = std::make_shared<ROCParams>();
};

// The class's record and table, set up once for the whole test program.
void SetUpClassOnce() {
    // The fixture asks for this before every test, but the initialiser of the static runs the
    // set-up on the first call only.
    static const bool done = (PepKivo::SetUp(), true);
    (void)done;
}

class PepKivoTest : public InstrumentFixture {
protected:
    void SetUp() override {
        SetUpClassOnce();
        InstrumentFixture::SetUp();
        wrapper_ = static_cast<PepKivo*>(PepKivo::Factory(instrument_.get()));
    }
    void TearDown() override {
        // Results can refer to objects inside the instrument, such as its settings, so they are
        // deleted before the base fixture takes the instrument down.
        for (ROCParam* r : results_) deleteROCParam(r);
        wrapper_->Release();
        // The sleep hook outlives a test, and the hooks set below capture locals or the fixture by
        // reference. It is emptied so that no later sleep calls into a finished test.
        hvSetSleepHook({});
        InstrumentFixture::TearDown();
    }
    using Method = int (PepKivo::*)(ROCParams*, ROCParam**);
    // The method's result; exceptions come back as their value.
    ROCParam* Run(Method method, Call call = Call()) {
        // Starts as null so that a method which answers no result at all can be told from one that
        // answers a value.
        ROCParam* result = nullptr;
        (wrapper_->*method)(&call.Args(), &result);
        results_.push_back(result);
        return result;
    }
    std::string Text(Method method, Call call = Call()) { return ValueText(Run(method, call)); }

    PepKivo* wrapper_ = nullptr;
    std::vector<ROCParam*> results_;
};

TEST_F(PepKivoTest, MethodTableHasEveryRowInOrder) {
    // The table ends with a row whose name is null, which is what the count below stops at.
    const PepFuncInfo* rows = wrapper_->GetMethodTable();
    unsigned count = 0;
    while (rows[count].name) ++count;
    EXPECT_EQ(count, PepKivo::kMethodCount);
    // Other method groups refer to rows by number: every name in its place.
    const std::vector<std::string> names{
        "Performance", "TempPerformance", "LoadPerformance", "LoadStartUp", "CreatePerformance", "Settings",
        "KivoCallBack", "CBSetParameter", "CBModuleChanged", "DisplayCount", "DisplayByIndex", "USBFlashOS",
        "USBReboot", "USBOpen", "USBIsOpen", "USBRefreshFeatures", "USBClose", "USBSendParameter",
        "USBGetParameter", "USBGetPreset", "USBSetPreset", "USBCreatePreset", "USBDeletePreset",
        "USBRenamePreset", "USBCreateBank", "USBDeleteBank", "USBRenameBank", "USBOpenPresetFile",
        "USBClosePresetFile", "ReleaseTempPreset", "USBGetPerformanceSnapshot", "USBFOpen", "USBFClose",
        "USBFSeek", "USBFTell", "USBFindFiles", "USBFindFolder", "USBFindFilesRecursive",
        "SearchResultByIndex", "USBCopyFile2Kivo", "USBCopyFile2PC", "USBGetVolumeAvailableSize",
        "USBGetVolumeSize", "USBGetVolumeStatus", "USBCreateDir", "USBDeleteDir", "USBDeleteFile", "USBFormat",
        "USBIsKivoOS", "USBIsKivoRecoveryOS", "USBIsNAMEOS", "USBIsNAMERecoveryOS", "USBKivoOSVersion",
        "USBManufacturer", "USBPlateType", "USBComType", "USBKivoPresetListVersion", "USBKivoModuleVersion",
        "USBKivoMenuPagesVersion", "USBKivoPerformanceVersion", "USBKivoExtension",
        "USBEnableParameterUpdateMessages", "USBStartPerformance", "USBKillPerformance",
        "USBPerformanceLoaded", "USBPollParameters", "USBRestarted", "USBNameID", "DRIVERManufacturer",
        "DRIVERProductID", "DRIVERVendorID", "CheckDumpFile", "SetStatusPad", "SetProject", "Test",
        "SetPresetAckPads", "SetPollOutVar"};
    std::vector<std::string> table;
    for (unsigned i = 0; i < count; ++i) table.push_back(rows[i].name);
    // Comparing the whole list shows a missing, added or swapped row; the single checks after it
    // pin some numbers outright, with row 76 as the last.
    EXPECT_EQ(table, names);
    EXPECT_STREQ(rows[0].name, "Performance");
    EXPECT_STREQ(rows[13].name, "USBOpen");
    EXPECT_STREQ(rows[18].name, "USBGetParameter");
    EXPECT_STREQ(rows[48].name, "USBIsKivoOS");
    EXPECT_STREQ(rows[71].name, "CheckDumpFile");
    EXPECT_STREQ(rows[76].name, "SetPollOutVar");
    EXPECT_STREQ(wrapper_->ClassName(), "PepKivo");
    EXPECT_STREQ(wrapper_->BaseClassName(), "PepKBasic");
}

TEST_F(PepKivoTest, OpenWaitsInStepsOfTenMillisecondsUpToItsTimeOut) {
    int sleeps = 0;
    // The hook takes the place of the real sleep, so the test counts the steps without waiting.
    // Each step has to be 0 seconds and 10,000,000 nanoseconds, which is 10 ms.
    hvSetSleepHook([&](long seconds, long nanoseconds) {
        EXPECT_EQ(seconds, 0);
        EXPECT_EQ(nanoseconds, 10000000);
        ++sleeps;
    });
    Sim().Disconnect();  // plugged out: the connection never comes
    struct Case {
        Call call;
        int sleeps;
    };
    Case cases[3];
    // With a time-out of 0 the open gives up without sleeping.
    cases[0].call.Int(0);
    cases[0].sleeps = 0;
    // A part of a step counts as a whole one: 25 ms takes three sleeps of 10 ms.
    cases[1].call.Int(25);
    cases[1].sleeps = 3;
    // No argument is given here, so the default applies: 100 sleeps of 10 ms make one second.
    cases[2].sleeps = 100;
    for (Case& c : cases) {
        sleeps = 0;
        EXPECT_EQ(Text(&PepKivo::USBOpen, c.call), "false");
        EXPECT_EQ(sleeps, c.sleeps);
    }
    EXPECT_EQ(Text(&PepKivo::USBOpen, Call().Str("x")), "error: PepArgTypeException PepKivo::USBOpen TimeOut 1 1");

    Sim().Connect();
    // The hook now delivers in place of sleeping, so what the simulation holds back can arrive
    // while USBOpen waits.
    hvSetSleepHook([&](long, long) { Deliver(); });
    EXPECT_EQ(Text(&PepKivo::USBOpen), "true");
    EXPECT_EQ(Text(&PepKivo::USBIsOpen), "true");
}

TEST_F(PepKivoTest, FeatureGetters) {
    EXPECT_EQ(Text(&PepKivo::USBKivoModuleVersion), "0");  // never read
    // The instrument has not been opened, so the read fails, and it leaves a default record
    // behind: the module version goes from 0 to 16777216, which is 0x01000000.
    EXPECT_EQ(Text(&PepKivo::USBRefreshFeatures), "false");
    EXPECT_EQ(Text(&PepKivo::USBKivoModuleVersion), "16777216");  // the default after a failed read
    EXPECT_EQ(Text(&PepKivo::USBIsKivoOS), "false");

    OpenConnected();
    // Except for 0x201, each value is 100 plus its index, so an answer tells which word a getter
    // reads: USBPlateType gives 101 and reads word 1. USBManufacturer reads word 7, where 0x201 is
    // 513.
    Sim().SetFeatures({100, 101, 102, 103, 104, 105, 106, 0x201, 108, 109, 110, 111, 112});
    EXPECT_EQ(Text(&PepKivo::USBRefreshFeatures), "true");
    struct Case {
        Method method;
        const char* answer;
    } cases[] = {
        {&PepKivo::USBPlateType, "101"},         {&PepKivo::USBComType, "102"},
        {&PepKivo::USBKivoExtension, "104"},     {&PepKivo::USBManufacturer, "513"},
        {&PepKivo::USBKivoOSVersion, "108"},     {&PepKivo::USBKivoPresetListVersion, "109"},
        {&PepKivo::USBKivoPerformanceVersion, "110"}, {&PepKivo::USBKivoModuleVersion, "111"},
        {&PepKivo::USBKivoMenuPagesVersion, "112"},   {&PepKivo::USBIsKivoOS, "false"},
        {&PepKivo::USBIsKivoRecoveryOS, "false"},     {&PepKivo::USBIsNAMEOS, "false"},
        {&PepKivo::USBIsNAMERecoveryOS, "true"},
    };
    // Of the four questions about the running system, this record answers true to one.
    for (const Case& c : cases) EXPECT_EQ(Text(c.method), c.answer);
    instrument_->Close();
    EXPECT_EQ(Text(&PepKivo::USBKivoMenuPagesVersion), "0");  // closing clears the record
}

TEST_F(PepKivoTest, ClosedAndDisconnectedAnswers) {
    struct Case {
        Method method;
        const char* closed;
    } cases[] = {
        {&PepKivo::USBIsOpen, "false"},           {&PepKivo::USBStartPerformance, "false"},
        {&PepKivo::USBKillPerformance, "false"},  {&PepKivo::USBPerformanceLoaded, "false"},
        {&PepKivo::USBEnableParameterUpdateMessages, "false"}, {&PepKivo::USBPollParameters, "false"},
        {&PepKivo::USBRestarted, "false"},        {&PepKivo::USBNameID, "-1"},
        {&PepKivo::DRIVERVendorID, "-1"},         {&PepKivo::DRIVERProductID, "-1"},
        {&PepKivo::DRIVERManufacturer, "-1"},     {&PepKivo::USBReboot, "false"},
        {&PepKivo::DisplayCount, "1"},
    };
    // Nothing has been opened at this point. Identifiers answer -1 and yes-or-no methods false,
    // while the display count is 1 even so.
    for (const Case& c : cases) EXPECT_EQ(Text(c.method), c.closed);
    // The parameter read answers false before it looks at its arguments.
    EXPECT_EQ(Text(&PepKivo::USBGetParameter, Call().Int(5)), "false");

    // Opened and then unplugged is a third state: the connection object exists but is not
    // connected, and several methods answer differently from the closed state above.
    OpenConnected();
    Sim().Disconnect();
    Deliver();
    EXPECT_EQ(Text(&PepKivo::USBKillPerformance), "true");  // a connection, though not connected
    EXPECT_EQ(Text(&PepKivo::USBStartPerformance), "false");
    // Null here, but false when closed: with a connection object present the method goes on and
    // has no result to give.
    EXPECT_EQ(Text(&PepKivo::USBEnableParameterUpdateMessages), "null");
    EXPECT_EQ(Text(&PepKivo::USBPollParameters, Call().Int(2)), "null");
    // The same call answered false while closed. With a connection the arguments are looked at,
    // and an integer in place of the UUID text is an error.
    EXPECT_EQ(Text(&PepKivo::USBGetParameter, Call().Int(5)),
              "error: PepArgTypeException PepKivo::USBGetParameter UUID 5 1");
    // There is one display, so index 9 is out of range and answers null, not an error.
    EXPECT_EQ(Text(&PepKivo::DisplayByIndex, Call().Int(9)), "null");
}

TEST_F(PepKivoTest, PerformanceOnTheInstrument) {
    OpenConnected();
    EXPECT_EQ(Text(&PepKivo::USBStartPerformance), "true");
    EXPECT_TRUE(Sim().PerformanceRunning());
    EXPECT_EQ(Text(&PepKivo::USBPerformanceLoaded), "true");
    // Changes what the simulation reports without stopping the performance, so the answer has to
    // come from asking the instrument, not from the start above.
    Sim().SetPerformanceLoaded(false);
    EXPECT_EQ(Text(&PepKivo::USBPerformanceLoaded), "false");
    Sim().ScriptNext(179, {Scripted::Kind::Reply, 180, {1}, false});  // one word only
    EXPECT_EQ(Text(&PepKivo::USBPerformanceLoaded), "false");
    EXPECT_EQ(Text(&PepKivo::USBKillPerformance), "true");
    EXPECT_FALSE(Sim().PerformanceRunning());
    EXPECT_EQ(Text(&PepKivo::USBPollParameters), "null");
    // Only the poll just before this line counts; the other calls in the test have not polled.
    EXPECT_EQ(Sim().PollCount(), 1u);
}

TEST_F(PepKivoTest, RestartedFlagIsReadAndCleared) {
    OpenConnected();
    // The answer is the flag as it stood before the call, true since the opening. The argument
    // then becomes its new value, which the next call shows.
    EXPECT_EQ(Text(&PepKivo::USBRestarted, Call().Bool(false)), "true");
    EXPECT_EQ(Text(&PepKivo::USBRestarted), "false");
    // Both changes happen before anything is delivered, and the reconnection must still set the
    // flag again.
    Sim().Disconnect();
    Sim().Connect();
    Deliver();
    EXPECT_EQ(Text(&PepKivo::USBRestarted), "true");
}

TEST_F(PepKivoTest, ParameterValuesRoundTripThroughTheInstrument) {
    OpenConnected();
    // The instrument holds a value for this key (stored with command 152).
    Sim().SendMessage(0, {});  // nothing: keeps the log simple
    UuidRef key;
    hvUuid uuid{};
    ASSERT_TRUE(hvStringToUuid("{A139A11D-C316-4181-ABCC-04BA89B92875}", uuid));
    key.SetUuid(uuid);
    // The context is part of the key: further down, the same UUID asked for without context 3
    // finds no value.
    key.contextId = 3;
    Variant value;
    value.SetInteger(77);
    // Stored through the instrument itself, because USBSendParameter accepts only a parameter
    // object.
    ASSERT_TRUE(instrument_->SendParameterValue(key, value, nullptr));
    EXPECT_EQ(Text(&PepKivo::USBGetParameter, Call().Str("{A139A11D-C316-4181-ABCC-04BA89B92875}").Int(3)), "77");
    // 0xC0000099 is code 153 with the two bits of an awaited command. The UUID takes four words:
    // its first group as it is, the next two as 0x4181C316 with the second group in the low half,
    // and the last eight bytes lowest first, so AB CC 04 BA becomes 0xBA04CCAB. The context is the
    // fifth word.
    EXPECT_EQ(LastCommand(),
              (std::vector<uint32_t>{0xC0000099, 5, 0xA139A11D, 0x4181C316, 0xBA04CCAB, 0x7528B989, 3}));
    // A key the instrument does not hold answers the empty value: no result.
    EXPECT_EQ(Run(&PepKivo::USBGetParameter, Call().Str("{A139A11D-C316-4181-ABCC-04BA89B92875}")), nullptr);
    // A reply without data, and below it no reply at all, answer false, which a script can tell
    // from the missing result of a key that has no value.
    Sim().ScriptNext(153, {Scripted::Kind::Reply, 155, {}, true});
    EXPECT_EQ(Text(&PepKivo::USBGetParameter, Call().Str("{A139A11D-C316-4181-ABCC-04BA89B92875}")), "false");
    Sim().ScriptNext(153, {Scripted::Kind::NoReply, 0, {}, false});
    EXPECT_EQ(Text(&PepKivo::USBGetParameter, Call().Str("{A139A11D-C316-4181-ABCC-04BA89B92875}")), "false");
}

TEST_F(PepKivoTest, CallbackObjectIsSwappedAndItsInstrumentRemembered) {
    ROCAlgo first, second;
    ROCPad pad;
    // The callback instrument is static, shared by all instruments, so an earlier test may have
    // left one set. Clearing it makes the check below prove that the call set it.
    CInstrument::SetCallbackInstrument(nullptr);
    EXPECT_EQ(Text(&PepKivo::KivoCallBack, Call().Obj(&first)), "null");
    EXPECT_EQ(CInstrument::CallbackInstrument(), instrument_.get());
    EXPECT_EQ(Run(&PepKivo::KivoCallBack)->Object(), &first);  // no argument: nothing changes
    // The call answers the object it replaces, so a script can put the earlier one back.
    EXPECT_EQ(Run(&PepKivo::KivoCallBack, Call().Obj(&second))->Object(), &first);
    // Cleared once more to show that setting a null callback object also records the instrument.
    CInstrument::SetCallbackInstrument(nullptr);
    EXPECT_EQ(Run(&PepKivo::KivoCallBack, Call().Obj(nullptr))->Object(), &second);
    EXPECT_EQ(wrapper_->CallbackObject().Object(), nullptr);
    EXPECT_EQ(CInstrument::CallbackInstrument(), instrument_.get());
    // The error names the class that was given, then the one that was wanted, then the position.
    EXPECT_EQ(Text(&PepKivo::KivoCallBack, Call().Obj(&pad)),
              "error: PepArgPTypeException PepKivo::KivoCallBack ROCPad ROCAlgo 1");
}

TEST_F(PepKivoTest, ParameterCallbacksGoToTheCallbackObjectWithTheInstrument) {
    // The module has just this one method, so the change notice sent below finds nothing to call.
    PepScriptObject* callback = PepScriptObject::NewModule({"KivoCBSetParameter"});
    ROCParam* held = new ROCParam(callback->Target(), callback);
    Run(&PepKivo::KivoCallBack, Call().Obj(callback->Target()));
    Run(&PepKivo::CBSetParameter, Call().Int(1).Str("module"));
    Run(&PepKivo::CBModuleChanged, Call().Int(2));  // the object has no such method
    // Exactly one call: the notice for which the object has no method is dropped without a trace.
    ASSERT_EQ(callback->Calls().size(), 1u);
    // The script's arguments are passed on in order, and the wrapper itself is added as the last
    // one.
    EXPECT_EQ(callback->Calls()[0], "KivoCBSetParameter(1, \"module\", <PepKivo>)");
    // The wrapper lets go of the callback object before the test deletes its own hold on it.
    Run(&PepKivo::KivoCallBack, Call().Obj(nullptr));
    deleteROCParam(held);
}

TEST_F(PepKivoTest, AckPadsAreBoundOnlyWhenEveryArgumentPasses) {
    ROCPad a, b, c, d, e;
    ROCAlgo notAPad;
    // Five good pads and a wrong sixth. The first pad staying null shows that all the arguments
    // are checked before one is bound.
    EXPECT_EQ(Text(&PepKivo::SetPresetAckPads, Call().Obj(&a).Obj(&b).Obj(&c).Obj(&d).Obj(&e).Obj(&notAPad)),
              "error: PepArgPTypeException PepKivo::SetPresetAckPads ROCAlgo ROCPad 6");
    EXPECT_EQ(instrument_->PadObject(CInstrument::Pad::PresetName), nullptr);
    // A null object is accepted as a pad, so this call binds the first five.
    EXPECT_EQ(Text(&PepKivo::SetPresetAckPads, Call().Obj(&a).Obj(&b).Obj(&c).Obj(&d).Obj(&e).Obj(nullptr)), "null");
    EXPECT_EQ(instrument_->PadObject(CInstrument::Pad::PresetName), &a);
    EXPECT_EQ(instrument_->PadObject(CInstrument::Pad::ModCID), &e);
    EXPECT_EQ(instrument_->PadObject(CInstrument::Pad::Roger), nullptr);
    EXPECT_EQ(Text(&PepKivo::SetPollOutVar, Call().Obj(&a)), "null");
    EXPECT_EQ(instrument_->PadObject(CInstrument::Pad::PollOut), &a);
    EXPECT_EQ(Text(&PepKivo::SetStatusPad, Call().Obj(&notAPad)),
              "error: PepArgPTypeException PepKivo::SetStatusPad ROCAlgo ROCPad 1");
}

TEST_F(PepKivoTest, SendParameterWantsAParameterWrapper) {
    ROCAlgo module;
    // Three kinds of failure are kept apart: a null object is a value error, an object of the
    // wrong class a dispatch error, and something that is not an object a type error.
    EXPECT_EQ(Text(&PepKivo::USBSendParameter, Call().Obj(nullptr)),
              "error: PepArgValueException PepKivo::USBSendParameter Parameter 1");
    EXPECT_EQ(Text(&PepKivo::USBSendParameter, Call().Obj(&module)),
              "error: PepArgDispatchException PepKivo::USBSendParameter ROCAlgo PepUnresolvedKivoParameter 1");
    EXPECT_EQ(Text(&PepKivo::USBSendParameter, Call().Int(1)),
              "error: PepArgTypeException PepKivo::USBSendParameter Parameter 11 1");
}

TEST_F(PepKivoTest, SettingsObjectIsTheSameEveryTime) {
    // Compares addresses: the script gets the instrument's own settings object, not a copy, and
    // asking again gives the same one.
    EXPECT_EQ(Run(&PepKivo::Settings)->Object(), &instrument_->Settings());
    EXPECT_EQ(Run(&PepKivo::Settings)->Object(), &instrument_->Settings());
}

class DumpFileTest : public PepKivoTest {
protected:
    // Writes the words to a temporary file in the byte order of the machine, lists it and removes
    // it. The listing goes to the debug output, so the capture has to exist before the method
    // runs.
    std::string List(const std::vector<uint32_t>& words) {
        std::string path = ::testing::TempDir() + "dump.ktbl";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(words.data(), 4, words.size(), f);
        std::fclose(f);
        DebugOutputCapture capture;
        Run(&PepKivo::CheckDumpFile, Call().Str(path.c_str()));
        std::remove(path.c_str());
        return capture.Text();
    }
};

TEST_F(DumpFileTest, ListsTheTableOfContents) {
    // On a little-endian machine the file starts with the bytes K, T, B, L, lowest byte first.
    const uint32_t KTBL = 0x4C42544B;
    // An entry is the name's length in words, the name, an offset and a size. The first is 1,
    // "Abc", 11, 1, and word 11 counted from the start of the file holds "DATA". Module1 takes two
    // name words and points at word 12, "KML". Its size of 4 is listed although one word is left
    // in the file.
    EXPECT_EQ(List({KTBL, 2, 1, 0x00636241, 11, 1, 2, 0x75646F4D, 0x0031656C, 12, 4, 0x41544144, 0x004C4D4B}),
              "\n magic: KTBL\n TOCcount: 2\nAbc : Offset   11, Size    1; found: DATA\n"
              "Module1 : Offset   12, Size    4; found: KML\n");
    // With another magic the listing ends there: the count of 5 is not shown.
    EXPECT_EQ(List({0x44434241, 5}), "\n magic: ABCD");

    // An over-long name shows its first 100 characters and is consumed whole;
    // the count promises five entries but the file ends after one.
    std::vector<uint32_t> longName{KTBL, 5, 30};
    // 30 words of four 'x' each make 120 characters, 20 more than are shown.
    for (int i = 0; i < 30; ++i) longName.push_back(0x78787878);
    // The offset 0 and size 9 come out right only if all 30 name words were consumed. Offset 0 is
    // the start of the file, so what is found there is the magic itself.
    longName.insert(longName.end(), {0, 9});
    EXPECT_EQ(List(longName), "\n magic: KTBL\n TOCcount: 5\n" + std::string(100, 'x') +
                                  " : Offset    0, Size    9; found: KTBL\n");
}

TEST_F(DumpFileTest, MissingFileShowsAnEmptyMagic) {
    DebugOutputCapture capture;
    // The heading is written even when the file cannot be opened, with nothing after it and no
    // count.
    Run(&PepKivo::CheckDumpFile, Call().Str("/nonexistent/dump"));
    EXPECT_EQ(capture.Text(), "\n magic: ");
}

}  // namespace
