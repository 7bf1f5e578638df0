#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/kivodrv/KivoDev.h"
#include "platform/kivodrv/UsbDeviceDescriptor.h"

class KivoUser;
class SimDriveFiles;
class SimFlashServer;

// A simulated instrument behind the device library. It answers the device
// commands the PC sends, stores parameter values, serves file handles from its
// own drive directories and sends messages when a test asks it to. Everything
// here may be called from any thread.
class SimInstrument : public std::enable_shared_from_this<SimInstrument> {
public:
    // Command and message codes the instrument understands.
    enum : uint32_t {
        kFeatures = 149, kSetParameter = 152, kGetParameter = 153, kParameterValue = 155,
        kFile = 167, kPerformanceLoaded = 179, kPerformanceState = 180,
        kPollParameters = 188, kKillPerformance = 193, kStartPerformance = 194,
        // Presets, banks and preset files of the instrument's modules.
        kPresetAck = 151, kGetPreset = 160, kPresetData = 161, kSetPreset = 189, kCreatePreset = 192,
        kDeletePreset = 196, kRenamePreset = 197, kDeleteBank = 198, kCreateBank = 199, kRenameBank = 200,
        kClosePresetFile = 201, kPresetFileText = 202, kOpenPresetFile = 203,
    };
    static constexpr uint32_t kReplyBits = 0xC0000000u;
    static constexpr unsigned kFeatureWords = 13;

    // How the instrument answers the next command of a code (test control).
    struct ScriptedReply {
        enum class Kind { Reply, NoReply, Hold, Disconnect } kind = Kind::Reply;
        uint32_t code = 0;
        std::vector<uint32_t> words;
        bool nullData = false;  // a reply whose data pointer is null
    };
    // One received command or raw block, as its words on the wire.
    struct LoggedCommand {
        bool raw = false;
        std::vector<uint32_t> words;
        std::vector<unsigned long> partBytes;  // the byte count of each WriteCommand call
    };
    // Answers a raw block with its replies, in the order they are read (none: no reply).
    using PipeHandler =
        std::function<std::vector<std::vector<uint8_t>>(const std::vector<uint8_t>& request)>;

    explicit SimInstrument(int number);
    ~SimInstrument();
    SimInstrument(const SimInstrument&) = delete;
    SimInstrument& operator=(const SimInstrument&) = delete;

    int Number() const { return number_; }

    // Plugging: a bound connection hears connect or disconnect. Unplugging also
    // ends every reply wait of that connection with a failure.
    void Connect();
    void Disconnect();
    bool IsPlugged() const;
    bool IsClaimed() const;

    // Sends a message to the bound connection (dropped while unplugged, and a
    // parameter update while updates are switched off). False when dropped.
    // A parameter update (152: key, value) also becomes the value it holds.
    bool SendMessage(uint32_t code, const std::vector<uint32_t>& words);

    void ScriptNext(uint32_t code, ScriptedReply reply);
    // Delivers a held reply now.
    void ReleaseHeld();
    void FailNextWrite();
    void FailDescriptor(bool fail);

    std::vector<LoggedCommand> Log() const;
    void ClearLog();

    void SetFeatures(std::vector<uint32_t> words);
    void SetDescriptor(const UsbDeviceDescriptor& descriptor);
    void SetPerformanceLoaded(bool loaded);
    bool PerformanceRunning() const;
    uint32_t PollCount() const;
    bool ParameterUpdatesEnabled() const;
    // The stored stream form of a parameter value; empty when not held.
    std::vector<uint32_t> StoredValue(const std::vector<uint32_t>& key) const;

    // Replaces the instrument's own file-and-flash server (FlashServer) for raw blocks.
    void SetPipeHandler(PipeHandler handler);
    // The server that answers raw blocks while no pipe handler is set.
    SimFlashServer& FlashServer();
    // The directory that holds the drives IF and CF of this instrument.
    void SetDriveRoot(const std::filesystem::path& root);
    std::filesystem::path DriveRoot() const;

    // Waits until the bound connection has run every queued callback.
    void WaitDelivered();

    KivoDev& Device() { return device_; }

private:
    friend class KivoUser;
    friend class KivoDev;
    friend class SimBus;
    struct Outcome {
        enum class Kind { None, Ready, Held } kind = Kind::None;
        uint32_t code = 0;
        std::vector<uint32_t> words;
        bool nullData = false;
        bool disconnect = false;
    };

    bool Claim(KivoUser* user);
    void Release(KivoUser* user);
    // A finished write from the bound connection; parts is the number of
    // WriteCommand calls it took. False when the write is refused.
    bool Receive(KivoUser* user, const std::vector<uint8_t>& bytes, const std::vector<unsigned long>& parts);
    void Unplug(std::unique_lock<std::mutex>& guard);
    void SetSending(KivoUser* user, bool enabled);
    bool ReadDescriptor(UsbDeviceDescriptor* descriptor) const;
    std::shared_ptr<SimFlashServer> FlashServerLocked();

    Outcome Answer(uint32_t code, const std::vector<uint32_t>& payload);

    const int number_;
    KivoDev device_;
    mutable std::mutex lock_;
    KivoUser* user_ = nullptr;
    bool plugged_ = true;
    bool sending_ = true;
    bool failNextWrite_ = false;
    bool failDescriptor_ = false;
    bool performanceLoaded_ = true;
    bool running_ = false;
    uint32_t pollCount_ = 0;
    std::vector<uint32_t> features_;
    UsbDeviceDescriptor descriptor_{};
    std::map<std::vector<uint32_t>, std::vector<uint32_t>> values_;
    // The preset file path each (ContextID, PLIdx) opened last.
    std::map<std::pair<uint32_t, uint32_t>, std::string> presetFiles_;
    std::map<uint32_t, std::deque<ScriptedReply>> scripted_;
    std::vector<LoggedCommand> log_;
    bool held_ = false;
    Outcome heldOutcome_;
    KivoUser* heldFor_ = nullptr;
    PipeHandler pipe_;
    std::filesystem::path driveRoot_;
    std::unique_ptr<SimDriveFiles> drives_;
    std::shared_ptr<SimFlashServer> flash_;  // made on first use
};
