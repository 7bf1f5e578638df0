/*
 * Binds script method names to C++ members and carries out the calls on the instrument behind the
 * script object. A typical method checks its arguments, fetches the instrument or its USB
 * connection, does the work and wraps the outcome in a ROCParam; the returned int is zero or the
 * error from the argument check. A missing instrument or connection is no error but gives an
 * answer such as false, 0, -1 or a null object. The object itself keeps a temporary performance
 * and the callback, which KivoCallBack stores and the two CB methods forward to.
 */
#include "plugin/pepkivo/instrument/PepKivo.h"

#include <cstring>
#include <new>

#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ScriptObject.h"
#include "platform/base/objects/ValueText.h"
#include "platform/hvwindows/Uuid.h"
#include "platform/hvwindows/hvSleep.h"
#include "plugin/core/instrument/DeviceCodes.h"
#include "plugin/core/files/DevicePath.h"
#include "plugin/core/files/DumpFileListing.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/instrument/UsbConnection.h"
#include "plugin/core/values/Variant.h"
#include "plugin/model/parameters/CUnresolvedParameter.h"
#include "plugin/model/parameters/InstrumentParameter.h"
#include "plugin/pepkivo/instrument/PepKivoRows.h"

namespace {

using ScriptArgs::Arg;

// Both times are in milliseconds. With the default of 1000 and a poll every 10, USBOpen sleeps at
// most 100 times.
constexpr long kDefaultOpenTimeOut = 1000;
constexpr long kOpenPollMs = 10;

}  // namespace

