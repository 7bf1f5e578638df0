#pragma once
#include <atomic>
#include <cstdint>

// Told of the frames a run has counted, in steps of 12800 and once at its end.
class PitchProgress {
public:
    virtual void AddProgress(uint32_t frames) = 0;

protected:
    ~PitchProgress() = default;
};

// A period estimator over an input read frame by frame. The cancel flag may
// be set from any thread; a run tests it once per estimate.
class CPitchDetector {
public:
    virtual ~CPitchDetector() = default;
    virtual bool Run(PitchProgress* progress) = 0;
    virtual double ReadFrame() = 0;
    virtual bool AtEnd() = 0;
    virtual void StorePitch(int32_t index, double value) = 0;
    virtual void SetMinPeriod(int32_t, double) {}
    virtual void SetMaxPeriod(int32_t, double) {}
    virtual void SetRmsThreshold(double) {}

    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancel_{false};
};

// Low-pass filter, decimation by 4 and a normalised autocorrelation over the
// latest 1024 decimated values; one estimate every 128 input frames.
class CPitchTracker : public CPitchDetector {
public:
    static constexpr int kRing = 1024;
    static constexpr int kLags = 512;
    static constexpr int kFramesPerEstimate = 128;
    static constexpr uint32_t kProgressStep = 12800;

    CPitchTracker();
    bool Run(PitchProgress* progress) override;
    void SetMinPeriod(int32_t frequency, double rate) override;
    void SetMaxPeriod(int32_t frequency, double rate) override;
    void SetRmsThreshold(double value) override { threshold_ = value; }

    double MinPeriod() const { return minPeriod_; }
    double MaxPeriod() const { return maxPeriod_; }

    // The estimate for the current window (exposed for tests).
    double EstimatePeriod();
    // Puts values into the window as decimated input (tests).
    void LoadWindow(const double* values, int count);

private:
    struct Section {
        double b0, b1, b2, a0, a1, a2, x0, x1, x2, y0, y1, y2;
    };
    bool DesignFilter();
    double Filter(double x);
    bool Fill(int count);
    void Correlate(int t);
    double X(int k) const { return ring_[(readIndex_ + k) % kRing]; }

    int32_t readIndex_ = 0;
    int32_t writeIndex_ = 0;
    double meanPower_ = 0;
    double minPeriod_;
    double maxPeriod_;
    double threshold_ = 1e-5;
    bool usable_ = true;
    double ring_[kRing] = {};
    double energy_[kRing + 1] = {};
    double r_[kLags] = {};
    Section filter_[3] = {};
};

// Reads the frames of up to 16 channel buffers of one width, summed, and
// stores estimates into a float array of the caller.
class CSamplePitchTracker : public CPitchTracker {
public:
    static constexpr int kMaxChannels = 16;
    // frames: the smallest frame count of the channels; output: outputCount floats.
    CSamplePitchTracker(const void* const* buffers, int channels, int bytesPerSample, int32_t frames, float* output,
                        int32_t outputCount);
    double ReadFrame() override;
    bool AtEnd() override;
    void StorePitch(int32_t index, double value) override;

private:
    double Value(const unsigned char* at) const;

    int bytes_;
    const unsigned char* start_ = nullptr;
    const unsigned char* end_ = nullptr;
    const unsigned char* current_ = nullptr;
    float* output_;
    int32_t outputCount_;
    int channels_;
    const unsigned char* buffers_[kMaxChannels] = {};
};

// Post-processing of a finished series of n estimates, in place.
double NeighbourhoodPeriod(const float* p, int32_t n, int32_t i, double scale, int32_t radius);
void CorrectOctaveErrors(float* p, int32_t n, int32_t radius);
void SmoothPitchData(float* p, int32_t n, int32_t length);
