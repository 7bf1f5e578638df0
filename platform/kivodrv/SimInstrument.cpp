/*
 * Plays the device end of the link: it takes finished writes from the bound KivoUser, works out an
 * answer and hands it back through that user's answer calls. Receive is the centre. A write made
 * in one part goes to the pipe handler or the flash server, and one made in several parts is a
 * device command, answered by a scripted reply if one is queued and by Answer otherwise. Plugging
 * changes and messages travel the other way, as events posted to the user. The state is shared
 * between threads under lock_; Unplug, Answer and FlashServerLocked expect the caller to hold it
 * already.
 */
#include "platform/kivodrv/SimInstrument.h"

#include <cstring>

#include "platform/kivodrv/KivoUser.h"
#include "platform/kivodrv/SimBus.h"
#include "platform/kivodrv/SimDriveFiles.h"
#include "platform/kivodrv/SimFlashServer.h"

namespace {

// The value the instrument answers for a key it does not hold: the stream
// form of the empty value, a single zero header word.
const std::vector<uint32_t> kEmptyValue{0};

// The full form of an empty preset: the empty name as a string value, the
// category word, no values, no external presets.
const std::vector<uint32_t> kEmptyPreset{0x01000001, 0, 0, 0, 0};

// Words of a preset command that carry a path: its bytes up to the first
// zero, never past the words there are.
std::string TextOfWords(const std::vector<uint32_t>& words, size_t first) {
    std::string text;
    // Here i counts bytes, lowest byte of a word first: byte 5 is bits 8 to 15 of word 1. A start
    // beyond the last word gives an empty text.
    for (size_t i = first * 4; i < words.size() * 4; ++i) {
        const char c = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
        if (c == 0) break;
        text += c;
    }
    return text;
}

// A text and its terminating zero, four bytes to a word.
std::vector<uint32_t> WordsOfText(const std::string& text) {
    // The extra word keeps room for the zero when the length is a multiple of four: 4 letters take
    // 2 words, 3 letters take 1.
    std::vector<uint32_t> words(text.size() / 4 + 1, 0);
    // The cast to uint8_t matters for characters from 0x80 up. A signed char would widen to a word
    // with its upper bits set and spoil the neighbouring bytes.
    for (size_t i = 0; i < text.size(); ++i)
        words[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * (i % 4));
    return words;
}

// Rounds up and fills with zeros, so 7 bytes become 2 words. The result no longer shows a ragged
// length, which is why Receive checks the byte count itself.
std::vector<uint32_t> WordsOf(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

}  // namespace

bool KivoDev::GetDriverDescriptor(UsbDeviceDescriptor* descriptor) const {
    return instrument_.ReadDescriptor(descriptor);
}

// device_ receives a reference to an instrument whose later members, the lock among them, do not
// exist yet. KivoDev's constructor must therefore not call into it.
SimInstrument::SimInstrument(int number) : number_(number), device_(*this) {
    // A regular operating system of version 1.2 with the 1.0 data formats.
    features_ = {0, 2, 1, 0, 0, 0, 0, 0x102, 0x01020000, 0x01000000, 0x01000000, 0x01000000,
                 0x01000000};
    // The fields follow the standard USB device descriptor: 18 bytes long, type 1, with versions
    // in BCD, so 0x0110 is USB 1.1.
    descriptor_.bLength = 18;
    descriptor_.bDescriptorType = 1;
    descriptor_.bcdUSB = 0x0110;
    descriptor_.bMaxPacketSize0 = 64;
    descriptor_.idVendor = 0x4B56;
    descriptor_.idProduct = 0x0001;
    descriptor_.bcdDevice = 0x0100;
    descriptor_.iManufacturer = 1;
    descriptor_.iProduct = 2;
    descriptor_.bNumConfigurations = 1;
}

// Defined here because the header only forward declares SimDriveFiles, and destroying the
// unique_ptr needs the full type.
SimInstrument::~SimInstrument() = default;

// One user at a time: another one is refused, while the present one may claim again and hears
// Connect again. Claiming an unplugged instrument succeeds too; the event then follows from
// Connect.
bool SimInstrument::Claim(KivoUser* user) {
    std::lock_guard<std::mutex> guard(lock_);
    if (user_ && user_ != user) return false;
    user_ = user;
    if (plugged_) {
        user->LinkChanged(true);
        user->Post(KivoUser::Event::Of(KivoUser::EventKind::Connect));
    }
    return true;
}

// A call from a user that is not bound changes nothing. A held reply is forgotten here, so that
// ReleaseHeld cannot answer a connection that has gone.
void SimInstrument::Release(KivoUser* user) {
    std::lock_guard<std::mutex> guard(lock_);
    if (user_ != user) return;
    user_ = nullptr;
    held_ = false;
    heldFor_ = nullptr;
}

bool SimInstrument::IsClaimed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return user_ != nullptr;
}