// Hands the table of script names and member pointers to SetUpScriptClass. The table is static, so
// it still exists after this returns. Since rows are referred to by their order, inserting or
// moving one shifts the position of those after it.
void PepKivo::SetUp() {
    // The rows in the order scripts and the other method groups refer to them.
    static const ScriptMethod<PepKivo> methods[] = {
        {"Performance", &PepKivo::Performance},
        {"TempPerformance", &PepKivo::TempPerformance},
        {"LoadPerformance", &PepKivo::LoadPerformance},
        {"LoadStartUp", &PepKivo::LoadStartUp},
        {"CreatePerformance", &PepKivo::CreatePerformance},
        {"Settings", &PepKivo::Settings},
        {"KivoCallBack", &PepKivo::KivoCallBack},
        {"CBSetParameter", &PepKivo::CBSetParameter},
        {"CBModuleChanged", &PepKivo::CBModuleChanged},
        {"DisplayCount", &PepKivo::DisplayCount},
        {"DisplayByIndex", &PepKivo::DisplayByIndex},
        {"USBFlashOS", &PepKivo::USBFlashOS},
        {"USBReboot", &PepKivo::USBReboot},
        {"USBOpen", &PepKivo::USBOpen},
        {"USBIsOpen", &PepKivo::USBIsOpen},
        {"USBRefreshFeatures", &PepKivo::USBRefreshFeatures},
        {"USBClose", &PepKivo::USBClose},
        {"USBSendParameter", &PepKivo::USBSendParameter},
        {"USBGetParameter", &PepKivo::USBGetParameter},
        {"USBGetPreset", &PepKivo::USBGetPreset},
        {"USBSetPreset", &PepKivo::USBSetPreset},
        {"USBCreatePreset", &PepKivo::USBCreatePreset},
        {"USBDeletePreset", &PepKivo::USBDeletePreset},
        {"USBRenamePreset", &PepKivo::USBRenamePreset},
        {"USBCreateBank", &PepKivo::USBCreateBank},
        {"USBDeleteBank", &PepKivo::USBDeleteBank},
        {"USBRenameBank", &PepKivo::USBRenameBank},
        {"USBOpenPresetFile", &PepKivo::USBOpenPresetFile},
        {"USBClosePresetFile", &PepKivo::USBClosePresetFile},
        {"ReleaseTempPreset", &PepKivo::ReleaseTempPreset},
        {"USBGetPerformanceSnapshot", &PepKivo::USBGetPerformanceSnapshot},
        {"USBFOpen", &PepKivo::USBFOpen},
        {"USBFClose", &PepKivo::USBFClose},
        {"USBFSeek", &PepKivo::USBFSeek},
        {"USBFTell", &PepKivo::USBFTell},
        {"USBFindFiles", &PepKivo::USBFindFiles},
        {"USBFindFolder", &PepKivo::USBFindFolder},
        {"USBFindFilesRecursive", &PepKivo::USBFindFilesRecursive},
        {"SearchResultByIndex", &PepKivo::SearchResultByIndex},
        {"USBCopyFile2Kivo", &PepKivo::USBCopyFile2Kivo},
        {"USBCopyFile2PC", &PepKivo::USBCopyFile2PC},
        {"USBGetVolumeAvailableSize", &PepKivo::USBGetVolumeAvailableSize},
        {"USBGetVolumeSize", &PepKivo::USBGetVolumeSize},
        {"USBGetVolumeStatus", &PepKivo::USBGetVolumeStatus},
        {"USBCreateDir", &PepKivo::USBCreateDir},
        {"USBDeleteDir", &PepKivo::USBDeleteDir},
        {"USBDeleteFile", &PepKivo::USBDeleteFile},
        {"USBFormat", &PepKivo::USBFormat},
        {"USBIsKivoOS", &PepKivo::USBIsKivoOS},
        {"USBIsKivoRecoveryOS", &PepKivo::USBIsKivoRecoveryOS},
        {"USBIsNAMEOS", &PepKivo::USBIsNAMEOS},
        {"USBIsNAMERecoveryOS", &PepKivo::USBIsNAMERecoveryOS},
        {"USBKivoOSVersion", &PepKivo::USBKivoOSVersion},
        {"USBManufacturer", &PepKivo::USBManufacturer},
        {"USBPlateType", &PepKivo::USBPlateType},
        {"USBComType", &PepKivo::USBComType},
        {"USBKivoPresetListVersion", &PepKivo::USBKivoPresetListVersion},
        {"USBKivoModuleVersion", &PepKivo::USBKivoModuleVersion},
        {"USBKivoMenuPagesVersion", &PepKivo::USBKivoMenuPagesVersion},
        {"USBKivoPerformanceVersion", &PepKivo::USBKivoPerformanceVersion},
        {"USBKivoExtension", &PepKivo::USBKivoExtension},
        {"USBEnableParameterUpdateMessages", &PepKivo::USBEnableParameterUpdateMessages},
        {"USBStartPerformance", &PepKivo::USBStartPerformance},
        {"USBKillPerformance", &PepKivo::USBKillPerformance},
        {"USBPerformanceLoaded", &PepKivo::USBPerformanceLoaded},
        {"USBPollParameters", &PepKivo::USBPollParameters},
        {"USBRestarted", &PepKivo::USBRestarted},
        {"USBNameID", &PepKivo::USBNameID},
        {"DRIVERManufacturer", &PepKivo::DRIVERManufacturer},
        {"DRIVERProductID", &PepKivo::DRIVERProductID},
        {"DRIVERVendorID", &PepKivo::DRIVERVendorID},
        {"CheckDumpFile", &PepKivo::CheckDumpFile},
        {"SetStatusPad", &PepKivo::SetStatusPad},
        {"SetProject", &PepKivo::SetProject},
        {"Test", &PepKivo::Test},
        {"SetPresetAckPads", &PepKivo::SetPresetAckPads},
        {"SetPollOutVar", &PepKivo::SetPollOutVar},
    };
    // Adding or removing a row without adjusting kMethodCount stops the build here.
    static_assert(sizeof methods / sizeof methods[0] == kMethodCount, "every row of the table");
    SetUpScriptClass<PepKivo>("PepKivo", "PepKBasic", methods);
}

// Starts with no callback object, so CBSetParameter and CBModuleChanged do nothing until
// KivoCallBack has stored one.
PepKivo::PepKivo() { callback_.SetRIOPtr(nullptr); }
PepKivo::~PepKivo() = default;


namespace {
// Folds "no instrument" and "no connection" into one null answer, so callers need a single test.
CUsbConnection* ConnectionOf(CInstrument* instrument) {
    return instrument ? instrument->Connection() : nullptr;
}
}  // namespace

