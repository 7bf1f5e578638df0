#include "sampler/pitch/PitchDataManager.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "platform/akai/akaiProgram.h"
#include "platform/akai/genericSample.h"
#include "platform/base/pads/DataPads.h"
#include "platform/base/objects/ROCParam.h"
#include "sampler/pitch/PitchDetector.h"

namespace {

CPitchDataManager* g_manager = nullptr;

// The pitch-data lock: workers set a sample's pitch data and read its name,
// rate and presented channel under it; the script thread reads the pitch data
// and changes those fields under it. Everything else that changes pitch data runs on the script thread after
// taking the sample from the workers.
std::mutex& PitchDataLock() {
    static std::mutex lock;
    return lock;
}

int64_t Now() { return static_cast<int64_t>(wxGetUTCTime()); }

}  // namespace

CPitchDataManager* ThePitchDataManager() { return g_manager; }

size_t PitchDataEntries(const genericSample* sample, const float** data) {
    if (data) *data = nullptr;
    if (!sample) return 0;
    std::lock_guard<std::mutex> guard(PitchDataLock());
    const std::vector<float>& pitch = sample->getPitchData();
    if (data && !pitch.empty()) *data = pitch.data();
    return pitch.size();
}

std::unique_lock<std::mutex> LockSampleFieldsForWorkers() { return std::unique_lock<std::mutex>(PitchDataLock()); }

void RenameSample(genericSample* sample, const char* name) {
    if (!sample) return;
    std::lock_guard<std::mutex> guard(PitchDataLock());
    sample->setName(name);
}

void TakeSampleFromPitchWorkers(genericSample* sample) {
    if (!g_manager || !sample) return;
    // A worker reads every channel of the file its sample presents: frames
    // replaced through any sample of the chain are taken from all of them.
    const std::vector<genericSample*> chain = sample->channelChain();
    for (genericSample* s : chain) g_manager->OnDeletingSample(s);
}

// One request: a queue of samples worked through on a thread of its own,
// which then waits, still listed, until the manager releases it. The thread
// is joinable: the manager waits for its very end before deleting it, so no
// worker runs on (even in wxWidgets' thread exit) once the manager is gone
// and the library holding this code may be unloaded.
class CPitchDataThread : public wxThread, public PitchProgress {
public:
    CPitchDataThread(CPitchDataManager& manager, const PitchSettings& settings)
        : wxThread(wxTHREAD_JOINABLE), manager_(manager), settings_(settings), changed_(lock_) {}

    // Answers whether the sample was listed with this worker.
    bool RemoveSample(genericSample* d) {
        bool found = false;
        for (auto& entry : queue_) {
            genericSample* expected = d;
            if (!entry.compare_exchange_strong(expected, nullptr)) continue;
            found = true;
            const uint32_t frames = static_cast<uint32_t>(std::max<int32_t>(0, d->getFrameCount()));
            Subtract(total_, frames);
            bool hasPitch;
            {
                wxMutexLocker guard(lock_);
                hasPitch = !d->getPitchData().empty();
            }
            if (hasPitch) Subtract(done_, frames);
        }
        wxMutexLocker guard(lock_);
        if (current_ != d) return found;
        currentTaken_ = true;
        if (tracker_) tracker_->Cancel();
        while (current_ == d) changed_.Wait();
        return true;
    }

    void Cancel() {
        cancel_.store(true);
        wxMutexLocker guard(lock_);
        if (tracker_) tracker_->Cancel();
    }

    // Under the list's owner: answers true and wakes the worker when it has finished.
    bool ReleaseIfFinished() {
        wxMutexLocker guard(lock_);
        if (!finished_) return false;
        released_ = true;
        changed_.Broadcast();
        return true;
    }

    std::string CurrentName() {
        wxMutexLocker guard(lock_);
        const char* name = current_ ? current_->getName() : nullptr;
        return name ? name : "";
    }

    uint32_t Total() const { return total_.load(); }
    uint32_t Done() const { return done_.load(); }
    int64_t Started() const { return start_.load(); }

