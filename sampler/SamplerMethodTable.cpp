#include <utility>

#include "platform/base/ClassRegistry.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/ScriptArgs.h"

// Row order is the script class's interface: scripts and the host's hash
// table see the methods in exactly this order.
const char* const kSamplerMethodNames[PepSamplerProgram::kMethodCount] = {
    "Dirty", "Read", "Write", "Find", "Create", "Register", "WriteDataToPad", "ReadDataFromPad",
    "EmptyPadData", "RemoveDataFromPad", "GetChannelCount", "GetSFPresetArray", "CreateTempSample",
    "GetTempSample", "ReadTempSample", "DeleteTempSample", "PrepareDelete", "PitchDataProgressCB",
    "PitchDataProgressCBFinish", "PitchDataCalcCancel", "PitchDataCalculating", "PitchDataTimeLeft",
    "PitchDataTimeTotal", "PitchDataProgressRatio", "PitchDataCalcSamples", "MaxIndyOut",
    "GetTotalPhysicalMemory", "GetLockedMemory", "GetUsedPhysicalMemory", "WriteSampleToPad",
    "ReadSampleFromPad", "DrawKeyGroupKB", "FileName", "KGDelete", "KGCreate", "KGMove", "KGSort",
    "KGFindByKey", "KGSelect", "EnableRegisterCall", "ListFillKeygroups", "ListFillZones",
    "UpdateKeyboardSelection", "SampleCopyFile", "SetUniqueFilePath", "IsValid", "IsLocked", "PRGname",
    "PRGmidiProg", "PRGmidiChannel", "PRGpoly", "PRGprority", "PRGreassignment", "PRGlowKey", "PRGhighKey",
    "PRGplayOctave", "PRGindyOutput", "PRGindyOutGain", "PRGstereoLevel", "PRGstereoPan", "PRGloudness",
    "PRGloudVel", "PRGloudKey", "PRGloudPrs", "PRGtune", "PRGmonoLegato", "PRGkeyGrpCrossFade",
    "PRGkeyGroups", "PRGbendRangeUp", "PRGpitchBendDown", "PRGpitchBendMode", "PRGpressurePitchBend",
    "PRGLFOwaveform", "PRGLFOspeed", "PRGLFOdepth", "PRGLFOdelay", "PRGLFOdepthWheel", "PRGLFOdepthPrs",
    "PRGLFOdepthVel", "PRGLFOSpeedModGain", "PRGLFODepthModGain", "PRGLFODelayModGain", "PRGLFO1SpeedModSel",
    "PRGLFO1DepthModSel", "PRGLFO1DelayModSel", "PRGLFOdesync", "PRGLFO2speed", "PRGLFO2depth",
    "PRGLFO2delay", "PRGLFO2waveform", "PRGpanKey", "PRGmasterDetune", "PRGpanModWheel",
    "PRGsoftPedalLoudness", "PRGsoftPedalAttack", "PRGsoftPedalFilter", "PRGstereoOutSpace",
    "PRGfilterModSel1", "PRGfilterModSel2", "PRGfilterModSel3", "PRGpitchModSel", "PRGpanModGain1",
    "PRGpanModGain2", "PRGpanModGain3", "PRGpanModSel1", "PRGpanModSel2", "PRGpanModSel3", "PRGampModGain2",
    "PRGampModGain3", "PRGampModSel", "PRGampModSel2", "PRGampModSel3", "PRGLFO2retrigger",
    "PRGLFO1Sync2MIDIClk", "PRGLFO1MIDIClkMul", "PRGLFO1MIDIClkDiv", "PRGLFO2Sync2MIDIClk",
    "PRGLFO2MIDIClkMul", "PRGLFO2MIDIClkDiv", "PRGextTriggerMode", "PRGextTriggerNote", "PRGextTriggerCtrl",
    "PRGextTriggerThreshold", "PRGmute", "PRGsolo", "PRGtmmute", "PRGtmMidiChannel", "KGlowKey", "KGhighKey",
    "KGtune", "KGfilterFreq", "KGfilterKey", "KGfilterVel", "KGfilterLFO2", "KGfilterEnv2", "KGampEnvAttack",
    "KGampEnvDecay", "KGampEnvSustain", "KGampEnvRelease", "KGampVelModAtt", "KGampVelModRel",
    "KGampVelModOffRel", "KGampKeyModDecRel", "KGenv2Rate1", "KGenv2Rate3", "KGenv2Level3", "KGenv2Rate4",
    "KGenv2VelModRate1", "KGenv2VelModRate4", "KGenv2VelModOffRate4", "KGenv2KeyModRate34", "KGvelFilterEnv",
    "KGenv3VelFilter", "KGenvPitch", "KGvelZoneCrossFade", "KGfixedRateDetune", "KGattackHoldUntilLoop",
    "KGvelVolume", "KGresonance", "KGpitchModLFO1", "KGfilterModGain1", "KGfilterModGain2",
    "KGfilterModGain3", "KGpitchModGain", "KGampModGain", "KGenv2Level1", "KGenv2Rate2", "KGenv2Level2",
    "KGenv2Level4", "KGmuteGroup", "KGenv3Level1", "KGenv3Rate2", "KGenv3Level2", "KGenv3Level4",
    "KGenv3Rate1", "KGenv3Rate3", "KGenv3Level3", "KGenv3Rate4", "KGenv3VelModRate1", "KGenv3VelModRate4",
    "KGenv3VelModOffRate4", "KGenv3KeyModRate34", "KGtimeStretchModSel1", "KGtimeStretchModSel2",
    "KGtimeStretchModSel3", "KGtimeStretchModGain1", "KGtimeStretchModGain2", "KGtimeStretchModGain3",
    "KGformantModSel1", "KGformantModSel2", "KGformantModSel3", "KGformantModGain1", "KGformantModGain2",
    "KGformantModGain3", "KGfilterType", "KGfilterResonance", "KGfilterResonanceModSel",
    "KGfilterResonanceModGain", "ZoneconstantPitch", "ZoneoutOffset", "ZonevelStart", "Zonename",
    "ZonelowVel", "ZonehighVel", "ZonetuneOffset", "ZoneloudnessOffset", "ZonefilterOffset", "ZonepanOffset",
    "Zoneplaybacktype", "ZoneSamplePath", "ZoneSampleSet", "ZoneSampleExists", "ZonePitchPlay",
    "ZoneTimeStretchOffset", "ZoneFormantOffset", "Samplekey", "SampleplaybackType", "SampleholdLoopTuneOff",
    "Sampletune", "SampleRecalcTune", "SampleSampleRate", "SampleGet", "SampleGetByName", "SampleGetSize",
    "SampleGetBuffer", "SampleDelete", "SampleExtract", "SampleCreate", "SampleCopyTo", "SampleCopyFrom",
    "SampleStart", "SampleEnd", "SampleSize", "SampleLoopCount", "SampleLoopStart", "SampleLoopEnd",
    "SampleLoopFineLen", "SampleLoopTimes", "SampleSetValues", "SampleMultiplyValues", "SampleOffsetValues",
    "SampleReverseValues", "SampleGetRefCount", "SampleWrite", "SampleWriteMerged", "SampleChannel",
    "SampleChannelCount", "SampleFileName", "SampleFilePath", "SampleDirty", "SampleReload", "SampleLock",
    "SampleGetDCOffset", "SampleValue", "SampleLoopQual", "SampleLoopFindStart", "SampleLoopFindEnd",
    "SampleBits", "SampleName", "SampleMemory", "PRGIntValue", "KGIntValue", "ZoneIntValue", "SampleIntValue",
    "PRGStringValue", "KGStringValue", "ZoneStringValue", "SampleStringValue", "ModulationSource",
    "CalcSamplePitch", "CalcKeygroupPitch", "CalcProgramPitch", "ClearProgramPitch", "ClearSamplePitch",
    "SampleGetPitchData", "SampleCompare", "DravoKGreverb", "DravoKGecho", "DravoPRGreverb", "DravoPRGchorus",
    "DravoPRGecho", "DravoPRGeffect", "DravoPRGattack", "DravoPRGsustain", "DravoPRGrelease",
    "DravoPRGfilter", "DravoPRGstop_before_run", "DravoPRGreverb_default", "DravoPRGchorus_default",
    "DravoPRGecho_default", "DravoPRGeffect_default", "DravoPRGattack_default", "DravoPRGsustain_default",
    "DravoPRGrelease_default", "DravoPRGfilter_default",
};

