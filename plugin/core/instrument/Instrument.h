#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/kivodrv/KivoUSBAckBuffer.h"
#include "plugin/core/instrument/InstrumentFeatures.h"
#include "plugin/core/instrument/SearchResult.h"
#include "plugin/core/settings/Settings.h"

class CPipeClient;
class CUsbConnection;
struct UuidRef;
class Variant;

// The PC's object for one attached instrument: its device command channel
// and file-and-flash client, its feature record, the pads through which it
// reports to the script, its search lists, its settings handle and its
// current performance. Making one opens nothing: every instrument starts
// closed and chooses its device only when opened.
class CInstrument : public RIOObject {
public:
    static constexpr int kSearchLists = 10;

    // The host pads the instrument reports through.
    enum class Pad { Status, Roger, PresetName, PresetIdx, PresetBankIdx, PresetListIdx, ModCID, PollOut };

    CInstrument();
    ~CInstrument() override;
    CInstrument(const CInstrument&) = delete;
    CInstrument& operator=(const CInstrument&) = delete;

    const char* GetTypeName() const override { return "CInstrument"; }
    const char* GetTempDispatchName() const override { return "PepKivo"; }

    // Makes and starts the connection unless it exists; false, and still
    // closed, when it cannot be made or started. The connect callback reports
    // the connection later.
    bool Open();
    void Close();
    bool RefreshFeatures();

    CUsbConnection* Connection() const { return connection_; }
    // The file-and-flash client, made and deleted with the connection; null
    // while the instrument is closed.
    CPipeClient* PipeClient() const { return pipe_.get(); }
    void SetPipeClient(std::unique_ptr<CPipeClient> client);
    bool IsConnected() const;
    const InstrumentFeatures& Features() const { return features_; }

    // Command 152 with a parameter's key and value; false without a
    // connection. (A parameter of the model goes out through
    // plugin/model/parameters/InstrumentParameter.h.)
    bool SendParameterValue(const UuidRef& key, const Variant& value, KivoUSBAckBuffer* reply);
    // A prepared command in place (code, count, payload words).
    bool SendCommand(const uint32_t* command, KivoUSBAckBuffer* reply);

    uint32_t FileOpen(const char* path, const char* mode);
    bool FileClose(uint32_t handle);
    int32_t FileSeek(uint32_t handle, int32_t position, uint32_t mode);
    int32_t FileTell(uint32_t handle);

    int32_t GetManufacturerIndex() const;
    int32_t GetProductID() const;
    int32_t GetVendorID() const;

    bool FlashOS(const char* path, ROCParam* progressTarget);
    bool Reboot();
    int32_t GetNameID();
    int32_t SetNameID(int32_t id);

    void SetStatusPad(RIOObject* pad);
    bool SendStatus(uint32_t value);
    bool OnConnected();
    void OnDisconnected();
    void SetProject(RIOObject* project);
    RIOObject* Project() const;

    // Binds a pad (null unbinds it) and reads what a pad is bound to.
    void SetPad(Pad pad, RIOObject* object);
    RIOObject* PadObject(Pad pad) const;
    // Hands a value to a bound pad (ROCAlgo::SendValue); false when unbound.
    bool SendToPad(Pad pad, ROCParam* value);
    bool SendIntegerToPad(Pad pad, uint32_t value);
    bool SendBooleanToPad(Pad pad, bool value);

    CSettings& Settings() { return settings_; }

    // Search list 0 to 9 (the scripts' SearchIndex); null outside that range.
    SearchList* Searches(int index) { return index >= 0 && index < kSearchLists ? &searches_[index] : nullptr; }

    // Device file operations with progress (InstrumentFiles.cpp). Instrument
    // paths are the instrument's own (/IF, /CF); folder paths end with "/".
    // Without a file-and-flash client each answers at once, without progress.
    int32_t FindFolder(SearchList& list, const char* folder, const char* pattern, const ROCParam* target);
    int32_t FindFiles(SearchList& list, const char* folder, const char* pattern, const ROCParam* target,
                      const char* prefix);
    uint32_t FindFilesRecursive(SearchList& list, const char* folder, const char* pattern,
                                const ROCParam* target, const char* prefix);
    bool CopyFileToPC(const char* kivoPath, const char* pcPath, int64_t size, const ROCParam* target);
    bool CopyFileToKivo(const char* pcPath, const char* kivoPath, const ROCParam* target);
    // Sizes in bytes as the instrument reports them; -1 when it did not answer.
    int64_t VolumeSize(const char* path, const ROCParam* target);
    int64_t VolumeAvailableSize(const char* path, const ROCParam* target);
    int64_t VolumeStatus(const char* path, const ROCParam* target);
    bool CreateDir(const char* path, const ROCParam* target);
    bool DeleteDir(const char* path, const ROCParam* target);
    bool DeleteDeviceFile(const char* path, const ROCParam* target);
    bool FormatVolume(const char* path, const ROCParam* target);

    // The current performance, owned; replacing it deletes the previous one.
    RIOObject* CurrentPerformance() const { return performance_; }
    void SetCurrentPerformance(RIOObject* performance);

    // The instrument that receives the parameter callbacks of every
    // performance; it never refers to a destroyed instrument.
    static CInstrument* CallbackInstrument();
    static void SetCallbackInstrument(CInstrument* instrument);

private:
    bool SendFileCommand(const uint32_t* command, KivoUSBAckBuffer& reply);
    int32_t Find(SearchList& list, const char* folder, const char* pattern, const ROCParam* target,
                 const char* prefix, uint32_t attributes);
    int64_t VolumeWord(const char* path, const ROCParam* target, int word);

    CSettings settings_;
    CUsbConnection* connection_ = nullptr;
    std::unique_ptr<CPipeClient> pipe_;
    SearchList searches_[kSearchLists];
    InstrumentFeatures features_;
    // The pads are set on the host thread and read from the device library's
    // callbacks: one lock guards them all.
    mutable std::mutex padLock_;
    ROCParam pads_[8];
    ROCParam project_;
    RIOObject* performance_ = nullptr;
};