bool SimInstrument::IsPlugged() const {
    std::lock_guard<std::mutex> guard(lock_);
    return plugged_;
}

void SimInstrument::Connect() {
    std::lock_guard<std::mutex> guard(lock_);
    // Connecting twice must not post a second Connect event.
    if (plugged_) return;
    plugged_ = true;
    if (user_) {
        user_->LinkChanged(true);
        user_->Post(KivoUser::Event::Of(KivoUser::EventKind::Connect));
    }
}

void SimInstrument::Disconnect() {
    std::unique_lock<std::mutex> guard(lock_);
    Unplug(guard);
}

// The unnamed parameter just makes the caller show that it has the lock. Receive and Disconnect
// both come through here.
void SimInstrument::Unplug(std::unique_lock<std::mutex>&) {
    if (!plugged_) return;
    plugged_ = false;
    held_ = false;
    heldFor_ = nullptr;
    if (user_) {
        // QueryRemove is posted while the link still counts as up; the link goes down next, and
        // Disconnect follows. A reply on hold is lost with the connection.
        user_->Post(KivoUser::Event::Of(KivoUser::EventKind::QueryRemove));
        user_->LinkChanged(false);
        user_->Post(KivoUser::Event::Of(KivoUser::EventKind::Disconnect));
    }
}

bool SimInstrument::SendMessage(uint32_t code, const std::vector<uint32_t>& words) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!plugged_ || !user_) return false;
    // This comes before the value is stored, so an update dropped because updates are off leaves
    // the old value in place.
    if (code == kSetParameter && !sending_) return false;
    // A changed parameter is the instrument's own value from now on.
    if (code == kSetParameter && words.size() > 5)
        values_[std::vector<uint32_t>(words.begin(), words.begin() + 5)] =
            std::vector<uint32_t>(words.begin() + 5, words.end());
    // An update of five words or fewer has no value after its key. It is not stored, but the user
    // still receives it.
    KivoUser::Event event = KivoUser::Event::Of(KivoUser::EventKind::Message);
    event.code = code;
    event.words = words;
    user_->Post(std::move(event));
    return true;
}

// Replies for a code queue up and are used in order, one per command. Receive looks them up after
// clearing the kReplyBits, so the code given here must be without them.
void SimInstrument::ScriptNext(uint32_t code, ScriptedReply reply) {
    std::lock_guard<std::mutex> guard(lock_);
    scripted_[code].push_back(std::move(reply));
}

void SimInstrument::ReleaseHeld() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!held_) return;
    held_ = false;
    // heldFor_ is compared with the bound user, so the answer goes only to the connection that
    // sent the command.
    if (heldFor_ && heldFor_ == user_) {
        KivoUser::Reply reply{heldOutcome_.code, heldOutcome_.words, heldOutcome_.nullData};
        heldFor_->AnswerAck(KivoUser::Answer::Ready, std::move(reply));
    }
    heldFor_ = nullptr;
}

// Affects one write and then clears itself, unlike FailDescriptor, which lasts until it is
// switched off again.
void SimInstrument::FailNextWrite() {
    std::lock_guard<std::mutex> guard(lock_);
    failNextWrite_ = true;
}

