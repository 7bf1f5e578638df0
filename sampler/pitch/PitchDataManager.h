#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/akai/AkaiInfoDispatcher.h"

class CPitchDataThread;
class PepDispatch;
class ROCPad;
class ROCParam;
class akaiProgram;
class genericSample;

// The settings of one calculation request.
struct PitchSettings {
    int32_t MinPeriod = 2000;  // highest frequency searched, Hz
    int32_t MaxPeriod = 50;    // lowest frequency searched, Hz
    int32_t SmoothLength = 0;
    int32_t findPitchLen = 10;
    double RMSthres = 1e-5;
};

// Runs pitch-data calculations on worker threads, one worker a request, and
// takes samples away from workers before they are deleted or replaced. While
// it lives it is the library's deletion dispatcher. Everything but
// OnDeletingSample and the pad signals runs on the host's script thread.
class CPitchDataManager final : public AkaiInfoDispatcher {
public:
    CPitchDataManager();
    ~CPitchDataManager();
    CPitchDataManager(const CPitchDataManager&) = delete;
    CPitchDataManager& operator=(const CPitchDataManager&) = delete;

    // Each answers false when no worker could be started.
    bool StartSampleCalculation(genericSample* sample, const PitchSettings& settings);
    bool StartKeygroupCalculation(akaiProgram* program, int keygroup, const PitchSettings& settings);
    bool StartProgramCalculation(akaiProgram* program, const PitchSettings& settings);
    void CancelAll();
    // Releases finished workers; answers how many.
    int Reap();
    int32_t TimeLeft();
    int32_t TimeTotal();
    int32_t ProgressRatio();
    // Fills the array with the current sample name of each listed worker.
    int32_t CurrentSampleNames(ROCParam* array);
    // Listed workers, finished ones included (no release).
    int32_t Calculating() const;

    // Takes the sample from every worker: out of its queue, and when it is
    // being processed, cancels that and waits until the worker lets go.
    void OnDeletingSample(genericSample* sample) override;
    void SampleDeleted(genericSample* sample) { OnDeletingSample(sample); }

    void SetProgressPad(PepDispatch* owner);
    void SetFinishPad(PepDispatch* owner);
    void NotifyProgress();
    void NotifyFinished(const char* name);
    void NotifyCleared(const char* name);

    // At unload: cancels every worker and waits until each has been released
    // and its thread has ended.
    void Shutdown();

private:
    friend class CPitchDataThread;
    bool Start(std::vector<genericSample*> samples, const PitchSettings& settings);
    // TimeLeft and TimeTotal: the figure summed over the started workers.
    int32_t EstimatedTime(bool left);
    // Finds the owner's pad by name (none without an owner) and keeps it in slot.
    void SetPad(PepDispatch* owner, const char* name, ROCPad** slot);
    // Hands name to the finish pad: passed on to the script, or only marked changed.
    void SendName(const char* name, bool passOn);

    mutable std::mutex listLock_;
    std::vector<CPitchDataThread*> workers_;
    std::mutex padLock_;
    ROCPad* progressPad_ = nullptr;
    ROCPad* finishPad_ = nullptr;
    std::atomic<int> calculating_{0};  // workers whose run has not ended
};

// Takes the sample, and every sample sharing its file's frames, from every
// pitch worker (as deletion does) before its frames are replaced or its pitch
// data cleared or restarted.
void TakeSampleFromPitchWorkers(genericSample* sample);

// The number of entries of the sample's pitch data (0 when it has none) and,
// when data is given, their address, read on the script thread. Workers hand
// pitch data to a sample under one lock, the pitch-data lock; this reads it
// under that lock too, so a calculation finishing meanwhile is seen whole or
// not at all.
size_t PitchDataEntries(const genericSample* sample, const float** data = nullptr);

// Renames the sample on the script thread under the pitch-data lock: a worker
// reads the name of the sample it has finished under that lock.
void RenameSample(genericSample* sample, const char* name);

// The pitch-data lock, held by the script thread while it changes a field
// that a worker reads as it starts on a sample (the sample rate, the
// presented channel).
std::unique_lock<std::mutex> LockSampleFieldsForWorkers();

// The manager that lives now (made at load, gone at unload); none outside.
CPitchDataManager* ThePitchDataManager();