// --- performances -----------------------------------------------------------

int PepKivo::Performance(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    return AnswerObject(result, instrument ? instrument->CurrentPerformance() : nullptr);
}

int PepKivo::TempPerformance(ROCParams*, ROCParam** result) {
    // The temporary performance is a member of this object, so the pointer is never null and no
    // instrument is needed. It must not be used once this object is gone.
    return AnswerObject(result, &tempPerformance_);
}

namespace {
// Replaces the instrument's current performance by the one read from the
// file (none when it cannot be read), bound to the instrument, with its DSP
// step unless it is turned off.
CPerformance* LoadCurrentPerformance(CInstrument* instrument, const char* path, bool wakeUp,
                                     bool dspStep) {
    if (!instrument) return nullptr;
    // The old performance is dropped before the file is read, so a failed load leaves the
    // instrument with none instead of the previous one.
    instrument->SetCurrentPerformance(nullptr);
    CPerformance* performance = CPerformance::LoadFile(path, wakeUp);
    if (performance) {
        // The performance is bound to its instrument before LoadDSPDump runs, and it becomes the
        // current one only after that step.
        performance->Instrument = instrument;
        if (dspStep) performance->LoadDSPDump();
    }
    // Also reached with null after a failed load, which leaves the instrument without a
    // performance.
    instrument->SetCurrentPerformance(performance);
    return performance;
}

// An argument left out counts as true. LoadPerformance with only a file name therefore wakes the
// performance up and loads its DSP dump; a script has to pass false to skip either step.
bool OptionalFlag(ROCParams* args, uint32_t position) {
    return !args || !args->Has(position) || args->Arg(position)->Bool();
}
}  // namespace

int PepKivo::LoadPerformance(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(LoadPerformance),
                                      {{"Filename", ROC_STRING}, {"WakeUp", ROC_BOOL, true},
                                       {"LoadDSPDump", ROC_BOOL, true}}))
        return error;
    // Positions count from 1: the file name is 1, WakeUp is 2 and LoadDSPDump is 3.
    return AnswerObject(result, LoadCurrentPerformance(Instrument(), args->Arg(1)->String(),
                                                       OptionalFlag(args, 2), OptionalFlag(args, 3)));
}

int PepKivo::LoadStartUp(ROCParams*, ROCParam** result) {
    // Follows the same path as LoadPerformance with a fixed file and both steps switched on, so
    // here too the old performance is gone even if the file cannot be read.
    return AnswerObject(result, LoadCurrentPerformance(Instrument(), "STARTUP/STARTUP.KPF", true, true));
}

int PepKivo::CreatePerformance(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    if (!instrument) return AnswerObject(result, nullptr);
    instrument->SetCurrentPerformance(nullptr);
    // The nothrow form gives null when memory runs out. That null then passes through the lines
    // below and reaches the script as a null object, with the old performance already dropped.
    CPerformance* performance = new (std::nothrow) CPerformance();
    if (performance) performance->Instrument = instrument;
    instrument->SetCurrentPerformance(performance);
    return AnswerObject(result, performance);
}

// --- settings, callbacks, display ------------------------------------------

int PepKivo::Settings(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    // The script is given the instrument's own settings object by address, so it depends on the
    // instrument staying alive.
    return AnswerObject(result, instrument ? &instrument->Settings() : nullptr);
}

// Reads and optionally replaces the callback. The answer is built from the old callback before the
// new one is stored, so a script can keep it and put it back later. Called without an argument, it
// only reads.
int PepKivo::KivoCallBack(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(KivoCallBack),
                                      {{"NewKivoCallBack", ROC_OBJECT, true, "ROCAlgo"}}))
        return error;
    *result = newROCParam(callback_.Object());
    if (ROCParam* given = args ? args->Arg(1) : nullptr) {
        // This is set on the CInstrument class, not on one object, so the last PepKivo to be given
        // a callback decides which instrument is the callback instrument.
        CInstrument::SetCallbackInstrument(Instrument());
        callback_.SetRIOPtr(given->Object(), given->Dispatch());
    }
    return 0;
}