void SimInstrument::FailDescriptor(bool fail) {
    std::lock_guard<std::mutex> guard(lock_);
    failDescriptor_ = fail;
}

// Returns a copy, which the caller can go through while further commands are being logged.
std::vector<SimInstrument::LoggedCommand> SimInstrument::Log() const {
    std::lock_guard<std::mutex> guard(lock_);
    return log_;
}

void SimInstrument::ClearLog() {
    std::lock_guard<std::mutex> guard(lock_);
    log_.clear();
}

// The words are sent as given, without a check against kFeatureWords, so a test can also answer
// with a list of another length.
void SimInstrument::SetFeatures(std::vector<uint32_t> words) {
    std::lock_guard<std::mutex> guard(lock_);
    features_ = std::move(words);
}

void SimInstrument::SetDescriptor(const UsbDeviceDescriptor& descriptor) {
    std::lock_guard<std::mutex> guard(lock_);
    descriptor_ = descriptor;
}

void SimInstrument::SetPerformanceLoaded(bool loaded) {
    std::lock_guard<std::mutex> guard(lock_);
    performanceLoaded_ = loaded;
}

bool SimInstrument::PerformanceRunning() const {
    std::lock_guard<std::mutex> guard(lock_);
    return running_;
}

// The number carried by the last kPollParameters command, not how many such commands came in.
uint32_t SimInstrument::PollCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pollCount_;
}

bool SimInstrument::ParameterUpdatesEnabled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return sending_;
}

// An empty result means that the key is not held. Asked over the wire, the same key gives
// kEmptyValue, a single zero word.
std::vector<uint32_t> SimInstrument::StoredValue(const std::vector<uint32_t>& key) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = values_.find(key);
    return found == values_.end() ? std::vector<uint32_t>{} : found->second;
}

// Setting an empty handler gives raw blocks back to the flash server.
void SimInstrument::SetPipeHandler(PipeHandler handler) {
    std::lock_guard<std::mutex> guard(lock_);
    pipe_ = std::move(handler);
}

// The reference stays good until SetDriveRoot drops this server, so fetch it again after changing
// the root.
SimFlashServer& SimInstrument::FlashServer() {
    std::lock_guard<std::mutex> guard(lock_);
    return *FlashServerLocked();
}

// Works out the root itself instead of calling DriveRoot, which would take the lock a second time
// and hang.
std::shared_ptr<SimFlashServer> SimInstrument::FlashServerLocked() {
    if (!flash_)
        flash_ = std::make_shared<SimFlashServer>(
            driveRoot_.empty() ? SimBus::Instance().DriveRootOf(number_) : driveRoot_);
    return flash_;
}

// Both servers are dropped, along with whatever state they had, and are made anew for the new root
// when next needed. An empty path goes back to the directory SimBus assigns.
void SimInstrument::SetDriveRoot(const std::filesystem::path& root) {
    std::lock_guard<std::mutex> guard(lock_);
    driveRoot_ = root;
    drives_.reset();
    flash_.reset();
}

std::filesystem::path SimInstrument::DriveRoot() const {
    std::lock_guard<std::mutex> guard(lock_);
    return driveRoot_.empty() ? SimBus::Instance().DriveRootOf(number_) : driveRoot_;
}

void SimInstrument::WaitDelivered() {
    // The pointer is read under the lock, but the wait happens outside it: a queued callback that
    // calls into the instrument needs lock_ and could otherwise not finish.
    KivoUser* user;
    {
        std::lock_guard<std::mutex> guard(lock_);
        user = user_;
    }
    // A connection being destroyed releases the instrument first and then
    // stops its delivery, which ends this wait too.
    if (user) user->WaitIdle();
}

bool SimInstrument::ReadDescriptor(UsbDeviceDescriptor* descriptor) const {
    std::lock_guard<std::mutex> guard(lock_);
    // On failure the caller's descriptor is left as it was.
    if (!descriptor || !plugged_ || failDescriptor_) return false;
    *descriptor = descriptor_;
    return true;
}

