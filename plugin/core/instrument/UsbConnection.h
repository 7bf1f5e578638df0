#pragma once
#include <atomic>
#include <cstdint>

#include "platform/kivodrv/KivoUSBAckBuffer.h"
#include "platform/kivodrv/KivoUser.h"
#include "plugin/core/instrument/DeviceCommand.h"

class CInstrument;

// A command in place: the payload words follow the code and count words.
template <unsigned N>
struct InPlaceCommand {
    uint32_t code;
    uint32_t count;
    uint32_t payload[N > 0 ? N : 1];
};

// Frees a reply's data and clears the record; harmless on a cleared record.
void FreeReply(KivoUSBAckBuffer& reply);

// The PC's end of the device command channel: frames and sends commands, waits
// for replies and turns the instrument's messages into pad values and
// parameter updates in the host.
//
// The device library calls OnConnect, OnDisconnect and OnMessage on a thread
// of its own. They touch only the two flags (atomics) and the owner's pads
// (guarded by the owner); the destructor stops those callbacks before any
// part of the connection goes.
class CUsbConnection : public KivoUser {
public:
    explicit CUsbConnection(CInstrument* owner);
    ~CUsbConnection() override;

    // Three writes: code word, count word, payload (last). No bracket, no check.
    void WriteCommandWords(uint32_t codeWord, uint32_t count, const uint32_t* payload);

    // Sends a command in place (words: code, count, payload) or by pointer;
    // waits for the reply when a record is given. The caller frees the reply
    // data in every case.
    bool Send(const uint32_t* command, KivoUSBAckBuffer* reply);
    bool SendFrom(const DeviceCommand& command, KivoUSBAckBuffer* reply);
    template <unsigned N>
    bool Send(const InPlaceCommand<N>& command, KivoUSBAckBuffer* reply) {
        return Send(&command.code, reply);
    }

    bool EnableParameterUpdates(bool enable);
    bool PollParameters(uint32_t enableCount);
    bool KillPerformance();
    int32_t StartPerformance();

    unsigned long ReadBlock(void* buffer, unsigned long byteCount, long waitMs);
    unsigned long WriteBlock(const void* data, unsigned long byteCount);

    void HandleMessage(const KivoUSBAckBuffer& message);

    bool IsConnected() const { return connected_.load(); }
    bool Restarted() const { return restarted_.load(); }
    void SetRestarted(bool value) { restarted_.store(value); }
    CInstrument* Owner() const { return owner_; }

protected:
    bool OnQueryRemove(long reason) override;
    void OnSendingChanged(long enabled, long previous) override;
    bool OnConnect() override;
    long OnDisconnect() override;
    void OnMessage(KivoUSBAckBuffer* message) override;

private:
    bool SendWords(uint32_t code, uint32_t count, const uint32_t* payload, KivoUSBAckBuffer* reply);

    CInstrument* owner_;
    std::atomic<bool> restarted_{false};
    std::atomic<bool> connected_{false};
};
