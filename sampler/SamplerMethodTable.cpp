/*
 * Builds the table through which scripts reach the methods of PepSamplerProgram and registers it
 * as a script class. The name list fixes the order of the rows. SetUp first gives each row a stub
 * that reports the method as not built, then replaces the stubs by name with the functions that
 * exist, and at last hands the table over. Adding a function therefore never moves a row, and a
 * name without a function still answers a script with a clear failure.
 */
#include <string>
#include <utility>
#include <vector>

#include "platform/base/ClassRegistry.h"
#include "plugin/core/ScriptArgs.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerMethodLabel.h"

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

using Row = ScriptMethod<PepSamplerProgram>;
// One row for each entry of kSamplerMethodNames, at the same index. kMethodCount has to equal the
// number of names: with more names the array does not compile, and with fewer the last names would
// be null, which neither the stubs nor the name comparison in SetUp is meant to meet. The rows
// hold nothing useful until SetUp has run.
Row g_rows[PepSamplerProgram::kMethodCount];

// The rows in blocks of 64, so that no fold expression nests deeper than
// compilers allow by default (clang: 256).
constexpr size_t kFillBlock = 64;

template <size_t Base, size_t... I>
void FillUnbuiltBlock(std::index_sequence<I...>) {
    ((g_rows[Base + I] = Row{kSamplerMethodNames[Base + I], &PepSamplerProgram::Unbuilt<Base + I>}), ...);
}

// Fills the table from Base to its end, one block here and the rest through the next
// instantiation. The recursion is one level for each 64 rows, so neither the folds nor the chain
// of instantiations gets deep.
template <size_t Base>
void FillUnbuilt() {
    // A full block, or what is left in the last one. With 300 methods, for example, the blocks
    // start at 0, 64, 128, 192 and 256, and the last has 300 - 256 = 44 rows. Base is always below
    // kMethodCount, so the subtraction can't wrap around.
    constexpr size_t count = PepSamplerProgram::kMethodCount - Base < kFillBlock ? PepSamplerProgram::kMethodCount - Base
                                                                                  : kFillBlock;
    // The sequence runs from 0 to count - 1 and exists only to let the compiler deduce I; Base is
    // given by hand because nothing in the argument carries it.
    FillUnbuiltBlock<Base>(std::make_index_sequence<count>());
    // It has to be if constexpr: with a plain if the compiler would instantiate FillUnbuilt for
    // ever higher Base values, even though the call is never made. The strict comparison also
    // stops correctly on a full last block: with 320 methods, 256 + 64 is not below 320, so no
    // empty block follows.
    if constexpr (Base + kFillBlock < PepSamplerProgram::kMethodCount) FillUnbuilt<Base + kFillBlock>();
}

}  // namespace

// The stub of row R. A script method gets only its arguments and the result, not the name it was
// called by, so each row needs a function of its own that knows its index at compile time. The
// definition stays in this file because FillUnbuiltBlock takes the address of each instantiation.
template <size_t R>
int PepSamplerProgram::Unbuilt(ROCParams*, ROCParam** result) {
    // Kept in a named string because both failures below take a plain character pointer into it,
    // which has to stay valid during the call.
    const std::string label = SamplerMethod::Label(kSamplerMethodNames[R]);
    // The program is tested first, so without one a script gets the same failure from a stub as
    // from a built method that needs a program. Only with a program loaded does it learn that the
    // method is not built.
    if (!Program()) return SamplerMethod::NoProgram(label.c_str(), result);
    return ScriptArgs::NotBuilt(result, label.c_str());
}

