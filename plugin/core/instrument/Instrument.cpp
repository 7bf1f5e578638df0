/*
 * Ties one instrument's USB connection, file-and-flash client and host pads together. Open builds
 * the connection, then the client on top of it, and Close takes them down in reverse; in between,
 * requests go out as word arrays of code, payload count and payload, and replies are checked for
 * length before use. Calls made while closed return a failure value instead of reaching the
 * device. Connection events and other values travel the other way, to pads guarded by one lock
 * that is not recursive, so a method holding it must not call another that takes it.
 */
#include "plugin/core/instrument/Instrument.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/base/pads/HostSignals.h"
#include "platform/kivodrv/KivoDev.h"
#include "plugin/core/instrument/DeviceCodes.h"
#include "plugin/core/instrument/DeviceCommand.h"
#include "plugin/core/instrument/PipeClient.h"
#include "plugin/core/instrument/UsbConnection.h"
#include "plugin/core/values/Variant.h"

namespace {

// Atomic so that the destructor can compare and clear it in one step.
std::atomic<CInstrument*> callbackInstrument{nullptr};

// A path as the file command carries it: its bytes, the terminator and zero
// bytes up to a whole word.
std::vector<uint32_t> PathWords(const char* path) {
    size_t length = path ? std::strlen(path) : 0;
    // Adding 4 before dividing leaves room for the terminator: 3 characters take one word, 4 take
    // two. A null or empty path still gives one zero word.
    std::vector<uint32_t> words((length + 4) / 4, 0);
    if (length) std::memcpy(words.data(), path, length);
    return words;
}

// At most three characters of the mode, with a terminator.
uint32_t ModeWord(const char* mode) {
    uint32_t word = 0;
    size_t length = mode ? std::strlen(mode) : 0;
    // Copying at most three bytes into a zeroed word keeps the fourth as terminator. A null mode
    // gives 0; the empty literal only provides a valid pointer for the zero-length copy.
    std::memcpy(&word, mode ? mode : "", length < 3 ? length : 3);
    return word;
}

}  // namespace

CInstrument::CInstrument() {
    // Pads start without an object, which is what the send methods test for before delivering.
    for (ROCParam& pad : pads_) pad.SetRIOPtr(nullptr);
    project_.SetRIOPtr(nullptr);
}

CInstrument::~CInstrument() {
    // Never leave the callback reference on a destroyed instrument.
    CInstrument* self = this;
    // Clears the reference only if it still names this instrument, so another instrument's
    // registration stays. The local copy is needed because a failed exchange writes the current
    // value into it.
    callbackInstrument.compare_exchange_strong(self, nullptr);
    Close();
    delete performance_;
}

CInstrument* CInstrument::CallbackInstrument() { return callbackInstrument.load(); }
void CInstrument::SetCallbackInstrument(CInstrument* instrument) { callbackInstrument.store(instrument); }

bool CInstrument::Open() {
    // An existing connection counts as open even if no instrument has connected yet; IsConnected
    // tells the two apart.
    if (connection_) return true;
    features_.Clear();
    connection_ = new (std::nothrow) CUsbConnection(this);
    if (!connection_) return false;
    pipe_.reset(new (std::nothrow) CPipeClient(*connection_));
    // A connection that cannot start (no instrument to bind) leaves the
    // instrument closed rather than holding a channel that never connects.
    if (!pipe_ || !connection_->Init()) {
        // Close copes with both partial states, a connection without a client and one that would
        // not start.
        Close();
        return false;
    }
    return true;
}

void CInstrument::Close() {
    features_.Clear();
    // The client was built on the connection, so it goes first.
    pipe_.reset();
    // The connection stops its callbacks before it goes, so none of them
    // reaches a pad after this.
    delete connection_;
    connection_ = nullptr;
}

bool CInstrument::IsConnected() const { return connection_ && connection_->IsConnected(); }

bool CInstrument::RefreshFeatures() {
    // Defaults go in first, so a failed refresh leaves them in place rather than values from an
    // earlier reply.
    features_.SetDefaults();
    if (!IsConnected()) return false;
    connection_->WriteCommandWords(DeviceCode::kFeatures, 0, nullptr);
    KivoUSBAckBuffer reply{0, 0, nullptr};
    bool taken = false;
    if (connection_->ReadCommandAck(&reply, nullptr, -1) == 0 && reply.data && reply.wordCount > 0 &&
        reply.wordCount <= InstrumentFeatures::kWords) {
        // A reply shorter than the record replaces only its leading words and the rest keep their
        // defaults; a longer one is refused because it would overrun the record.
        std::memcpy(features_.words, reply.data, reply.wordCount * sizeof(uint32_t));
        taken = true;
    }
    FreeReply(reply);
    return taken;
}

