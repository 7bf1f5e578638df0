#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/objects/PepDispatch.h"
#include "plugin/core/script/ScriptClass.h"
#include "sampler/editor/RegisteredModuleList.h"
#include "sampler/samples/SampleObjectList.h"
#include "sampler/editor/SamplerEditor.h"

class CSample;
class RODPad;
class List;
class ListItem;
class GOContainer;
struct ListColumn;
struct ViewTemplates;
class RIOObject;
class genericSample;
struct PitchSettings;

// The script class of the sampler editor: one persistent script object per
// editor, with the 295 methods of its table. The owner is the host object the
// factory made it for; its InitVars does nothing.
class PepSamplerProgram
    : public ScriptClass<PepSamplerProgram, PepDLLDispatch, WrapperKind::Persistent, InitVarsKind::Empty>,
      public SamplerEditor {
public:
    static constexpr size_t kMethodCount = 295;

    PepSamplerProgram() = default;
    ~PepSamplerProgram() override;

    // Pushes the class record, registers the release of the cached hash
    // table and fills the method table (295 rows and the end row) and the
    // second table (the end row).
    static void SetUp();

    RIOObject* Owner() const { return GetObject(); }
    // The editor behind an object argument, when it is one of this class: the
    // script object of the host object it holds, or else the script object the
    // value names itself. Null for anything else.
    static PepSamplerProgram* EditorBehind(const ROCParam* arg);

    // Fields of later parts of the editor.
    bool enableRegisterCall = true;
    int32_t maxIndyOut = 0;
    int32_t minPeriod = 2000;
    int32_t maxPeriod = 50;
    int32_t smoothLength = 0;
    int32_t findPitchLen = 10;
    double rmsThreshold = 1e-5;
    RegisteredModuleList registeredModules;

    // Keeps an editor alive across calls into listeners, which may let go of
    // the script's last value of it; it goes, if it must, when the guard ends.
    class KeepAlive {
    public:
        explicit KeepAlive(PepDispatch* editor) : editor_(editor->HostRefs() > 0 ? editor : nullptr) {
            if (editor_) editor_->AddHostRef();
        }
        ~KeepAlive() {
            if (editor_) editor_->DropHostRef();
        }
        KeepAlive(const KeepAlive&) = delete;
        KeepAlive& operator=(const KeepAlive&) = delete;

    private:
        PepDispatch* editor_;
    };

    // Tells every registered module of a changed parameter
    // ("OnProgramParameterChanged" with the owner, index, value, a and b; -1
    // for an absent a or b). The values are shared with the call. Nothing
    // while enableRegisterCall is false.
    void NotifyParameterChanged(ROCParam* index, ROCParam* value, ROCParam* a = nullptr, ROCParam* b = nullptr);
    void NotifyParameterChanged(int32_t index, int32_t value);

    // Individual outputs: the program's base output and a zone's absolute
    // output (its offset plus the base, 255 for none), limited by maxIndyOut.
    uint8_t GetProgramIndyOut() const;
    void SetProgramIndyOut(int8_t value);  // notifies 10, then 230
    uint8_t GetZoneIndyOut(int keyGroup, int zone) const;
    void SetZoneIndyOut(int keyGroup, int zone, int8_t value);  // notifies 201, then 230
    // "Off" for a negative output, else the output counted from 1.
    static std::string IndyOutText(int8_t output);
    // Reads an output text and rewrites it where it names no usable output.
    uint8_t ParseIndyOutText(std::string& text) const;
    uint8_t ParseIndyOutText(ROCParam* text) const;

    // Program parameter numbers (2 to 95; 1 the name, text only): the value
    // as the integer methods read it (-1 without field), its store (low 8 or
    // 16 bits; nothing for numbers without field or read only) and its text.
    int32_t ProgramParameter(int32_t number) const;
    void StoreProgramParameter(int32_t number, int32_t value);
    std::string ProgramParameterText(int32_t number) const;
    // Reads number, stores value when given, and marks the program changed
    // and notifies when the full value differs; answers the value before.
    int32_t SetProgramParameter(ROCParam* number, ROCParam* value);

    // The CSample objects this editor has handed out over its program's samples.
    SampleObjectList sampleCache;
    // The cached object over the sample of a zone of the loaded program (the
    // caller has checked the program and the indexes), made on first use;
    // none for an empty zone.
    CSample* ZoneSampleObject(int32_t keyGroup, int32_t zone);
    // The cached object over sample, made on first use.
    CSample* SampleObjectFor(genericSample* sample);
    // Releases object from the sample cache and clears the caller's pointer.
    void ReleaseSample(CSample*& object);
    // Deletes the cached objects over samples that nobody else holds.
    void PurgeSamples() { sampleCache.Purge(); }
    // Before a sample's data change under a script's object: the cached
    // object over sample, if any, tells the registered modules
    // ("OnDeletingSmpl").
    void SampleDeletionNotice(const genericSample* sample);
    // A zone's sample is about to leave it: the cached object over it goes.
    void ZoneSampleLeaves(int32_t keyGroup, int32_t zone);

    // Program lifecycle.
    int Dirty(ROCParams* args, ROCParam** result);
    int Read(ROCParams* args, ROCParam** result);
    int Write(ROCParams* args, ROCParam** result);
    int Find(ROCParams* args, ROCParam** result);
    int Create(ROCParams* args, ROCParam** result);
    int FileName(ROCParams* args, ROCParam** result);
    int SetUniqueFilePath(ROCParams* args, ROCParam** result);
    int IsValid(ROCParams* args, ROCParam** result);
    int IsLocked(ROCParams* args, ROCParam** result);
    // Registered modules.
    int Register(ROCParams* args, ROCParam** result);
    int PrepareDelete(ROCParams* args, ROCParam** result);
    int EnableRegisterCall(ROCParams* args, ROCParam** result);
    // Individual outputs and memory figures.
    int MaxIndyOut(ROCParams* args, ROCParam** result);
    int GetTotalPhysicalMemory(ROCParams* args, ROCParam** result);
    int GetLockedMemory(ROCParams* args, ROCParam** result);
    int GetUsedPhysicalMemory(ROCParams* args, ROCParam** result);
    // The keygroup list.
    int KGDelete(ROCParams* args, ROCParam** result);
    int KGCreate(ROCParams* args, ROCParam** result);
    int KGMove(ROCParams* args, ROCParam** result);
    int KGSort(ROCParams* args, ROCParam** result);
    int KGFindByKey(ROCParams* args, ROCParam** result);
    int KGSelect(ROCParams* args, ROCParam** result);
    // Program parameters by number.
    int PRGIntValue(ROCParams* args, ROCParam** result);
    int PRGStringValue(ROCParams* args, ROCParam** result);
    // Keygroup and zone parameter numbers (100 to 299) and zone-sample numbers
    // (300 to 315). The walk of the number forms: a keygroup of 0 or more
    // alone, -2 the selected ones, any other negative number all of them. A
    // read answers the last keygroup visited (-1 or "" for none); a new value
    // goes into each. They check nothing and set no dirty flag.
    int32_t KeyGroupValue(int32_t number, int32_t keyGroup, const int32_t* newValue);
    std::string KeyGroupText(int32_t number, int32_t keyGroup, ROCParam* newText);
    int32_t ZoneValue(int32_t number, int32_t keyGroup, int32_t zone, const int32_t* newValue);
    void ZoneText(int32_t number, int32_t keyGroup, int32_t zone, std::string& answer, ROCParam* newText);
    // One keygroup and zone; newValue may be rewritten in place (314).
    int32_t ZoneSampleValue(int32_t number, int32_t keyGroup, int32_t zone, ROCParam* newValue);
    void ZoneSampleText(int32_t number, int32_t keyGroup, int32_t zone, std::string& answer, ROCParam* newText);
    int KGIntValue(ROCParams* args, ROCParam** result);
    int KGStringValue(ROCParams* args, ROCParam** result);
    int ZoneIntValue(ROCParams* args, ROCParam** result);
    int ZoneStringValue(ROCParams* args, ROCParam** result);
    int SampleIntValue(ROCParams* args, ROCParam** result);
    int SampleStringValue(ROCParams* args, ROCParam** result);
    // The named program, keygroup, zone and partner methods, and the
    // zone-sample methods.
    int PRGname(ROCParams* args, ROCParam** result);
    int PRGmasterDetune(ROCParams* args, ROCParam** result);
    int ModulationSource(ROCParams* args, ROCParam** result);
    int Zonename(ROCParams* args, ROCParam** result);
    int ZoneSamplePath(ROCParams* args, ROCParam** result);
    int ZoneSampleSet(ROCParams* args, ROCParam** result);
    int ZoneSampleExists(ROCParams* args, ROCParam** result);
    // The rows of the methods made from the field tables, each with its name.
    static std::vector<ScriptMethod<PepSamplerProgram>> NamedFieldRows();
    template <size_t I>
    int ProgramMethod(ROCParams* args, ROCParam** result);
    template <size_t I>
    int KeyGroupMethod(ROCParams* args, ROCParam** result);
    template <size_t I>
    int ZoneMethod(ROCParams* args, ROCParam** result);
    template <size_t I>
    int PartnerMethod(ROCParams* args, ROCParam** result);
    // Play flags and the channel mask.
    int PRGmute(ROCParams* args, ROCParam** result);
    int PRGsolo(ROCParams* args, ROCParam** result);
    int PRGtmmute(ROCParams* args, ROCParam** result);
    int PRGtmMidiChannel(ROCParams* args, ROCParam** result);
    // A row whose work is still to come: it checks for a program, as every
    // method of the class does, and answers nothing.

    // Temporary samples and sample files.
    int GetChannelCount(ROCParams* args, ROCParam** result);
    int CreateTempSample(ROCParams* args, ROCParam** result);
    int GetTempSample(ROCParams* args, ROCParam** result);
    int ReadTempSample(ROCParams* args, ROCParam** result);
    int DeleteTempSample(ROCParams* args, ROCParam** result);
    int SampleCopyFile(ROCParams* args, ROCParam** result);
    // Sample properties.
    int Samplekey(ROCParams* args, ROCParam** result);
    int SampleplaybackType(ROCParams* args, ROCParam** result);
    int SampleholdLoopTuneOff(ROCParams* args, ROCParam** result);
    int Sampletune(ROCParams* args, ROCParam** result);
    int SampleRecalcTune(ROCParams* args, ROCParam** result);
    int SampleSampleRate(ROCParams* args, ROCParam** result);
    int SampleStart(ROCParams* args, ROCParam** result);
    int SampleEnd(ROCParams* args, ROCParam** result);
    int SampleSize(ROCParams* args, ROCParam** result);
    int SampleGetRefCount(ROCParams* args, ROCParam** result);
    int SampleChannelCount(ROCParams* args, ROCParam** result);
    int SampleFileName(ROCParams* args, ROCParam** result);
    int SampleFilePath(ROCParams* args, ROCParam** result);
    int SampleBits(ROCParams* args, ROCParam** result);
    // Sample lock, channel, dirty mark and creation.
    int SampleLock(ROCParams* args, ROCParam** result);
    int SampleChannel(ROCParams* args, ROCParam** result);
    int SampleDirty(ROCParams* args, ROCParam** result);
    int SampleCreate(ROCParams* args, ROCParam** result);
    // Sample files.
    int SampleWrite(ROCParams* args, ROCParam** result);
    int SampleWriteMerged(ROCParams* args, ROCParam** result);
    int SampleReload(ROCParams* args, ROCParam** result);
    // Loops.
    int SampleLoopCount(ROCParams* args, ROCParam** result);
    int SampleLoopStart(ROCParams* args, ROCParam** result);
    int SampleLoopEnd(ROCParams* args, ROCParam** result);
    int SampleLoopFineLen(ROCParams* args, ROCParam** result);
    int SampleLoopTimes(ROCParams* args, ROCParam** result);
    int SampleLoopQual(ROCParams* args, ROCParam** result);
    int SampleLoopFindStart(ROCParams* args, ROCParam** result);
    int SampleLoopFindEnd(ROCParams* args, ROCParam** result);
    // Sample access and editing.
    int GetSFPresetArray(ROCParams* args, ROCParam** result);
    int SampleGet(ROCParams* args, ROCParam** result);
    int SampleGetByName(ROCParams* args, ROCParam** result);
    int SampleGetSize(ROCParams* args, ROCParam** result);
    int SampleGetBuffer(ROCParams* args, ROCParam** result);
    int SampleDelete(ROCParams* args, ROCParam** result);
    int SampleExtract(ROCParams* args, ROCParam** result);
    int SampleCopyTo(ROCParams* args, ROCParam** result);
    int SampleCopyFrom(ROCParams* args, ROCParam** result);
    int SampleSetValues(ROCParams* args, ROCParam** result);
    int SampleMultiplyValues(ROCParams* args, ROCParam** result);
    int SampleOffsetValues(ROCParams* args, ROCParam** result);
    int SampleReverseValues(ROCParams* args, ROCParam** result);
    int SampleGetDCOffset(ROCParams* args, ROCParam** result);
    int SampleValue(ROCParams* args, ROCParam** result);
    int SampleName(ROCParams* args, ROCParam** result);
    int SampleMemory(ROCParams* args, ROCParam** result);

private:
    enum SampleField { kKey, kPlaybackType, kHoldLoopTuneOff, kTune, kSampleRate, kStart, kEnd };
    int SampleHeaderValue(const char* method, int field, ROCParams* args, ROCParam** result);
    enum LoopField { kLoopStart, kLoopEnd, kLoopTimes };
    int LoopValue(const char* method, int field, ROCParams* args, ROCParam** result);
    int LoopSearch(const char* method, bool forStart, ROCParams* args, ROCParam** result);
    // The change notice of a zone-sample parameter changed through a sample
    // object: no keygroup and zone.
    void NotifySampleParameter(int32_t number, ROCParam* value);
    // The zone addressed by arguments from position first (keygroup, zone),
    // after the program test; *sample is the zone's sample or none.
    int ZoneArguments(const char* label, ROCParams* args, uint32_t first, uint32_t reported, int32_t* kg,
                      int32_t* zone, genericSample** sample, ROCParam** result);
    int TempSample(const char* method, bool readFile, ROCParams* args, ROCParam** result);

    // Keyboard and list views.
    int DrawKeyGroupKB(ROCParams* args, ROCParam** result);
    int ListFillKeygroups(ROCParams* args, ROCParam** result);
    int ListFillZones(ROCParams* args, ROCParam** result);
    int UpdateKeyboardSelection(ROCParams* args, ROCParam** result);
    int ListOfModule(ROCParams* args, uint32_t position, ROCParam** result, List** list, GOContainer** view);
    void FillCell(ListItem* row, size_t column, const ListColumn& col, int32_t width, int32_t value,
                  const std::string* text, bool keyAsValue, const ViewTemplates& t, List* list);

    // DSP pads.
    int WriteDataToPad(ROCParams* args, ROCParam** result);
    int ReadDataFromPad(ROCParams* args, ROCParam** result);
    int RemoveDataFromPad(ROCParams* args, ROCParam** result);
    int EmptyPadData(ROCParams* args, ROCParam** result);
    int WriteSampleToPad(ROCParams* args, ROCParam** result);
    int ReadSampleFromPad(ROCParams* args, ROCParam** result);
    int PadSlotArguments(const char* method, ROCParams* args, ROCParam** result, RODPad** pad, int32_t* slotId);
    // PRGIntValue with the index alone (value none) or with a new value; its answer, 0 on failure.
    int32_t CallPRGIntValue(int32_t index, const int32_t* value);

    // Pitch data.
    int PitchDataProgressCB(ROCParams* args, ROCParam** result);
    int PitchDataProgressCBFinish(ROCParams* args, ROCParam** result);
    int PitchDataCalcCancel(ROCParams* args, ROCParam** result);
    int PitchDataCalculating(ROCParams* args, ROCParam** result);
    int PitchDataTimeLeft(ROCParams* args, ROCParam** result);
    int PitchDataTimeTotal(ROCParams* args, ROCParam** result);
    int PitchDataProgressRatio(ROCParams* args, ROCParam** result);
    int PitchDataCalcSamples(ROCParams* args, ROCParam** result);
    int CalcSamplePitch(ROCParams* args, ROCParam** result);
    int CalcKeygroupPitch(ROCParams* args, ROCParam** result);
    int CalcProgramPitch(ROCParams* args, ROCParam** result);
    int ClearProgramPitch(ROCParams* args, ROCParam** result);
    int ClearSamplePitch(ROCParams* args, ROCParam** result);
    int SampleGetPitchData(ROCParams* args, ROCParam** result);
    int SampleCompare(ROCParams* args, ROCParam** result);
    PitchSettings CurrentPitchSettings() const;
    int StorePitchSettings(ROCParams* args, uint32_t first, const char* label, ROCParam** result);
    int PitchPad(const char* method, bool finish, ROCParams* args, ROCParam** result);
    int PlayFlag(const char* method, const char* argName, int which, ROCParams* args, ROCParam** result);
};

// The names of the rows, in row order.
extern const char* const kSamplerMethodNames[PepSamplerProgram::kMethodCount];