namespace {
// Appends the instrument to the list and calls the method on the callback
// object's script wrapper, when it has one.
void ForwardToCallback(const ROCParam& callback, CInstrument* instrument, ROCParams* args,
                       const char* method) {
    RIOObject* object = callback.Object();
    // Dispatcher is asked only for an object that exists; a callback without an object ends at the
    // next test.
    PepDispatch* wrapper = object ? Dispatcher(object) : nullptr;
    if (!wrapper || !args) return;
    // The instrument goes onto the caller's own list, behind the arguments already there: a call
    // with two arguments reaches the callback with three. Without an instrument the added
    // parameter holds a null object.
    args->AddTail(newROCParam(static_cast<RIOObject*>(instrument)));
    // A callback class that does not define the method is passed over without an error.
    PepCallVirtualMethodVoidIfExists(wrapper, method, args);
}
}  // namespace

int PepKivo::CBSetParameter(ROCParams* args, ROCParam** result) {
    // The arguments are passed on unchecked, and the script gets the same empty answer whether or
    // not a callback was there to receive them.
    ForwardToCallback(callback_, Instrument(), args, "KivoCBSetParameter");
    return AnswerNothing(result);
}

int PepKivo::CBModuleChanged(ROCParams* args, ROCParam** result) {
    // Differs from CBSetParameter only in the method name it calls on the callback object.
    ForwardToCallback(callback_, Instrument(), args, "KivoCBModuleChanged");
    return AnswerNothing(result);
}

int PepKivo::DisplayCount(ROCParams*, ROCParam** result) { return AnswerLong(result, 1); }

int PepKivo::DisplayByIndex(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(DisplayByIndex), {{"Index", ROC_INT}}))
        return error;
    return AnswerObject(result, nullptr);
}

// --- connection ---------------------------------------------------------------

int PepKivo::USBFlashOS(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBFlashOS),
                                      {{"SourceFile", ROC_STRING},
                                       {"NewKivoCallBack", ROC_OBJECT, true, "ROCAlgo"}}))
        return error;
    CInstrument* instrument = Instrument();
    // The callback is optional, so its parameter goes to FlashOS as it is, without being opened
    // here. Without an instrument the && stops before any argument is read.
    return Answer(result, instrument && instrument->FlashOS(args->Arg(1)->String(), args->Arg(2)));
}

int PepKivo::USBReboot(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    return Answer(result, instrument && instrument->Reboot());
}

// Opens the instrument and waits for it to connect. The wait ends when it is connected, when it
// has no connection object any more, or when the time is used up. In each case the answer is the
// state at that moment.
int PepKivo::USBOpen(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBOpen), {{"TimeOut", ROC_INT, true}}))
        return error;
    CInstrument* instrument = Instrument();
    if (!instrument) return Answer(result, false);
    instrument->Open();
    ROCParam* given = args ? args->Arg(1) : nullptr;
    // A TimeOut of zero or less means no waiting: the state right after Open is the answer.
    if (given && given->Long() < 1) return Answer(result, instrument->IsConnected());
    long remaining = given ? static_cast<long>(given->Long()) : kDefaultOpenTimeOut;
    while (instrument->Connection() && !instrument->IsConnected()) {
        // 10 * 1000000 expresses the ten milliseconds in nanoseconds.
        hvSleep(0, kOpenPollMs * 1000000);
        // Only the nominal sleep is counted, in whole steps. A TimeOut of 25 goes to 15, 5 and -5,
        // so it allows three sleeps, about 30 milliseconds.
        remaining -= kOpenPollMs;
        if (remaining <= 0) break;
    }
    // The state is asked again after the loop, so a connection made during the last sleep still
    // counts.
    return Answer(result, instrument->IsConnected());
}

int PepKivo::USBIsOpen(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    // Only reports the state; unlike USBOpen it neither opens nor waits.
    return Answer(result, instrument && instrument->IsConnected());
}

int PepKivo::USBRefreshFeatures(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    return Answer(result, instrument && instrument->RefreshFeatures());
}