bool CInstrument::SendParameterValue(const UuidRef& key, const Variant& value, KivoUSBAckBuffer* reply) {
    DeviceCommand command(DeviceCode::kSetParameter);
    command.SetKeyAndValue(key, value);
    return connection_ ? connection_->SendFrom(command, reply) : false;
}

bool CInstrument::SendCommand(const uint32_t* command, KivoUSBAckBuffer* reply) {
    return connection_ ? connection_->Send(command, reply) : false;
}

bool CInstrument::SendFileCommand(const uint32_t* command, KivoUSBAckBuffer& reply) {
    // Emptying the reply first lets callers test and free it even when sending fails. The
    // connection is not checked here, so each caller does that beforehand.
    reply = KivoUSBAckBuffer{0, 0, nullptr};
    return connection_->Send(command, &reply);
}

uint32_t CInstrument::FileOpen(const char* path, const char* mode) {
    if (!connection_) return 0;
    std::vector<uint32_t> pathWords = PathWords(path);
    std::vector<uint32_t> command{DeviceCode::kFile, 0, FileOp::kOpen,
                                  static_cast<uint32_t>(pathWords.size())};
    command.insert(command.end(), pathWords.begin(), pathWords.end());
    command.push_back(ModeWord(mode));
    // The count leaves out the code and itself. A 5-character path takes 2 words, so the command
    // has 7 words and the count is 5.
    command[1] = static_cast<uint32_t>(command.size() - 2);
    KivoUSBAckBuffer reply;
    uint32_t handle = 0;
    // The handle is the second reply word; 0 tells the caller that the open failed.
    if (SendFileCommand(command.data(), reply) && reply.data && reply.wordCount >= 2) handle = reply.data[1];
    FreeReply(reply);
    return handle;
}

bool CInstrument::FileClose(uint32_t handle) {
    if (!connection_) return false;
    const uint32_t command[] = {DeviceCode::kFile, 2, FileOp::kClose, handle};
    KivoUSBAckBuffer reply;
    // A close is confirmed by a first word of 0, unlike seek and tell, whose replies repeat the
    // operation code there.
    bool closed = SendFileCommand(command, reply) && reply.data && reply.wordCount >= 1 && reply.data[0] == 0;
    FreeReply(reply);
    return closed;
}

int32_t CInstrument::FileSeek(uint32_t handle, int32_t position, uint32_t mode) {
    // A closed instrument answers 0 here, while a failed or mismatched reply answers -1.
    if (!connection_) return 0;
    const uint32_t command[] = {DeviceCode::kFile, 4, FileOp::kSeek, handle, static_cast<uint32_t>(position), mode};
    KivoUSBAckBuffer reply;
    int32_t answer = -1;
    if (SendFileCommand(command, reply) && reply.data && reply.wordCount >= 2 && reply.data[0] == FileOp::kSeek)
        answer = static_cast<int32_t>(reply.data[1]);
    FreeReply(reply);
    return answer;
}

int32_t CInstrument::FileTell(uint32_t handle) {
    if (!connection_) return -1;
    const uint32_t command[] = {DeviceCode::kFile, 2, FileOp::kTell, handle};
    KivoUSBAckBuffer reply;
    int32_t answer = -1;
    if (SendFileCommand(command, reply) && reply.data && reply.wordCount >= 2 && reply.data[0] == FileOp::kTell)
        answer = static_cast<int32_t>(reply.data[1]);
    FreeReply(reply);
    return answer;
}

namespace {
bool ReadDescriptor(CUsbConnection* connection, UsbDeviceDescriptor& descriptor) {
    // Covers both a closed instrument and a connection that has no device bound.
    KivoDev* device = connection ? connection->Device() : nullptr;
    return device && device->GetDriverDescriptor(&descriptor);
}
}  // namespace

int32_t CInstrument::GetManufacturerIndex() const {
    UsbDeviceDescriptor descriptor{};
    // Descriptor fields are unsigned and at most 16 bits wide, so -1 cannot be mistaken for a real
    // value.
    return ReadDescriptor(connection_, descriptor) ? descriptor.iManufacturer : -1;
}

int32_t CInstrument::GetProductID() const {
    UsbDeviceDescriptor descriptor{};
    return ReadDescriptor(connection_, descriptor) ? descriptor.idProduct : -1;
}

