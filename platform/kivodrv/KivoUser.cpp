/*
 * Joins a caller's command stream to a simulated instrument and hands the instrument's events back
 * as callbacks. Written parts gather until the last one, then go to the instrument, whose verdict
 * lands in the ack or raw slot where the read calls pick it up. Events take a separate path,
 * through a queue to the delivery thread. One mutex guards this shared state; it is released
 * before claims, commands and callbacks run, since these may come back into this object. Writes
 * are refused until Init has bound an instrument and the link is up.
 */
#include "platform/kivodrv/KivoUser.h"

#include <chrono>
#include <cstring>

#include "platform/kivodrv/SimBus.h"
#include "platform/kivodrv/SimInstrument.h"

KivoUser::KivoUser(long device) : device_(device) {}

KivoUser::~KivoUser() { Stop(); }

bool KivoUser::Init() {
    std::shared_ptr<SimInstrument> instrument;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (instrument_) return true;
        if (stopping_) return false;
        // A failed claim leaves this thread running, and the joinable test lets the next Init
        // reuse it.
        if (!delivery_.joinable()) delivery_ = std::thread(&KivoUser::DeliveryLoop, this);
    }
    // Claimed without lock_, because the instrument reports through LinkChanged and Post, which
    // take that lock.
    instrument = SimBus::Instance().ClaimFor(this, device_);
    if (!instrument) return false;
    std::lock_guard<std::mutex> guard(lock_);
    instrument_ = instrument;
    return true;
}

void KivoUser::Stop() {
    std::shared_ptr<SimInstrument> instrument;
    {
        std::lock_guard<std::mutex> guard(lock_);
        instrument = instrument_;
    }
    // After Release the instrument posts nothing more to this connection.
    if (instrument) instrument->Release(this);
    std::thread delivery;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        linkUp_ = false;
        events_.clear();
        // Moving the thread out means a second Stop finds nothing to join, as when a subclass
        // destructor and then ~KivoUser both call it.
        delivery = std::move(delivery_);
    }
    changed_.notify_all();
    // Joined without lock_, which the loop must take again before it can see stopping_ and end.
    if (delivery.joinable()) {
        if (delivery.get_id() == std::this_thread::get_id())
            delivery.detach();  // stopped from inside a callback: the loop ends on return
        else
            delivery.join();
    }
    idle_.notify_all();
}

int KivoUser::WriteCommand(const void* data, unsigned long byteCount, unsigned long* status,
                           bool last) {
    if (status) *status = static_cast<unsigned long>(-1);
    std::shared_ptr<SimInstrument> instrument;
    std::vector<uint8_t> bytes;
    std::vector<unsigned long> parts;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!instrument_ || !linkUp_ || stopping_) return -1;
        if (byteCount && !data) return -1;
        const auto* p = static_cast<const uint8_t*>(data);
        partial_.insert(partial_.end(), p, p + byteCount);
        // Part sizes are kept beside the joined bytes because the framing carries meaning: one
        // part of 12 bytes is a raw block, while parts of 4, 4 and 20 bytes form a 28-byte
        // command.
        parts_.push_back(byteCount);
        if (!last) {
            if (status) *status = 0;
            return 0;
        }
        // The swap empties the buffers before the instrument sees the command, so a refused
        // command leaves no bytes in front of the next one.
        bytes.swap(partial_);
        parts.swap(parts_);
        instrument = instrument_;
        // A new command forgets the answer to the previous one.
        ackState_ = Answer::None;
        ack_ = Reply{};
        rawState_ = Answer::None;
        raw_.clear();
    }
    // The instrument can answer before Receive returns. The old answers are therefore cleared
    // above; clearing them after this call would wipe the new one.
    if (!instrument->Receive(this, bytes, parts)) return -1;
    if (status) *status = 0;
    return 0;
}

int KivoUser::ReadCommandAck(KivoUSBAckBuffer* reply, unsigned long* status, long waitMs) {
    if (status) *status = static_cast<unsigned long>(-1);
    if (!reply) return -1;
    reply->code = 0;
    reply->wordCount = 0;
    reply->data = nullptr;
    std::unique_lock<std::mutex> guard(lock_);
    // Only a held answer is worth waiting for. With None the wait ends at once and the read fails,
    // even when waitMs is negative.
    auto settled = [this] { return ackState_ != Answer::Held || !linkUp_ || stopping_; };
    if (waitMs < 0)
        changed_.wait(guard, settled);
    else if (!changed_.wait_for(guard, std::chrono::milliseconds(waitMs), settled))
        return -1;
    // A timed-out wait leaves the held answer in place for a later read. A reply that was already
    // Ready can still be read after the link drops.
    if (ackState_ != Answer::Ready) return -1;
    Reply answer = std::move(ack_);
    ack_ = Reply{};
    ackState_ = Answer::None;
    guard.unlock();

    reply->code = answer.code;
    reply->wordCount = static_cast<uint32_t>(answer.words.size());
    // An empty reply and a null one differ: zero words still yield an allocated pointer, because
    // KivoAllocData(0) asks for one byte, while nullData leaves the pointer null.
    if (!answer.nullData) {
        reply->data = KivoAllocData(reply->wordCount);
        if (!reply->data) {
            reply->wordCount = 0;
            return -1;
        }
        if (!answer.words.empty())
            std::memcpy(reply->data, answer.words.data(), answer.words.size() * sizeof(uint32_t));
    }
    if (status) *status = 0;
    return 0;
}

