#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kivodrv/KivoDev.h"
#include "platform/kivodrv/KivoUSBAckBuffer.h"

class SimInstrument;

// A connection to one instrument. Commands are written in parts and answered
// through ReadCommandAck; connect, disconnect and message callbacks arrive on
// the connection's own delivery thread.
//
// A subclass that overrides the callbacks calls Stop() first in its
// destructor, so that no callback can reach a half-destroyed object; Stop()
// waits for a running callback to return and drops what is still queued.
class KivoUser {
public:
    // device: the simulated instrument's number, or -1 for the lowest-numbered
    // one that no other connection holds.
    explicit KivoUser(long device);
    virtual ~KivoUser();
    KivoUser(const KivoUser&) = delete;
    KivoUser& operator=(const KivoUser&) = delete;

    // Binds the connection to its instrument; the connect callback follows when
    // the instrument is plugged in. False when no instrument is free.
    bool Init();

    // Appends data to the command being written; the part with last set ends
    // it and hands it to the instrument. A command written in one single part
    // is a raw block. status receives 0 when the part was taken, -1 otherwise.
    int WriteCommand(const void* data, unsigned long byteCount, unsigned long* status, bool last);

    // Reads the next raw reply to the last raw block, at most byteCount bytes.
    // Answers 0 when data arrived; waitMs -1 waits without limit, but every
    // wait ends when the instrument disconnects.
    int ReadCommand(void* buffer, unsigned long byteCount, unsigned long* received, long waitMs);

    // Waits for the reply to the command just written and hands it over (the
    // caller frees reply->data with KivoFreeData). 0 on success; the record is
    // left cleared on failure.
    int ReadCommandAck(KivoUSBAckBuffer* reply, unsigned long* status, long waitMs);

    // Switch the instrument's parameter update messages on and off.
    void EnableKivoSending();
    void DisableKivoSending();

    // The device object of the bound instrument; null before Init.
    KivoDev* Device() const;

    void Stop();

protected:
    // Asked before the instrument goes away; the answer is advisory.
    virtual bool OnQueryRemove(long reason);
    // Told when the parameter update switch changes.
    virtual void OnSendingChanged(long enabled, long previous);
    virtual bool OnConnect();
    virtual long OnDisconnect();
    virtual void OnMessage(KivoUSBAckBuffer* message);

private:
    friend class SimInstrument;
    enum class EventKind { QueryRemove, SendingChanged, Connect, Disconnect, Message };
    struct Event {
        EventKind kind = EventKind::Message;
        long a = 0, b = 0;
        uint32_t code = 0;
        std::vector<uint32_t> words;
        static Event Of(EventKind kind, long a = 0, long b = 0) {
            Event event;
            event.kind = kind;
            event.a = a;
            event.b = b;
            return event;
        }
    };
    struct Reply {
        uint32_t code = 0;
        std::vector<uint32_t> words;
        bool nullData = false;
    };
    enum class Answer { None, Ready, Held };

    // Called by the instrument (never while this object's lock is held by the
    // caller of the instrument).
    void Post(Event event);
    void LinkChanged(bool up);
    // The instrument's verdict on the command just written (under its lock,
    // so that a held answer released later cannot be overtaken).
    void AnswerAck(Answer state, Reply reply);
    // A raw block may be answered by several replies, read one by one.
    void AnswerRaw(Answer state, std::vector<std::vector<uint8_t>> replies);

    // Waits until every queued callback has returned.
    void WaitIdle();
    void DeliveryLoop();
    void Dispatch(Event& event);

    long device_;
    std::shared_ptr<SimInstrument> instrument_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool linkUp_ = false;
    bool stopping_ = false;
    std::vector<uint8_t> partial_;
    std::vector<unsigned long> parts_;
    Answer ackState_ = Answer::None;
    Reply ack_;
    Answer rawState_ = Answer::None;
    std::deque<std::vector<uint8_t>> raw_;

    std::deque<Event> events_;
    bool dispatching_ = false;
    std::condition_variable idle_;
    std::thread delivery_;
};