int PepKivo::USBClose(ROCParams*, ROCParam** result) {
    // Closing without an instrument does nothing and gives the same empty answer.
    if (CInstrument* instrument = Instrument()) instrument->Close();
    return AnswerNothing(result);
}

int PepKivo::USBSendParameter(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBSendParameter), {{"Parameter", ROC_OBJECT}}))
        return error;
    RIOObject* parameter = args->Arg(1)->Object();
    // Check has accepted the argument, but the object inside it can still be null, and that is
    // reported as a bad value before it is used.
    if (!parameter) return PepArgValueException(result, LABEL(USBSendParameter), "Parameter", 1);
    // The script class is tested through the wrapper. PepIsKindOf also accepts classes derived
    // from PepUnresolvedKivoParameter, and a mismatch is reported with the type the object really
    // has.
    PepDispatch* wrapper = Dispatcher(parameter);
    if (!wrapper || !PepIsKindOf(wrapper, "PepUnresolvedKivoParameter"))
        return PepArgDispatchException(result, LABEL(USBSendParameter), parameter->GetTypeName(),
                                       "PepUnresolvedKivoParameter", 1);
    // The script class says nothing certain about the C++ type, so that is tested separately. A
    // failed cast gives null and the answer false, not an exception.
    auto* core = dynamic_cast<CUnresolvedParameter*>(parameter);
    CInstrument* instrument = Instrument();
    return Answer(result, core && instrument && SendParameterToInstrument(*instrument, *core, nullptr));
}

// Asks the instrument for a parameter's value and answers it as a script value. The connection is
// tested before the arguments, so without one the answer is false whatever was passed.
int PepKivo::USBGetParameter(ROCParams* args, ROCParam** result) {
    CInstrument* instrument = Instrument();
    CUsbConnection* connection = ConnectionOf(instrument);
    if (!connection) return Answer(result, false);
    if (int error = ScriptArgs::Check(args, result, LABEL(USBGetParameter),
                                      {{"UUID", ROC_STRING}, {"ContextID", ROC_INT, true},
                                       {"DataType", ROC_INT, true}}))
        return error;
    hvUuid uuid{};
    // Text that does not parse as a UUID is answered with false before anything is sent.
    if (!hvStringToUuid(wxString::FromUTF8(args->Arg(1)->String()), uuid)) return Answer(result, false);
    // The payload is five words: the 16 bytes of the UUID fill words 0 to 3 and the ContextID goes
    // into word 4.
    InPlaceCommand<5> command{DeviceCode::kGetParameter, 5, {}};
    std::memcpy(command.payload, uuid.bytes, 16);
    // A ContextID that is left out is sent as 0.
    command.payload[4] = args->Has(2) ? static_cast<uint32_t>(args->Arg(2)->Long()) : 0;
    // Starts out empty, so that if Send fails before filling it, FreeReply below sees null and not
    // a stray pointer. From here on each way out of the method calls FreeReply once.
    KivoUSBAckBuffer reply{0, 0, nullptr};
    if (!connection->Send(command, &reply)) {
        FreeReply(reply);
        return Answer(result, false);
    }
    *result = nullptr;
    // With any other reply code the result stays null, so the script can tell "no value" from the
    // false that stands for a failed request.
    if (reply.code == DeviceCode::kParameterValue) {
        if (!reply.data || reply.wordCount == 0) {
            FreeReply(reply);
            return Answer(result, false);  // a value reply without its value
        }
        Variant value;
        MemoryWordStream stream;
        // The words belong to the reply. They are detached from the stream again before FreeReply
        // gives them up, so the stream is not left holding released memory.
        stream.Attach(reply.data, reply.wordCount);
        value.Read(stream);
        stream.Detach();
        *result = value.NewROCParam();
    }
    FreeReply(reply);
    return 0;
}

// --- features ---------------------------------------------------------------

int PepKivo::FeatureWord(ROCParam** result, unsigned word) {
    CInstrument* instrument = Instrument();
    return AnswerLong(result, instrument ? static_cast<long>(instrument->Features()[word]) : 0);
}