    void AddProgress(uint32_t frames) override {
        done_.fetch_add(frames);
        manager_.NotifyProgress();
    }

protected:
    ExitCode Entry() override {
        // The total was counted by the starter: a sample not yet current may
        // be deleted at any moment, so the worker never reads one before then.
        for (auto& entry : queue_) {
            if (cancel_.load()) break;
            genericSample* s;
            {
                wxMutexLocker guard(lock_);
                s = entry.load();
                current_ = s;
                currentTaken_ = false;
            }
            if (s) ProcessSample(s);
        }
        manager_.calculating_.fetch_sub(1);
        manager_.NotifyProgress();
        wxMutexLocker guard(lock_);
        finished_ = true;
        while (!released_) changed_.Wait();
        return 0;
    }

private:
    static void Subtract(std::atomic<uint32_t>& value, uint32_t amount) {
        uint32_t old = value.load();
        while (!value.compare_exchange_weak(old, old > amount ? old - amount : 0)) {
        }
    }

    void ProcessSample(genericSample* s) {
        const void* buffers[CSamplePitchTracker::kMaxChannels];
        int channels = 0;
        int32_t smallest = 0, largest = 0;
        // Frames and channels change only after the sample is taken from the
        // worker; the rate and the presented channel may change meanwhile.
        double rate;
        int bytesPerSample;
        {
            std::lock_guard<std::mutex> guard(PitchDataLock());
            rate = s->sampleRate;
            bytesPerSample = s->getChannelBytesPS(-1);
        }
        const int count = std::min(s->getChannelCount(), CSamplePitchTracker::kMaxChannels);
        for (int c = 0; c < count; ++c) {
            const void* buffer = s->getChannelBuffer(c);
            if (!buffer) continue;
            const int32_t frames = std::max<int32_t>(0, s->getChannelSize(c));
            smallest = channels == 0 ? frames : std::min(smallest, frames);
            largest = std::max(largest, frames);
            buffers[channels++] = buffer;
        }
        const int32_t n = largest / CPitchTracker::kFramesPerEstimate + 1;
        std::vector<float> pitch(static_cast<size_t>(n), 0.0f);
        auto tracker =
            std::make_unique<CSamplePitchTracker>(buffers, channels, bytesPerSample, smallest, pitch.data(), n);
        tracker->SetMinPeriod(settings_.MinPeriod, rate);
        tracker->SetMaxPeriod(settings_.MaxPeriod, rate);
        tracker->SetRmsThreshold(settings_.RMSthres);
        {
            wxMutexLocker guard(lock_);
            tracker_ = tracker.get();
            if (cancel_.load() || currentTaken_) tracker->Cancel();
        }
        const bool whole = tracker->Run(this);
        if (whole) {
            CorrectOctaveErrors(pitch.data(), n, settings_.findPitchLen);
            CorrectOctaveErrors(pitch.data(), n, settings_.findPitchLen);
            if (settings_.SmoothLength > 0) SmoothPitchData(pitch.data(), n, settings_.SmoothLength);
        }
        {
            // A sample taken away meanwhile keeps no pitch data of its old frames.
            wxMutexLocker guard(lock_);
            std::lock_guard<std::mutex> handOver(PitchDataLock());
            if (whole && !currentTaken_) s->setPitchData(pitch.data(), n);
        }
        // The script may rename the sample meanwhile: its name is copied under the lock.
        std::string name;
        bool named;
        {
            std::lock_guard<std::mutex> guard(PitchDataLock());
            const char* text = s->getName();
            named = text != nullptr;
            if (named) name = text;
        }
        manager_.NotifyFinished(named ? name.c_str() : nullptr);
        wxMutexLocker guard(lock_);
        tracker_ = nullptr;
        current_ = nullptr;
        changed_.Broadcast();
    }

    CPitchDataManager& manager_;
    const PitchSettings settings_;
    std::vector<std::atomic<genericSample*>> queue_;
    wxMutex lock_;
    wxCondition changed_;  // the current sample left; the worker was released
    genericSample* current_ = nullptr;
    bool currentTaken_ = false;
    CSamplePitchTracker* tracker_ = nullptr;
    bool finished_ = false;
    bool released_ = false;
    std::atomic<uint32_t> total_{0};
    std::atomic<uint32_t> done_{0};
    std::atomic<int64_t> start_{0};
    std::atomic<bool> cancel_{false};