// The order of the steps matters: the stubs go in first because they overwrite every row, the
// built functions replace them next, and the class is registered last, when the table is final.
// Running it again would build the same table, since no step depends on what the rows held before.
void PepSamplerProgram::SetUp() {
    FillUnbuilt<0>();
    // The order here is free, as rows are matched by name and not by position, but the spelling is
    // not. Names are compared exactly, letter case included: SampleplaybackType has a small p and
    // must be written so here and in kSamplerMethodNames. A name that matches no row is passed
    // over without a message, and the method meant by it keeps its stub.
    const Row built[] = {
        {"Dirty", &PepSamplerProgram::Dirty},
        {"Read", &PepSamplerProgram::Read},
        {"Write", &PepSamplerProgram::Write},
        {"Find", &PepSamplerProgram::Find},
        {"Create", &PepSamplerProgram::Create},
        {"FileName", &PepSamplerProgram::FileName},
        {"SetUniqueFilePath", &PepSamplerProgram::SetUniqueFilePath},
        {"IsValid", &PepSamplerProgram::IsValid},
        {"IsLocked", &PepSamplerProgram::IsLocked},
        {"PRGmute", &PepSamplerProgram::PRGmute},
        {"PRGsolo", &PepSamplerProgram::PRGsolo},
        {"PRGtmmute", &PepSamplerProgram::PRGtmmute},
        {"PRGtmMidiChannel", &PepSamplerProgram::PRGtmMidiChannel},
        {"Register", &PepSamplerProgram::Register},
        {"PrepareDelete", &PepSamplerProgram::PrepareDelete},
        {"EnableRegisterCall", &PepSamplerProgram::EnableRegisterCall},
        {"MaxIndyOut", &PepSamplerProgram::MaxIndyOut},
        {"GetTotalPhysicalMemory", &PepSamplerProgram::GetTotalPhysicalMemory},
        {"GetLockedMemory", &PepSamplerProgram::GetLockedMemory},
        {"GetUsedPhysicalMemory", &PepSamplerProgram::GetUsedPhysicalMemory},
        {"KGDelete", &PepSamplerProgram::KGDelete},
        {"KGCreate", &PepSamplerProgram::KGCreate},
        {"KGMove", &PepSamplerProgram::KGMove},
        {"KGSort", &PepSamplerProgram::KGSort},
        {"KGFindByKey", &PepSamplerProgram::KGFindByKey},
        {"KGSelect", &PepSamplerProgram::KGSelect},
        {"PRGIntValue", &PepSamplerProgram::PRGIntValue},
        {"PRGStringValue", &PepSamplerProgram::PRGStringValue},
        // Samples.
        {"GetChannelCount", &PepSamplerProgram::GetChannelCount},
        {"CreateTempSample", &PepSamplerProgram::CreateTempSample},
        {"GetTempSample", &PepSamplerProgram::GetTempSample},
        {"ReadTempSample", &PepSamplerProgram::ReadTempSample},
        {"DeleteTempSample", &PepSamplerProgram::DeleteTempSample},
        {"SampleCopyFile", &PepSamplerProgram::SampleCopyFile},
        {"Samplekey", &PepSamplerProgram::Samplekey},
        {"SampleplaybackType", &PepSamplerProgram::SampleplaybackType},
        {"SampleholdLoopTuneOff", &PepSamplerProgram::SampleholdLoopTuneOff},
        {"Sampletune", &PepSamplerProgram::Sampletune},
        {"SampleRecalcTune", &PepSamplerProgram::SampleRecalcTune},
        {"SampleSampleRate", &PepSamplerProgram::SampleSampleRate},
        {"SampleStart", &PepSamplerProgram::SampleStart},
        {"SampleEnd", &PepSamplerProgram::SampleEnd},
        {"SampleSize", &PepSamplerProgram::SampleSize},
        {"SampleGetRefCount", &PepSamplerProgram::SampleGetRefCount},
        {"SampleChannelCount", &PepSamplerProgram::SampleChannelCount},
        {"SampleFileName", &PepSamplerProgram::SampleFileName},
        {"SampleFilePath", &PepSamplerProgram::SampleFilePath},
        {"SampleBits", &PepSamplerProgram::SampleBits},
        {"SampleLock", &PepSamplerProgram::SampleLock},
        {"SampleChannel", &PepSamplerProgram::SampleChannel},
        {"SampleDirty", &PepSamplerProgram::SampleDirty},
        {"SampleCreate", &PepSamplerProgram::SampleCreate},
        {"SampleWrite", &PepSamplerProgram::SampleWrite},
        {"SampleWriteMerged", &PepSamplerProgram::SampleWriteMerged},
        {"SampleReload", &PepSamplerProgram::SampleReload},
        {"SampleLoopCount", &PepSamplerProgram::SampleLoopCount},
        {"SampleLoopStart", &PepSamplerProgram::SampleLoopStart},
        {"SampleLoopEnd", &PepSamplerProgram::SampleLoopEnd},
        {"SampleLoopFineLen", &PepSamplerProgram::SampleLoopFineLen},
        {"SampleLoopTimes", &PepSamplerProgram::SampleLoopTimes},
        {"SampleLoopQual", &PepSamplerProgram::SampleLoopQual},
        {"SampleLoopFindStart", &PepSamplerProgram::SampleLoopFindStart},
        {"SampleLoopFindEnd", &PepSamplerProgram::SampleLoopFindEnd},
        {"GetSFPresetArray", &PepSamplerProgram::GetSFPresetArray},
        {"SampleGet", &PepSamplerProgram::SampleGet},
        {"SampleGetByName", &PepSamplerProgram::SampleGetByName},
        {"SampleGetSize", &PepSamplerProgram::SampleGetSize},
        {"SampleGetBuffer", &PepSamplerProgram::SampleGetBuffer},
        {"SampleDelete", &PepSamplerProgram::SampleDelete},
        {"SampleExtract", &PepSamplerProgram::SampleExtract},
        {"SampleCopyTo", &PepSamplerProgram::SampleCopyTo},
        {"SampleCopyFrom", &PepSamplerProgram::SampleCopyFrom},
        {"SampleSetValues", &PepSamplerProgram::SampleSetValues},
        {"SampleMultiplyValues", &PepSamplerProgram::SampleMultiplyValues},
        {"SampleOffsetValues", &PepSamplerProgram::SampleOffsetValues},
        {"SampleReverseValues", &PepSamplerProgram::SampleReverseValues},
        {"SampleGetDCOffset", &PepSamplerProgram::SampleGetDCOffset},
        {"SampleValue", &PepSamplerProgram::SampleValue},
        {"SampleName", &PepSamplerProgram::SampleName},
        {"SampleMemory", &PepSamplerProgram::SampleMemory},
        // Keyboard and list views.
        {"DrawKeyGroupKB", &PepSamplerProgram::DrawKeyGroupKB},
        {"ListFillKeygroups", &PepSamplerProgram::ListFillKeygroups},
        {"ListFillZones", &PepSamplerProgram::ListFillZones},
        {"UpdateKeyboardSelection", &PepSamplerProgram::UpdateKeyboardSelection},
        // DSP pads.
        {"WriteDataToPad", &PepSamplerProgram::WriteDataToPad},
        {"ReadDataFromPad", &PepSamplerProgram::ReadDataFromPad},
        {"RemoveDataFromPad", &PepSamplerProgram::RemoveDataFromPad},
        {"EmptyPadData", &PepSamplerProgram::EmptyPadData},
        {"WriteSampleToPad", &PepSamplerProgram::WriteSampleToPad},
        {"ReadSampleFromPad", &PepSamplerProgram::ReadSampleFromPad},
        // Pitch data.
        {"PitchDataProgressCB", &PepSamplerProgram::PitchDataProgressCB},
        {"PitchDataProgressCBFinish", &PepSamplerProgram::PitchDataProgressCBFinish},
        {"PitchDataCalcCancel", &PepSamplerProgram::PitchDataCalcCancel},
        {"PitchDataCalculating", &PepSamplerProgram::PitchDataCalculating},
        {"PitchDataTimeLeft", &PepSamplerProgram::PitchDataTimeLeft},
        {"PitchDataTimeTotal", &PepSamplerProgram::PitchDataTimeTotal},
        {"PitchDataProgressRatio", &PepSamplerProgram::PitchDataProgressRatio},
        {"PitchDataCalcSamples", &PepSamplerProgram::PitchDataCalcSamples},
        {"CalcSamplePitch", &PepSamplerProgram::CalcSamplePitch},
        {"CalcKeygroupPitch", &PepSamplerProgram::CalcKeygroupPitch},
        {"CalcProgramPitch", &PepSamplerProgram::CalcProgramPitch},
        {"ClearProgramPitch", &PepSamplerProgram::ClearProgramPitch},
        {"ClearSamplePitch", &PepSamplerProgram::ClearSamplePitch},
        {"SampleGetPitchData", &PepSamplerProgram::SampleGetPitchData},
        {"SampleCompare", &PepSamplerProgram::SampleCompare},
        // Parameters by number, the named parameter methods and the zone samples.
        {"KGIntValue", &PepSamplerProgram::KGIntValue},
        {"KGStringValue", &PepSamplerProgram::KGStringValue},
        {"ZoneIntValue", &PepSamplerProgram::ZoneIntValue},
        {"ZoneStringValue", &PepSamplerProgram::ZoneStringValue},
        {"SampleIntValue", &PepSamplerProgram::SampleIntValue},
        {"SampleStringValue", &PepSamplerProgram::SampleStringValue},
        {"PRGname", &PepSamplerProgram::PRGname},
        {"PRGmasterDetune", &PepSamplerProgram::PRGmasterDetune},
        {"ModulationSource", &PepSamplerProgram::ModulationSource},
        {"Zonename", &PepSamplerProgram::Zonename},
        {"ZoneSamplePath", &PepSamplerProgram::ZoneSamplePath},
        {"ZoneSampleSet", &PepSamplerProgram::ZoneSampleSet},
        {"ZoneSampleExists", &PepSamplerProgram::ZoneSampleExists},
    };
    // Copied into a vector because more rows are to be added, and built is an array of fixed size.
    std::vector<Row> rows(std::begin(built), std::end(built));
    // Appended after the built rows, so if a name were in both lists, the function from
    // NamedFieldRows would be the one that stays, as the loop below assigns it later.
    for (const Row& named : NamedFieldRows()) rows.push_back(named);
    // Each function goes to the row that bears its name, and only the function is replaced, so the
    // order that scripts see is kept. FileName, for example, stands at index 5 of built but lands
    // in row 32. Every pair is compared as a std::string because the names are plain pointers, and
    // == on those would compare addresses instead of text. The cost is rows times table size, paid
    // once for each set-up.
    for (const Row& b : rows)
        for (Row& row : g_rows)
            if (std::string(row.name) == b.name) row.function = b.function;
    // At this point each row has its name and either a built function or its own stub, so no row
    // is left without something to call.
    SetUpScriptClass<PepSamplerProgram>("PepSamplerProgram", "PepDisplayObject", g_rows);
}