int PepKivo::OsIs(ROCParam** result, uint32_t osId) {
    CInstrument* instrument = Instrument();
    // Compares the same word that USBManufacturer hands out as a number. Without an instrument the
    // answer is false for every ID.
    return Answer(result, instrument && instrument->Features()[InstrumentFeatures::kOsId] == osId);
}

int PepKivo::USBIsKivoOS(ROCParams*, ROCParam** r) { return OsIs(r, InstrumentFeatures::kKivoOS); }
int PepKivo::USBIsKivoRecoveryOS(ROCParams*, ROCParam** r) { return OsIs(r, InstrumentFeatures::kKivoRecoveryOS); }
int PepKivo::USBIsNAMEOS(ROCParams*, ROCParam** r) { return OsIs(r, InstrumentFeatures::kNameOS); }
int PepKivo::USBIsNAMERecoveryOS(ROCParams*, ROCParam** r) { return OsIs(r, InstrumentFeatures::kNameRecoveryOS); }
int PepKivo::USBKivoOSVersion(ROCParams*, ROCParam** r) { return FeatureWord(r, InstrumentFeatures::kOsVersion); }
// The number given is the OS ID word; DRIVERManufacturer takes its answer from the instrument's
// GetManufacturerIndex instead.
int PepKivo::USBManufacturer(ROCParams*, ROCParam** r) { return FeatureWord(r, InstrumentFeatures::kOsId); }
int PepKivo::USBPlateType(ROCParams*, ROCParam** r) { return FeatureWord(r, InstrumentFeatures::kPlateType); }
int PepKivo::USBComType(ROCParams*, ROCParam** r) { return FeatureWord(r, InstrumentFeatures::kComType); }
int PepKivo::USBKivoPresetListVersion(ROCParams*, ROCParam** r) {
    return FeatureWord(r, InstrumentFeatures::kPresetListVersion);
}
int PepKivo::USBKivoModuleVersion(ROCParams*, ROCParam** r) {
    return FeatureWord(r, InstrumentFeatures::kModuleVersion);
}
int PepKivo::USBKivoMenuPagesVersion(ROCParams*, ROCParam** r) {
    return FeatureWord(r, InstrumentFeatures::kMenuPagesVersion);
}
int PepKivo::USBKivoPerformanceVersion(ROCParams*, ROCParam** r) {
    return FeatureWord(r, InstrumentFeatures::kPerformanceVersion);
}
int PepKivo::USBKivoExtension(ROCParams*, ROCParam** r) { return FeatureWord(r, InstrumentFeatures::kExtension); }

// --- the instrument's performance and updates -------------------------------

int PepKivo::USBEnableParameterUpdateMessages(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBEnableParameterUpdateMessages),
                                      {{"Enable", ROC_BOOL, true}}))
        return error;
    CUsbConnection* connection = ConnectionOf(Instrument());
    if (!connection) return Answer(result, false);
    // Called without an argument this switches the updates on; a script must pass false to switch
    // them off.
    connection->EnableParameterUpdates(args && args->Has(1) ? args->Arg(1)->Bool() : true);
    // Success gives an empty answer, so false from this method means that there was no connection.
    return AnswerNothing(result);
}

int PepKivo::USBStartPerformance(ROCParams*, ROCParam** result) {
    CUsbConnection* connection = ConnectionOf(Instrument());
    // StartPerformance reports success as 0, hence the comparison that turns it into true.
    return Answer(result, connection && connection->StartPerformance() == 0);
}

int PepKivo::USBKillPerformance(ROCParams*, ROCParam** result) {
    CUsbConnection* connection = ConnectionOf(Instrument());
    if (!connection) return Answer(result, false);
    connection->KillPerformance();
    // True says that there was a connection to pass the request to, not how the request ended.
    return Answer(result, true);
}

