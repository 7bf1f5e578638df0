/*
 * Frames commands for the device and turns its messages into pad values and host parameters. The
 * Send variants meet in SendWords, which brackets the call, checks the connection, writes the
 * words and waits for a reply if the caller gave a record. In the other direction OnMessage passes
 * the library's data to HandleMessage, which sorts it by code. OnConnect and OnDisconnect keep the
 * flag that SendWords tests; WriteCommandWords, ReadBlock and WriteBlock do not look at it.
 */
#include "plugin/core/instrument/UsbConnection.h"

#include "platform/base/pads/HostSignals.h"
#include "platform/base/objects/ROCAtom.h"
#include "platform/base/objects/ROCParam.h"
#include "plugin/core/instrument/DeviceCodes.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"

namespace {

// ROCAtom::SimCall 11 before a bracketed send and 12 after it, on every way out.
class SimCallBracket {
public:
    SimCallBracket() { ROCAtom::SimCall(11); }
    ~SimCallBracket() { ROCAtom::SimCall(12); }
    SimCallBracket(const SimCallBracket&) = delete;
    SimCallBracket& operator=(const SimCallBracket&) = delete;
};

// Where the elements of an acknowledgement array go, by position.
const CInstrument::Pad kAckArrayPads[5] = {
    CInstrument::Pad::PresetName, CInstrument::Pad::PresetBankIdx, CInstrument::Pad::PresetIdx,
    CInstrument::Pad::ModCID, CInstrument::Pad::PresetListIdx,
};

// An element that holds no value (empty, or one the host could not take)
// tells its pad nothing.
bool IsNullValue(const ROCParam* value) {
    // A value of type none that still has a size is not null and does go to its pad.
    return !value || (value->IsType(ROC_NONE) && value->GetSize() == 0);
}

}  // namespace

void FreeReply(KivoUSBAckBuffer& reply) {
    KivoFreeData(reply.data);
    // Clearing the pointer after the free keeps a second call from freeing the same data again.
    reply = KivoUSBAckBuffer{0, 0, nullptr};
}

CUsbConnection::CUsbConnection(CInstrument* owner) : KivoUser(-1), owner_(owner) {}

// Must happen here: once the base destructor runs, the overrides that the callbacks call are gone.
CUsbConnection::~CUsbConnection() { Stop(); }

// Only the payload write carries the final true, so it is made even when count is 0 and then has
// no bytes. The write statuses are not reported to the caller.
void CUsbConnection::WriteCommandWords(uint32_t codeWord, uint32_t count, const uint32_t* payload) {
    unsigned long status = 0;
    WriteCommand(&codeWord, 4, &status, false);
    WriteCommand(&count, 4, &status, false);
    WriteCommand(payload, count * 4ul, &status, true);
}

bool CUsbConnection::SendWords(uint32_t code, uint32_t count, const uint32_t* payload,
                               KivoUSBAckBuffer* reply) {
    // Stands before the connection check, so a refused send also makes both SimCalls.
    SimCallBracket bracket;
    if (!connected_.load()) return false;
    // The reply bits are added only when a record is given; a caller without one must set them
    // itself to get an answer.
    WriteCommandWords(reply ? code | DeviceCode::kReplyBits : code, count, payload);
    if (!reply) return true;
    return ReadCommandAck(reply, nullptr, -1) == 0;
}

bool CUsbConnection::Send(const uint32_t* command, KivoUSBAckBuffer* reply) {
    return SendWords(command[0], command[1], command + 2, reply);
}

bool CUsbConnection::SendFrom(const DeviceCommand& command, KivoUSBAckBuffer* reply) {
    return SendWords(command.code, command.wordCount, command.payload, reply);
}

bool CUsbConnection::EnableParameterUpdates(bool enable) {
    if (enable)
        EnableKivoSending();
    else
        DisableKivoSending();
    return true;
}

bool CUsbConnection::PollParameters(uint32_t enableCount) {
    InPlaceCommand<1> command{DeviceCode::kPollParameters, 1, {enableCount}};
    return Send(command, nullptr);
}

bool CUsbConnection::KillPerformance() {
    InPlaceCommand<0> command{DeviceCode::kKillPerformance, 0, {0}};
    return Send(command, nullptr);
}

// Sets the reply bits itself and sends without a record, so the bracket closes before the wait for
// the answer begins. A result of -1 means not connected, no acknowledgement or an empty reply.
int32_t CUsbConnection::StartPerformance() {
    InPlaceCommand<0> command{DeviceCode::kStartPerformance | DeviceCode::kReplyBits, 0, {0}};
    if (!Send(command, nullptr)) return -1;
    KivoUSBAckBuffer reply{0, 0, nullptr};
    int32_t answer = -1;
    if (ReadCommandAck(&reply, nullptr, -1) == 0 && reply.wordCount >= 1 && reply.data)
        answer = static_cast<int32_t>(reply.data[0]);
    // Runs after a failed wait as well, since the record may hold data by then.
    FreeReply(reply);
    return answer;
}