int KivoUser::ReadCommand(void* buffer, unsigned long byteCount, unsigned long* received,
                          long waitMs) {
    if (received) *received = 0;
    std::unique_lock<std::mutex> guard(lock_);
    auto settled = [this] { return rawState_ != Answer::Held || !linkUp_ || stopping_; };
    if (waitMs < 0)
        changed_.wait(guard, settled);
    else if (!changed_.wait_for(guard, std::chrono::milliseconds(waitMs), settled))
        return -1;
    if (rawState_ != Answer::Ready || raw_.empty()) return -1;
    std::vector<uint8_t> next = std::move(raw_.front());
    raw_.pop_front();
    // Each call takes one reply. After the last one the state returns to None, so a further read
    // fails at once instead of waiting.
    if (raw_.empty()) rawState_ = Answer::None;
    // A reply longer than the buffer is cut and its rest is lost: 6 bytes read into 4 give 4, and
    // the next call does not return the other 2. A null buffer uses up the reply and reports 0
    // bytes.
    unsigned long n = next.size() < byteCount ? next.size() : byteCount;
    if (n && buffer) std::memcpy(buffer, next.data(), n);
    else if (!buffer) n = 0;
    if (received) *received = n;
    return 0;
}

void KivoUser::EnableKivoSending() {
    std::shared_ptr<SimInstrument> instrument;
    {
        std::lock_guard<std::mutex> guard(lock_);
        instrument = instrument_;
    }
    if (instrument) instrument->SetSending(this, true);
}

void KivoUser::DisableKivoSending() {
    std::shared_ptr<SimInstrument> instrument;
    {
        std::lock_guard<std::mutex> guard(lock_);
        instrument = instrument_;
    }
    if (instrument) instrument->SetSending(this, false);
}

KivoDev* KivoUser::Device() const {
    std::lock_guard<std::mutex> guard(lock_);
    return instrument_ ? &instrument_->Device() : nullptr;
}

bool KivoUser::OnQueryRemove(long) { return true; }
void KivoUser::OnSendingChanged(long, long) {}
bool KivoUser::OnConnect() { return true; }
long KivoUser::OnDisconnect() { return -1; }
void KivoUser::OnMessage(KivoUSBAckBuffer*) {}

void KivoUser::Post(Event event) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) return;
        events_.push_back(std::move(event));
    }
    // Readers and the delivery loop wait on the same condition variable, so notify_one could wake
    // a waiter that has no use for the change.
    changed_.notify_all();
}

void KivoUser::LinkChanged(bool up) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        linkUp_ = up;
        if (!up) {
            // Whatever was pending will never be answered now.
            partial_.clear();
            parts_.clear();
            // Turning Held into None is what makes a blocked read fail; a Ready answer stays.
            if (ackState_ == Answer::Held) ackState_ = Answer::None;
            if (rawState_ == Answer::Held) rawState_ = Answer::None;
        }
    }
    changed_.notify_all();
}

void KivoUser::AnswerAck(Answer state, Reply reply) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        ack_ = std::move(reply);
        ackState_ = state;
    }
    changed_.notify_all();
}

void KivoUser::AnswerRaw(Answer state, std::vector<std::vector<uint8_t>> replies) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        raw_.assign(std::make_move_iterator(replies.begin()), std::make_move_iterator(replies.end()));
        rawState_ = state;
    }
    changed_.notify_all();
}

void KivoUser::WaitIdle() {
    std::unique_lock<std::mutex> guard(lock_);
    // An event leaves the queue before its callback runs, so an empty queue alone does not mean
    // idle; dispatching_ covers that gap.
    idle_.wait(guard, [this] { return stopping_ || (events_.empty() && !dispatching_); });
}

void KivoUser::DeliveryLoop() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !events_.empty(); });
        // Tested before the queue is touched, so events still queued at a stop are dropped.
        if (stopping_) break;
        Event event = std::move(events_.front());
        events_.pop_front();
        dispatching_ = true;
        // Callbacks run unlocked so that they can write commands, read replies or call Stop.
        guard.unlock();
        Dispatch(event);
        guard.lock();
        dispatching_ = false;
        if (events_.empty()) idle_.notify_all();
    }
    dispatching_ = false;
    idle_.notify_all();
}

void KivoUser::Dispatch(Event& event) {
    switch (event.kind) {
    case EventKind::QueryRemove: OnQueryRemove(event.a); break;
    case EventKind::SendingChanged: OnSendingChanged(event.a, event.b); break;
    case EventKind::Connect: OnConnect(); break;
    case EventKind::Disconnect: OnDisconnect(); break;
    case EventKind::Message: {
        // The record points into the library's copy, which lives until the
        // callback returns.
        KivoUSBAckBuffer message{event.code, static_cast<uint32_t>(event.words.size()),
                                 event.words.empty() ? nullptr : event.words.data()};
        OnMessage(&message);
        break;
    }
    }
}