    friend class CPitchDataManager;
};

CPitchDataManager::CPitchDataManager() {
    g_manager = this;
    g_pInfoDispatcher = this;
}

CPitchDataManager::~CPitchDataManager() {
    Shutdown();
    if (g_pInfoDispatcher == this) g_pInfoDispatcher = nullptr;
    if (g_manager == this) g_manager = nullptr;
}

void CPitchDataManager::Shutdown() {
    CancelAll();
    // Cancelled workers finish soon; each is released and joined as it does.
    for (;;) {
        Reap();
        if (Calculating() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

namespace {

// A thread that ends at once.
class CEndingThread : public wxThread {
public:
    CEndingThread() : wxThread(wxTHREAD_JOINABLE) {}

protected:
    ExitCode Entry() override { return 0; }
};

// The first thread to end in a process loads the thread library's unwinder,
// under the dynamic loader's lock. Workers are waited for at unload, while the
// unloading thread holds that lock, so a worker ending first there would wait
// for it forever: one thread is ended here first, outside the loader.
void PrepareThreadEnds() {
    static const bool prepared = [] {
        CEndingThread thread;
        if (thread.Create() != wxTHREAD_NO_ERROR || thread.Run() != wxTHREAD_NO_ERROR) return false;
        thread.Wait();
        return true;
    }();
    (void)prepared;
}

}  // namespace

bool CPitchDataManager::Start(std::vector<genericSample*> samples, const PitchSettings& settings) {
    // Threads need wxWidgets' base library set up by the host; without it
    // nothing can be started.
    if (!wxAppConsole::GetInstance()) return false;
    PrepareThreadEnds();
    auto* worker = new CPitchDataThread(*this, settings);
    if (worker->Create() != wxTHREAD_NO_ERROR) {
        delete worker;
        return false;
    }
    worker->queue_ = std::vector<std::atomic<genericSample*>>(samples.size());
    uint32_t total = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // A sample another worker still holds is taken from it first: two
        // workers would write its pitch data at once, and the clearing here
        // would race the other's.
        OnDeletingSample(samples[i]);
        samples[i]->clearPitchData();
        worker->queue_[i].store(samples[i]);
        total += static_cast<uint32_t>(std::max<int32_t>(0, samples[i]->getFrameCount()));
    }
    worker->total_.store(total);
    worker->start_.store(Now());
    {
        std::lock_guard<std::mutex> guard(listLock_);
        workers_.push_back(worker);
    }
    calculating_.fetch_add(1);
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        // Never ran: nothing to wait for.
        calculating_.fetch_sub(1);
        std::lock_guard<std::mutex> guard(listLock_);
        workers_.pop_back();
        delete worker;
        return false;
    }
    return true;
}

bool CPitchDataManager::StartSampleCalculation(genericSample* sample, const PitchSettings& settings) {
    return sample && Start({sample}, settings);
}

bool CPitchDataManager::StartKeygroupCalculation(akaiProgram* program, int keygroup, const PitchSettings& settings) {
    std::vector<genericSample*> samples;
    if (program && keygroup >= 0)
        for (int z = 0; z < 4; ++z)
            if (genericSample* s = program->zoneSample(keygroup, z); s && PitchDataEntries(s) == 0) samples.push_back(s);
    return Start(std::move(samples), settings);
}

bool CPitchDataManager::StartProgramCalculation(akaiProgram* program, const PitchSettings& settings) {
    std::vector<genericSample*> samples;
    if (program)
        for (int k = 0; k < program->keyGroupCount; ++k)
            for (int z = 0; z < 4; ++z)
                if (genericSample* s = program->zoneSample(k, z); s && PitchDataEntries(s) == 0) samples.push_back(s);
    return Start(std::move(samples), settings);
}

void CPitchDataManager::CancelAll() {
    std::lock_guard<std::mutex> guard(listLock_);
    for (CPitchDataThread* w : workers_) w->Cancel();
}

int CPitchDataManager::Reap() {
    std::vector<CPitchDataThread*> released;
    {
        std::lock_guard<std::mutex> guard(listLock_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if ((*it)->ReleaseIfFinished()) {
                released.push_back(*it);
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
        if (workers_.empty()) workers_.shrink_to_fit();
    }
    // A released worker only returns from its routine: joining it takes a
    // moment, and afterwards its thread has ended entirely.
    for (CPitchDataThread* w : released) {
        w->Wait();
        delete w;
    }
    return static_cast<int>(released.size());
}

int32_t CPitchDataManager::Calculating() const {
    std::lock_guard<std::mutex> guard(listLock_);
    return static_cast<int32_t>(workers_.size());
}

namespace {

int32_t Truncated(double v) {
    if (!(v > 0)) return 0;
    return v >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
}

}  // namespace

int32_t CPitchDataManager::TimeLeft() { return EstimatedTime(true); }

int32_t CPitchDataManager::TimeTotal() { return EstimatedTime(false); }

// Each started worker's time so far scaled by its frames: those still to do
// (left) or all of them, over those done.
int32_t CPitchDataManager::EstimatedTime(bool left) {
    Reap();
    std::lock_guard<std::mutex> guard(listLock_);
    int64_t sum = 0;
    const int64_t now = Now();
    for (CPitchDataThread* w : workers_) {
        const uint32_t done = w->Done();
        if (done == 0) continue;
        const double frames = static_cast<double>(w->Total()) - (left ? done : 0);
        sum += Truncated(frames / done * static_cast<double>(now - w->Started()));
    }
    return static_cast<int32_t>(std::min<int64_t>(sum, 2147483647));
}

int32_t CPitchDataManager::ProgressRatio() {
    Reap();
    std::lock_guard<std::mutex> guard(listLock_);
    uint32_t done = 0, total = 0;
    for (CPitchDataThread* w : workers_) {
        done += w->Done();
        total += w->Total();
    }
    const int32_t signedTotal = static_cast<int32_t>(total), signedDone = static_cast<int32_t>(done);
    if (signedTotal == 0) return 0;
    return Truncated(signedDone * 2147483647.0 / signedTotal);
}

int32_t CPitchDataManager::CurrentSampleNames(ROCParam* array) {
    Reap();
    std::lock_guard<std::mutex> guard(listLock_);
    if (array) {
        array->SetArray();
        for (CPitchDataThread* w : workers_) {
            auto* name = new ROCParam;
            name->SetStr(w->CurrentName().c_str());
            array->AppendElement(name);
        }
    }
    return static_cast<int32_t>(workers_.size());
}

void CPitchDataManager::OnDeletingSample(genericSample* sample) {
    if (!sample) return;
    std::lock_guard<std::mutex> guard(listLock_);
    for (CPitchDataThread* w : workers_) w->RemoveSample(sample);
}

void CPitchDataManager::SetPad(PepDispatch* owner, const char* name, ROCPad** slot) {
    ROCPad* pad = owner ? PepFindPad(owner, name) : nullptr;
    std::lock_guard<std::mutex> guard(padLock_);
    *slot = pad;
}

void CPitchDataManager::SetProgressPad(PepDispatch* owner) { SetPad(owner, "progressUpdate", &progressPad_); }

void CPitchDataManager::SetFinishPad(PepDispatch* owner) { SetPad(owner, "pitchDataFinished", &finishPad_); }

void CPitchDataManager::NotifyProgress() {
    std::lock_guard<std::mutex> guard(padLock_);
    if (!progressPad_ || progressPad_->DataType() != ROC_INT) return;
    ROCParam value;
    value.SetInt(calculating_.load() > 0 ? 1 : 0);
    progressPad_->SetValue(&value);
    progressPad_->PassOn();
}

void CPitchDataManager::SendName(const char* name, bool passOn) {
    if (!name) return;
    std::lock_guard<std::mutex> guard(padLock_);
    if (!finishPad_ || finishPad_->DataType() != ROC_STRING) return;
    ROCParam value;
    value.SetStr(name);
    finishPad_->SetValue(&value);
    if (passOn)
        finishPad_->PassOn();
    else
        finishPad_->NotifyChanged();
}

void CPitchDataManager::NotifyFinished(const char* name) { SendName(name, true); }

void CPitchDataManager::NotifyCleared(const char* name) { SendName(name, false); }