int32_t CInstrument::GetVendorID() const {
    UsbDeviceDescriptor descriptor{};
    return ReadDescriptor(connection_, descriptor) ? descriptor.idVendor : -1;
}

bool CInstrument::FlashOS(const char* path, ROCParam* progressTarget) {
    return pipe_ && pipe_->FlashOS(path, progressTarget);
}

bool CInstrument::Reboot() {
    if (!pipe_) return false;
    pipe_->Reboot();  // its outcome is not examined
    // True says only that there was a client to ask.
    return true;
}

int32_t CInstrument::GetNameID() {
    if (!pipe_) return -1;
    // The 64-bit result keeps failure, a negative value, apart from every possible 32-bit word.
    // The id is the top byte: 0x2A000000 gives 42.
    int64_t word = pipe_->GetNameID();
    // A reply that did not come whole has no id to show.
    return word < 0 ? -1 : static_cast<int32_t>((static_cast<uint32_t>(word) >> 24) & 0xFF);
}

int32_t CInstrument::SetNameID(int32_t id) {
    if (!pipe_) return -1;
    // Only the low 8 bits of the id survive the shift: 42 is sent as 0x2A000000, and 300 would go
    // out as 44.
    return static_cast<int32_t>(pipe_->SetNameID(static_cast<uint32_t>(id) << 24));
}

void CInstrument::SetPipeClient(std::unique_ptr<CPipeClient> client) { pipe_ = std::move(client); }

void CInstrument::SetStatusPad(RIOObject* pad) {
    SetPad(Pad::Status, pad);
    // A newly bound pad learns the present state at once instead of waiting for the next connect
    // or disconnect. SetPad has released the lock by now, which SendStatus needs.
    SendStatus(IsConnected() ? 1 : 0);
}

bool CInstrument::SendStatus(uint32_t value) {
    // The lock is held through the delivery so that the pad cannot be rebound midway. Code reached
    // from the delivery on this thread must not call anything that takes the same lock.
    std::lock_guard<std::mutex> guard(padLock_);
    RIOObject* object = pads_[static_cast<int>(Pad::Status)].Object();
    if (!object) return false;
    // Only the low byte is reported, so 256 would arrive as 0.
    ROCParam* status = newROCParam(static_cast<long>(value & 0xFF));
    HostPadDeliver(object, status);
    deleteROCParam(status);
    return true;
}

// The result tells the caller whether a status pad was bound, not whether the connection works.
bool CInstrument::OnConnected() { return SendStatus(1); }
void CInstrument::OnDisconnected() { SendStatus(0); }

void CInstrument::SetProject(RIOObject* project) {
    std::lock_guard<std::mutex> guard(padLock_);
    project_.SetRIOPtr(project);
}

RIOObject* CInstrument::Project() const {
    std::lock_guard<std::mutex> guard(padLock_);
    // The lock covers reading the pointer only; it does not keep the object alive for the caller.
    return project_.Object();
}

void CInstrument::SetPad(Pad pad, RIOObject* object) {
    std::lock_guard<std::mutex> guard(padLock_);
    pads_[static_cast<int>(pad)].SetRIOPtr(object);
}

RIOObject* CInstrument::PadObject(Pad pad) const {
    std::lock_guard<std::mutex> guard(padLock_);
    return pads_[static_cast<int>(pad)].Object();
}

bool CInstrument::SendToPad(Pad pad, ROCParam* value) {
    std::lock_guard<std::mutex> guard(padLock_);
    RIOObject* object = pads_[static_cast<int>(pad)].Object();
    if (!object) return false;
    // As in SendStatus, the lock stays held during the send. The value still belongs to the
    // caller, which frees it whether or not the pad was bound.
    ROCAlgo::SendValue(object, value);
    return true;
}

bool CInstrument::SendIntegerToPad(Pad pad, uint32_t value) {
    // Where long has 32 bits, values above 0x7FFFFFFF reach the pad as negative numbers.
    ROCParam* param = newROCParam(static_cast<long>(value));
    bool sent = SendToPad(pad, param);
    deleteROCParam(param);
    return sent;
}

bool CInstrument::SendBooleanToPad(Pad pad, bool value) {
    ROCParam* param = newROCParam(value);
    bool sent = SendToPad(pad, param);
    deleteROCParam(param);
    return sent;
}

void CInstrument::SetCurrentPerformance(RIOObject* performance) {
    // Without this test, setting the same performance again would delete the object about to be
    // kept. Passing null deletes the current one and leaves none.
    if (performance_ == performance) return;
    delete performance_;
    performance_ = performance;
}