namespace {

PepFuncInfo g_methodTable[PepSamplerProgram::kMethodCount + 1];
PepFuncInfo g_secondTable[1];
PepFuncHashTable* g_hashTable = nullptr;

template <class Method>
PepMethod AsRow(Method m) {
    return static_cast<PepMethod>(m);
}

template <size_t... Row>
void FillUnbuilt(std::index_sequence<Row...>) {
    ((g_methodTable[Row] = PepFuncInfo(kSamplerMethodNames[Row], AsRow(&PepSamplerProgram::Unbuilt<Row>), 1)), ...);
}

struct BuiltRow {
    const char* name;
    PepMethod method;
};

}  // namespace

template <size_t Row>
int PepSamplerProgram::Unbuilt(ROCParams*, ROCParam** result) {
    if (!Program()) return script_args::NoProgram(script_args::Label(kSamplerMethodNames[Row]).c_str(), result);
    return 0;
}

void FillSamplerMethodTables() {
    FillUnbuilt(std::make_index_sequence<PepSamplerProgram::kMethodCount>());
    const BuiltRow built[] = {
        {"Dirty", AsRow(&PepSamplerProgram::Dirty)},
        {"Read", AsRow(&PepSamplerProgram::Read)},
        {"Write", AsRow(&PepSamplerProgram::Write)},
        {"Find", AsRow(&PepSamplerProgram::Find)},
        {"Create", AsRow(&PepSamplerProgram::Create)},
        {"FileName", AsRow(&PepSamplerProgram::FileName)},
        {"SetUniqueFilePath", AsRow(&PepSamplerProgram::SetUniqueFilePath)},
        {"IsValid", AsRow(&PepSamplerProgram::IsValid)},
        {"IsLocked", AsRow(&PepSamplerProgram::IsLocked)},
        {"PRGmute", AsRow(&PepSamplerProgram::PRGmute)},
        {"PRGsolo", AsRow(&PepSamplerProgram::PRGsolo)},
        {"PRGtmmute", AsRow(&PepSamplerProgram::PRGtmmute)},
        {"PRGtmMidiChannel", AsRow(&PepSamplerProgram::PRGtmMidiChannel)},
    };
    for (const BuiltRow& b : built)
        for (size_t row = 0; row < PepSamplerProgram::kMethodCount; ++row)
            if (std::string(kSamplerMethodNames[row]) == b.name) g_methodTable[row].function = b.method;
    g_methodTable[PepSamplerProgram::kMethodCount] = PepFuncInfo();
    g_secondTable[0] = PepFuncInfo();
}

const PepFuncInfo* SamplerMethodTable() { return g_methodTable; }
const PepFuncInfo* SamplerSecondTable() { return g_secondTable; }

void FreeSamplerHashTable() {
    if (g_hashTable) PepDeleteFuncHashTable(g_hashTable);
    g_hashTable = nullptr;
}

const PepFuncInfo* PepSamplerProgram::GetMethodTable() { return g_methodTable; }
const PepFuncInfo* PepSamplerProgram::GetSecondTable() { return g_secondTable; }

PepFuncHashTable* PepSamplerProgram::GetHashTable() {
    if (!g_hashTable) g_hashTable = PepCreateFuncHashTable(this);
    return g_hashTable;
}

PepFuncHashTable* PepSamplerProgram::RebuildHashTable() {
    FreeSamplerHashTable();
    return GetHashTable();
}