unsigned long CUsbConnection::ReadBlock(void* buffer, unsigned long byteCount, long waitMs) {
    unsigned long received = 0;
    ReadCommand(buffer, byteCount, &received, waitMs);
    return received;
}

unsigned long CUsbConnection::WriteBlock(const void* data, unsigned long byteCount) {
    // Starts with all bits set, so a status that was never filled in does not look like 0.
    unsigned long status = static_cast<unsigned long>(-1);
    WriteCommand(data, byteCount, &status, true);
    return status;
}

bool CUsbConnection::OnQueryRemove(long) { return true; }

void CUsbConnection::OnSendingChanged(long, long) {}

bool CUsbConnection::OnConnect() {
    // Set on every connection; only SetRestarted can lower it.
    restarted_.store(true);
    // The status pad hears the connection before a waiter sees the flag, so
    // what a script prints after USBOpen comes after the pad's value.
    bool answer = owner_ ? owner_->OnConnected() : true;
    connected_.store(true);
    return answer;
}

long CUsbConnection::OnDisconnect() {
    // The reverse of connecting: the flag falls first, so new sends are refused before the owner
    // hears of the loss.
    connected_.store(false);
    if (owner_) owner_->OnDisconnected();
    return -1;
}

void CUsbConnection::OnMessage(KivoUSBAckBuffer* message) {
    if (!message) return;
    KivoUSBAckBuffer copy = *message;  // the data stays with the library
    HandleMessage(copy);
}

void CUsbConnection::HandleMessage(const KivoUSBAckBuffer& message) {
    // The range check needs kSetParameter to be the lowest and kPollOutOff the highest code
    // handled below; a case outside them would never be reached.
    if (!owner_ || message.code < DeviceCode::kSetParameter || message.code > DeviceCode::kPollOutOff)
        return;
    // A message without data counts as zero words, whatever its count says.
    const uint32_t words = message.data ? message.wordCount : 0;
    switch (message.code) {
    case DeviceCode::kSetParameter: {
        UuidRef key;
        Variant value;
        ReadKeyAndValue(message, key, value);
        if (ROCParam* hostValue = value.NewROCParam()) {
            // The host's key is the four UUID words followed by the context id.
            const uint32_t keyWords[5] = {key.uuid[0], key.uuid[1], key.uuid[2], key.uuid[3], key.contextId};
            ROCAlgo::AddUpdateAlgo(keyWords, hostValue);
            deleteROCParam(hostValue);
        }
        break;
    }
    case DeviceCode::kPresetAckValues: {
        Variant value;
        {
            MemoryWordStream stream;
            stream.Attach(message.data, words);
            value.Read(stream);
            // The words belong to the message, so the stream lets go of them before it is
            // destroyed.
            stream.Detach();
        }
        ROCParam* hostValue = value.NewROCParam();
        if (!hostValue) break;
        if (hostValue->IsType(ROC_ARRAY)) {
            // Elements are matched by position: an array of two fills only PresetName and
            // PresetBankIdx, and elements after the fifth are ignored.
            for (uint32_t k = 0; k < 5; ++k)
                if (k < hostValue->ElementCount())
                    if (ROCParam* element = hostValue->Element(k); !IsNullValue(element))
                        owner_->SendToPad(kAckArrayPads[k], element);
            // Roger follows the pads it reports on, here and for the indexes below. It gets 1
            // after values, 2 after indexes and 3 when done.
            owner_->SendIntegerToPad(CInstrument::Pad::Roger, 1);
        }
        deleteROCParam(hostValue);
        break;
    }
    case DeviceCode::kPresetAckDone:
        owner_->SendIntegerToPad(CInstrument::Pad::Roger, 3);
        break;
    case DeviceCode::kPresetAckIndexes:
        // With fewer than three words no pad changes, and Roger stays silent too.
        if (words < 3) break;
        owner_->SendIntegerToPad(CInstrument::Pad::PresetBankIdx, message.data[1]);
        owner_->SendIntegerToPad(CInstrument::Pad::PresetIdx, message.data[2]);
        owner_->SendIntegerToPad(CInstrument::Pad::ModCID, message.data[0]);
        owner_->SendIntegerToPad(CInstrument::Pad::Roger, 2);
        break;
    case DeviceCode::kPollOutOn:
    case DeviceCode::kPollOutOff:
        owner_->SendBooleanToPad(CInstrument::Pad::PollOut, message.code == DeviceCode::kPollOutOn);
        break;
    default:
        break;  // 169 carries debugging text; the rest are not ours
    }
}