void SimInstrument::SetSending(KivoUser* user, bool enabled) {
    std::lock_guard<std::mutex> guard(lock_);
    if (user != user_) return;
    bool previous = sending_;
    sending_ = enabled;
    // Setting the same state again posts nothing. The event carries the new state first and the
    // previous one second.
    if (previous != enabled)
        user_->Post(KivoUser::Event::Of(KivoUser::EventKind::SendingChanged, enabled, previous));
}

bool SimInstrument::Receive(KivoUser* user, const std::vector<uint8_t>& bytes,
                            const std::vector<unsigned long>& parts) {
    std::unique_lock<std::mutex> guard(lock_);
    if (user != user_ || !plugged_) return false;
    // The failure is used up before anything is logged, so this write does not appear in Log. The
    // None answer settles the reply side as well.
    if (failNextWrite_) {
        failNextWrite_ = false;
        user->AnswerAck(KivoUser::Answer::None, {});
        return false;
    }
    std::vector<uint32_t> words = WordsOf(bytes);

    if (parts.size() == 1) {
        // A block written in one part belongs to the file-and-flash protocol.
        log_.push_back({true, words, parts});
        std::vector<std::vector<uint8_t>> answer;
        // Both are copied under the lock. SetPipeHandler or SetDriveRoot may replace the members
        // during the call, and the copies keep the handler and server in use alive.
        PipeHandler handler = pipe_;
        std::shared_ptr<SimFlashServer> server = handler ? nullptr : FlashServerLocked();
        // Unlocked so that a handler may itself call the instrument, for example Disconnect,
        // without hanging on lock_.
        guard.unlock();
        answer = handler ? handler(bytes) : server->Handle(bytes);
        guard.lock();
        // The user may have released the instrument or the plug been pulled in the meantime. The
        // reply is then dropped, but the write itself had been accepted, hence true.
        if (user != user_ || !plugged_) return true;
        if (answer.empty())
            user->AnswerRaw(KivoUser::Answer::None, {});
        else
            user->AnswerRaw(KivoUser::Answer::Ready, std::move(answer));
        return true;
    }

    // Logged before the check below, so malformed commands show up in Log too.
    log_.push_back({false, words, parts});
    // The second word counts the payload without the two header words: a command of 7 words must
    // say 5. Testing the size first keeps words[1] and the subtraction within bounds.
    if (words.size() < 2 || bytes.size() % 4 != 0 || words[1] != words.size() - 2) {
        // A malformed command is not answered.
        user->AnswerAck(KivoUser::Answer::None, {});
        return true;
    }
    // Clears the top two bits, so 0xC0000095 and 0x95 both count as code 149.
    uint32_t code = words[0] & ~kReplyBits;
    std::vector<uint32_t> payload(words.begin() + 2, words.end());

    Outcome outcome;
    auto script = scripted_.find(code);
    if (script != scripted_.end() && !script->second.empty()) {
        // A script replaces Answer altogether, side effects included: a scripted reply to
        // kStartPerformance does not set running_.
        ScriptedReply scripted = std::move(script->second.front());
        script->second.pop_front();
        switch (scripted.kind) {
        case ScriptedReply::Kind::Reply: outcome.kind = Outcome::Kind::Ready; break;
        case ScriptedReply::Kind::NoReply: outcome.kind = Outcome::Kind::None; break;
        case ScriptedReply::Kind::Hold: outcome.kind = Outcome::Kind::Held; break;
        case ScriptedReply::Kind::Disconnect: outcome.disconnect = true; break;
        }
        outcome.code = scripted.code;
        outcome.words = std::move(scripted.words);
        outcome.nullData = scripted.nullData;
    } else {
        outcome = Answer(code, payload);
    }

    // No AnswerAck is made on this path; the user learns of it from the link change and events in
    // Unplug.
    if (outcome.disconnect) {
        Unplug(guard);
        return true;
    }
    // Made from copies, since the Held case still moves the whole outcome into heldOutcome_ for
    // later.
    KivoUser::Reply reply{outcome.code, outcome.words, outcome.nullData};
    switch (outcome.kind) {
    case Outcome::Kind::Ready: user->AnswerAck(KivoUser::Answer::Ready, std::move(reply)); break;
    case Outcome::Kind::None: user->AnswerAck(KivoUser::Answer::None, {}); break;
    // There is room for one held reply. Holding another before ReleaseHeld replaces the first.
    case Outcome::Kind::Held:
        held_ = true;
        heldOutcome_ = std::move(outcome);
        heldFor_ = user;
        user->AnswerAck(KivoUser::Answer::Held, {});
        break;
    }
    return true;
}

