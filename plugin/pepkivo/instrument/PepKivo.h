#pragma once
#include "platform/base/objects/ROCParam.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/script/ScriptClass.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPreset.h"

// The script class of one instrument. The wrapper does not own its
// instrument; an instrument that is gone answers every method as a closed one.
class PepKivo : public ScriptClass<PepKivo, PepDLLDispatch, WrapperKind::Persistent, InitVarsKind::Empty> {
public:
    static constexpr unsigned kMethodCount = 77;
    static void SetUp();

    PepKivo();
    ~PepKivo() override;

    // The instrument, or null when it has none or it was deleted.
    CInstrument* Instrument() const { return CoreObject<CInstrument>(); }
    const ROCParam& CallbackObject() const { return callback_; }

#define PEPKIVO_METHOD(name) int name(ROCParams* args, ROCParam** result);
    PEPKIVO_METHOD(Performance)
    PEPKIVO_METHOD(TempPerformance)
    PEPKIVO_METHOD(LoadPerformance)
    PEPKIVO_METHOD(LoadStartUp)
    PEPKIVO_METHOD(CreatePerformance)
    PEPKIVO_METHOD(Settings)
    PEPKIVO_METHOD(KivoCallBack)
    PEPKIVO_METHOD(CBSetParameter)
    PEPKIVO_METHOD(CBModuleChanged)
    PEPKIVO_METHOD(DisplayCount)
    PEPKIVO_METHOD(DisplayByIndex)
    PEPKIVO_METHOD(USBFlashOS)
    PEPKIVO_METHOD(USBReboot)
    PEPKIVO_METHOD(USBOpen)
    PEPKIVO_METHOD(USBIsOpen)
    PEPKIVO_METHOD(USBRefreshFeatures)
    PEPKIVO_METHOD(USBClose)
    PEPKIVO_METHOD(USBSendParameter)
    PEPKIVO_METHOD(USBGetParameter)
    PEPKIVO_METHOD(USBGetPreset)
    PEPKIVO_METHOD(USBSetPreset)
    PEPKIVO_METHOD(USBCreatePreset)
    PEPKIVO_METHOD(USBDeletePreset)
    PEPKIVO_METHOD(USBRenamePreset)
    PEPKIVO_METHOD(USBCreateBank)
    PEPKIVO_METHOD(USBDeleteBank)
    PEPKIVO_METHOD(USBRenameBank)
    PEPKIVO_METHOD(USBOpenPresetFile)
    PEPKIVO_METHOD(USBClosePresetFile)
    PEPKIVO_METHOD(ReleaseTempPreset)
    PEPKIVO_METHOD(USBGetPerformanceSnapshot)
    PEPKIVO_METHOD(USBFOpen)
    PEPKIVO_METHOD(USBFClose)
    PEPKIVO_METHOD(USBFSeek)
    PEPKIVO_METHOD(USBFTell)
    PEPKIVO_METHOD(USBFindFiles)
    PEPKIVO_METHOD(USBFindFolder)
    PEPKIVO_METHOD(USBFindFilesRecursive)
    PEPKIVO_METHOD(SearchResultByIndex)
    PEPKIVO_METHOD(USBCopyFile2Kivo)
    PEPKIVO_METHOD(USBCopyFile2PC)
    PEPKIVO_METHOD(USBGetVolumeAvailableSize)
    PEPKIVO_METHOD(USBGetVolumeSize)
    PEPKIVO_METHOD(USBGetVolumeStatus)
    PEPKIVO_METHOD(USBCreateDir)
    PEPKIVO_METHOD(USBDeleteDir)
    PEPKIVO_METHOD(USBDeleteFile)
    PEPKIVO_METHOD(USBFormat)
    PEPKIVO_METHOD(USBIsKivoOS)
    PEPKIVO_METHOD(USBIsKivoRecoveryOS)
    PEPKIVO_METHOD(USBIsNAMEOS)
    PEPKIVO_METHOD(USBIsNAMERecoveryOS)
    PEPKIVO_METHOD(USBKivoOSVersion)
    PEPKIVO_METHOD(USBManufacturer)
    PEPKIVO_METHOD(USBPlateType)
    PEPKIVO_METHOD(USBComType)
    PEPKIVO_METHOD(USBKivoPresetListVersion)
    PEPKIVO_METHOD(USBKivoModuleVersion)
    PEPKIVO_METHOD(USBKivoMenuPagesVersion)
    PEPKIVO_METHOD(USBKivoPerformanceVersion)
    PEPKIVO_METHOD(USBKivoExtension)
    PEPKIVO_METHOD(USBEnableParameterUpdateMessages)
    PEPKIVO_METHOD(USBStartPerformance)
    PEPKIVO_METHOD(USBKillPerformance)
    PEPKIVO_METHOD(USBPerformanceLoaded)
    PEPKIVO_METHOD(USBPollParameters)
    PEPKIVO_METHOD(USBRestarted)
    PEPKIVO_METHOD(USBNameID)
    PEPKIVO_METHOD(DRIVERManufacturer)
    PEPKIVO_METHOD(DRIVERProductID)
    PEPKIVO_METHOD(DRIVERVendorID)
    PEPKIVO_METHOD(CheckDumpFile)
    PEPKIVO_METHOD(SetStatusPad)
    PEPKIVO_METHOD(SetProject)
    PEPKIVO_METHOD(Test)
    PEPKIVO_METHOD(SetPresetAckPads)
    PEPKIVO_METHOD(SetPollOutVar)
#undef PEPKIVO_METHOD

private:
    int FeatureWord(ROCParam** result, unsigned word);
    int OsIs(ROCParam** result, uint32_t osId);
    // Asks the instrument for a preset (bank -1: a snapshot of the current
    // values) into the temporary preset, unless a script holds it.
    int ReadTempPreset(ROCParam** result, int32_t contextID, int32_t plIdx, int32_t bankIdx, int32_t presetIdx);

    ROCParam callback_;
    // The one preset a read from the instrument fills and hands to the
    // script; its Loaded bit marks it as taken until ReleaseTempPreset.
    CPreset tempPreset_;
    // Belongs to the wrapper, not to the instrument; destroyed first.
    CPerformance tempPerformance_;
};