int PepKivo::USBPerformanceLoaded(ROCParams*, ROCParam** result) {
    CUsbConnection* connection = ConnectionOf(Instrument());
    if (!connection) return Answer(result, false);
    InPlaceCommand<0> command{DeviceCode::kPerformanceLoaded, 0, {0}};
    KivoUSBAckBuffer reply{0, 0, nullptr};
    // Counts as loaded only if the send succeeds and the reply has the right code, exactly two
    // words and a nonzero first word. The order matters: data[0] is read only once the count and
    // the pointer have been tested. A first word of 1 gives true, 0 gives false.
    bool loaded = connection->Send(command, &reply) && reply.code == DeviceCode::kPerformanceState &&
                  reply.wordCount == 2 && reply.data && reply.data[0] != 0;
    // The reply is freed on success and failure alike, after its words have been read into loaded.
    FreeReply(reply);
    return Answer(result, loaded);
}

int PepKivo::USBPollParameters(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBPollParameters), {{"EnableCount", ROC_INT, true}}))
        return error;
    CUsbConnection* connection = ConnectionOf(Instrument());
    if (!connection) return Answer(result, false);
    // An EnableCount that is left out becomes 1.
    connection->PollParameters(args && args->Has(1) ? static_cast<uint32_t>(args->Arg(1)->Long()) : 1);
    return AnswerNothing(result);
}

int PepKivo::USBRestarted(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBRestarted), {{"WaitForRestart", ROC_BOOL, true}}))
        return error;
    CUsbConnection* connection = ConnectionOf(Instrument());
    // The flag is read before the next line can overwrite it, so the script gets the old state
    // even when it sets a new one. Swapping the two lines would only echo the argument.
    bool restarted = connection && connection->Restarted();
    // Stores the given flag on the connection; nothing in this method waits. Without an argument
    // the flag stays as it is.
    if (connection && args && args->Has(1)) connection->SetRestarted(args->Arg(1)->Bool());
    return Answer(result, restarted);
}

int PepKivo::USBNameID(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(USBNameID), {{"NewNameID", ROC_INT, true}}))
        return error;
    CInstrument* instrument = Instrument();
    // Read before the new ID is stored, so a call that sets the ID answers the previous one. -1
    // stands for no instrument.
    long id = instrument ? instrument->GetNameID() : -1;
    if (instrument && args && args->Has(1)) instrument->SetNameID(static_cast<int32_t>(args->Arg(1)->Long()));
    return AnswerLong(result, id);
}

int PepKivo::DRIVERManufacturer(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    // The three DRIVER methods answer -1 without an instrument, where the feature words answer 0.
    return AnswerLong(result, instrument ? instrument->GetManufacturerIndex() : -1);
}

int PepKivo::DRIVERProductID(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    return AnswerLong(result, instrument ? instrument->GetProductID() : -1);
}

int PepKivo::DRIVERVendorID(ROCParams*, ROCParam** result) {
    CInstrument* instrument = Instrument();
    return AnswerLong(result, instrument ? instrument->GetVendorID() : -1);
}

// --- dump files, pads and the project --------------------------------------

int PepKivo::CheckDumpFile(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(CheckDumpFile), {{"Path", ROC_STRING}}))
        return error;
    // Works on the path alone and needs no instrument; the script receives no outcome.
    ListDumpFile(args->Arg(1)->String());
    return AnswerNothing(result);
}

int PepKivo::SetStatusPad(ROCParams* args, ROCParam** result) {
    // The false makes the pad mandatory, and the fourth field names the script class the object
    // must have.
    if (int error = ScriptArgs::Check(args, result, LABEL(SetStatusPad), {{"Pad", ROC_OBJECT, false, "ROCPad"}}))
        return error;
    if (CInstrument* instrument = Instrument()) instrument->SetStatusPad(args->Arg(1)->Object());
    return AnswerNothing(result);
}

int PepKivo::SetProject(ROCParams* args, ROCParam** result) {
    if (int error = ScriptArgs::Check(args, result, LABEL(SetProject), {{"Project", ROC_OBJECT, false, "ROCAlgo"}}))
        return error;
    // As with SetStatusPad, the object is dropped without an error when there is no instrument to
    // take it.
    if (CInstrument* instrument = Instrument()) instrument->SetProject(args->Arg(1)->Object());
    return AnswerNothing(result);
}