// The outcome starts as None, so a command whose case does not call reply goes unanswered.
SimInstrument::Outcome SimInstrument::Answer(uint32_t code, const std::vector<uint32_t>& payload) {
    Outcome out;
    auto reply = [&](uint32_t replyCode, std::vector<uint32_t> words) {
        out.kind = Outcome::Kind::Ready;
        out.code = replyCode;
        out.words = std::move(words);
    };
    switch (code) {
    case kFeatures:
        reply(kFeatures, features_);
        break;
    // The first five words are the key and the rest is the value; without at least one value word
    // nothing is stored. The switch for updates sent to the PC plays no part here.
    case kSetParameter:
        if (payload.size() > 5)
            values_[std::vector<uint32_t>(payload.begin(), payload.begin() + 5)] =
                std::vector<uint32_t>(payload.begin() + 5, payload.end());
        break;
    case kGetParameter: {
        // A key shorter than five words is treated like an unknown one, and words after the fifth
        // are ignored. The reply carries the value without its key.
        auto found = payload.size() >= 5
                         ? values_.find(std::vector<uint32_t>(payload.begin(), payload.begin() + 5))
                         : values_.end();
        reply(kParameterValue, found == values_.end() ? kEmptyValue : found->second);
        break;
    }
    case kFile:
        // Made on first use, like the flash server, but its requests are handled with lock_ held.
        // Code it runs must not call back into the instrument.
        if (!drives_)
            drives_ = std::make_unique<SimDriveFiles>(
                driveRoot_.empty() ? SimBus::Instance().DriveRootOf(number_) : driveRoot_);
        reply(kFile, drives_->Handle(payload));
        break;
    case kPerformanceLoaded:
        reply(kPerformanceState, {performanceLoaded_ ? 1u : 0u, 0});
        break;
    case kPollParameters:
        // An empty payload keeps the earlier count.
        if (!payload.empty()) pollCount_ = payload[0];
        break;
    case kKillPerformance:
        running_ = false;
        break;
    case kStartPerformance:
        running_ = true;
        reply(kStartPerformance, {0});
        break;
    // These six are merely acknowledged; no preset or bank is recorded, and kGetPreset goes on
    // answering with the empty preset.
    case kCreatePreset:
    case kDeletePreset:
    case kRenamePreset:
    case kDeleteBank:
    case kCreateBank:
    case kRenameBank:
        reply(kPresetAck, {0});
        break;
    case kOpenPresetFile:
        // ContextID, PLIdx, bank, 24 name bytes, word 9, then the path.
        if (payload.size() > 10) presetFiles_[{payload[0], payload[1]}] = TextOfWords(payload, 10);
        reply(kPresetAck, {0});
        break;
    // The stored path is read but not removed, so closing again gives the same text. A pair that
    // was not opened gives the empty text, one zero word.
    case kClosePresetFile: {
        auto found = payload.size() >= 2 ? presetFiles_.find({payload[0], payload[1]}) : presetFiles_.end();
        reply(kPresetFileText, WordsOfText(found == presetFiles_.end() ? std::string() : found->second));
        break;
    }
    case kGetPreset:
        reply(kPresetData, kEmptyPreset);
        break;
    case kSetPreset:
        break;  // taken without an answer
    default:
        break;  // not a command this instrument knows: no answer
    }
    return out;
}
