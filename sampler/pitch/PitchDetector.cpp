/*
 * Estimates a period, in input frames, at steps of 128 frames and cleans up the resulting curve;
 * an entry of 0 means no pitch was found. Run designs a low-pass filter, then Fill pulls frames
 * through it into a ring, EstimatePeriod autocorrelates the ring and StorePitch hands the result
 * out. CSamplePitchTracker supplies the frames from raw channel buffers and writes to a float
 * array. CorrectOctaveErrors and SmoothPitchData work in place on such an array and skip or bridge
 * its zeros. Filter and ring state carry over between calls, so frames have to be fed in order.
 */
#include "sampler/pitch/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/base/services/UnitAttribute.h"

namespace {

constexpr double kPi = 3.14159265359;

}  // namespace

// The defaults span 2000 Hz to 50 Hz: 0.0005 and 0.02 seconds, expressed in frames.
CPitchTracker::CPitchTracker()
    : minPeriod_(UnitAttribute::sampleRate * 0.0005), maxPeriod_(UnitAttribute::sampleRate * 0.02) {}

// Takes a frequency and keeps a period: 2000 Hz at a rate of 44100 gives 22.05 frames. Frequency 0
// avoids the division and gives 0, which DesignFilter refuses.
void CPitchTracker::SetMinPeriod(int32_t frequency, double rate) { minPeriod_ = frequency == 0 ? 0 : rate / frequency; }

void CPitchTracker::SetMaxPeriod(int32_t frequency, double rate) { maxPeriod_ = frequency == 0 ? 0 : rate / frequency; }

bool CPitchTracker::DesignFilter() {
    // A cutoff at or above half the rate (a minimum period of 2 frames or
    // less, or none) has no stable design: such a run stores nothing.
    if (!(minPeriod_ > 2.0)) return false;
    // The cutoff as a fraction of half the rate, which puts it at the highest frequency searched.
    const double wc = 2.0 / minPeriod_;
    const double theta = wc * kPi;
    // Three second-order sections form a sixth-order Butterworth low-pass; k picks the damping of
    // each.
    for (int k = 1; k <= 3; ++k) {
        Section& s = filter_[k - 1];
        const double d = 2 * std::sin((2 * k - 1) * kPi / 12);
        const double t = d * std::sin(theta);
        s.a2 = (t - 2) / (t + 2);
        s.a1 = std::cos(theta) * (1 - s.a2);
        // Gives each section a gain of one for a constant input, since its b terms add up to 4g.
        const double g = (1 - s.a1 - s.a2) / 4;
        s.b0 = g;
        s.b1 = 2 * g;
        s.b2 = g;
        s.a0 = 0;
        s.x0 = s.x1 = s.x2 = s.y0 = s.y1 = s.y2 = 0;
    }
    return true;
}

double CPitchTracker::Filter(double x) {
    for (Section& s : filter_) {
        s.x2 = s.x1;
        s.x1 = s.x0;
        s.x0 = x;
        s.y2 = s.y1;
        s.y1 = s.y0;
        s.y0 = s.b0 * s.x0 + s.b1 * s.x1 + s.b2 * s.x2 + s.a1 * s.y1 + s.a2 * s.y2;
        x = s.y0;
    }
    return x;
}

// Keeps one filtered value out of four input frames, so lags in the ring are a quarter of the real
// period. The low-pass runs on all four to limit aliasing. False means the input ended, possibly
// after part of the values were stored.
bool CPitchTracker::Fill(int count) {
    for (int i = 0; i < count; ++i) {
        double y = 0;
        for (int f = 0; f < 4; ++f) {
            if (AtEnd()) return false;
            y = Filter(ReadFrame());
        }
        ring_[writeIndex_] = y;
        writeIndex_ = (writeIndex_ + 1) % kRing;
    }
    return true;
}

// Puts ready values, oldest first, into the ring without filtering or decimating them.
void CPitchTracker::LoadWindow(const double* values, int count) {
    for (int i = 0; i < count; ++i) {
        ring_[writeIndex_] = values[i];
        writeIndex_ = (writeIndex_ + 1) % kRing;
    }
    readIndex_ = writeIndex_;
}

bool CPitchTracker::Run(PitchProgress* progress) {
    if (!DesignFilter()) return !Cancelled();
    // The first estimate needs 1024 ring values, that is 4096 frames; a shorter input stores
    // nothing and still counts as success.
    if (!Fill(512) || !Fill(512)) return !Cancelled();
    int32_t i = 0;
    uint32_t counted = 0;
    while (!Cancelled()) {
        const double p = EstimatePeriod();
        StorePitch(i, p);
        if (!Fill(32)) {
            // Repeats the last period over the tail, which is too short for another step. With
            // 9000 frames, estimates 0 to 38 use 8960 frames and entries 39 to 69 are copies.
            for (int32_t j = 1; j <= 31; ++j) StorePitch(i + j, p);
            break;
        }
        // Moves the window start past the values just overwritten, so the next estimate begins at
        // the oldest one.
        readIndex_ = writeIndex_;
        counted += kFramesPerEstimate;
        if (counted >= kProgressStep) {
            if (progress) progress->AddProgress(counted);
            counted = 0;
        }
        ++i;
    }
    // Reports the remainder below one progress step, also after a cancel.
    if (counted > 0 && progress) progress->AddProgress(counted);
    return !Cancelled();
}

void CPitchTracker::Correlate(int t) {
    // Short lags still compare 32 values; longer ones compare as many values as the lag.
    const int w = t <= 32 ? 32 : t;
    double c = 0;
    for (int k = 0; k < w; ++k) c += X(k) * X(k + t);
    if (t == 0) meanPower_ = c / 32;
    const double e1 = energy_[w];
    const double e2 = energy_[w + t] - energy_[t];
    // Dividing by the larger of the two energies keeps the result within -1 and 1 and makes a
    // change in level count against a match. Silence gives 0 instead of a division by zero.
    r_[t] = (e1 == 0 || e2 == 0) ? 0 : c / std::max(e1, e2);
}

double CPitchTracker::EstimatePeriod() {
    energy_[0] = 0;
    // Running sums of squares let Correlate get the energy of any stretch by one subtraction.
    for (int k = 1; k <= kRing; ++k) energy_[k] = energy_[k - 1] + X(k - 1) * X(k - 1);
    Correlate(0);
    if (meanPower_ < threshold_) return 0;
    // Limits are in ring values: at 44100, 2000 Hz gives 22.05 / 4, cut to 5. The lower clamp
    // keeps lo - 1 a valid lag.
    int lo = static_cast<int>(minPeriod_ * 0.25);
    if (lo <= 4) lo = 4;
    if (lo > kLags - 1) lo = kLags - 1;
    int hi = static_cast<int>(maxPeriod_ * 0.25);
    if (hi >= kLags - 1) hi = kLags - 1;
    Correlate(lo - 1);
    Correlate(lo);
    double best = 0.5, bestLag = 1.0;
    for (int t = lo; t < hi; ++t) {
        Correlate(t + 1);
        // A candidate is a local peak at least 10% above the best so far, so the first must exceed
        // 0.55. A later multiple of the true period scores about the same and is therefore passed
        // over.
        if (!(t >= 1 && t < kLags - 2 && r_[t] > r_[t - 1] && r_[t] > r_[t + 1] && r_[t] > 1.1 * best)) continue;
        const double a = r_[t - 1], b = r_[t], c = r_[t + 1];
        const double d = (c - a) * 0.5;
        // Fits a parabola through the three points: delta is the peak's offset from t and v its
        // height.
        const double delta = d / (2 * b - c - a);
        const double v = (((a + c) * 0.5 - b) * delta + d) * delta + b;
        const double lag = t + delta;
        bool accept = v > 1.1 * best;
        if (!accept) {
            const double ratio = lag / bestLag;
            const double k = std::trunc(ratio + 0.5);
            accept = std::fabs((ratio - k) * bestLag) > 2.0;
        }
        if (!accept) continue;
        bestLag = lag;
        best = v;
        // Correlations do not exceed 1, so no later peak could be 10% better than this one.
        if (v * 1.1 > 1.0) break;
    }
    // Back to input frames: a 441 Hz tone at 44100 peaks near lag 25 and gives 100.
    return best > 0.5 ? bestLag * 4 : 0;
}

CSamplePitchTracker::CSamplePitchTracker(const void* const* buffers, int channels, int bytesPerSample, int32_t frames,
                                         float* output, int32_t outputCount)
    : bytes_(bytesPerSample), output_(output), outputCount_(outputCount), channels_(0) {
    channels = std::min(channels, kMaxChannels);
    // Null channels are dropped. The end is taken from the first remaining one, so the others must
    // hold at least as many frames.
    for (int c = 0; c < channels; ++c)
        if (buffers[c]) buffers_[channels_++] = static_cast<const unsigned char*>(buffers[c]);
    // Widths other than 1 to 4 bytes are not read: the input is at its end at once.
    if (channels_ == 0 || bytes_ < 1 || bytes_ > 4 || frames <= 0) return;
    start_ = current_ = buffers_[0];
    end_ = start_ + static_cast<size_t>(bytes_) * static_cast<size_t>(frames);
}

double CSamplePitchTracker::Value(const unsigned char* at) const {
    switch (bytes_) {
        case 1: return static_cast<int8_t>(at[0]) * (1.0 / 128);
        case 2: {
            int16_t v;
            std::memcpy(&v, at, 2);
            return v * 3.0517578125e-5;
        }
        case 3: {
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                             static_cast<uint32_t>(at[2]) << 16);
            // Extends the sign of the 24-bit value: 0xFFFFFF becomes -1.
            if (v & 0x800000) v -= 0x1000000;
            return v * (1.0 / 8388608);
        }
        default: {
            int32_t v;
            std::memcpy(&v, at, 4);
            return v * 4.656612873077393e-10;
        }
    }
}

double CSamplePitchTracker::ReadFrame() {
    const size_t off = static_cast<size_t>(current_ - start_);
    double v = Value(current_);
    current_ += bytes_;
    // Channels are added, not averaged, so equal channels raise the power compared with the
    // threshold.
    for (int c = 1; c < channels_; ++c) v += Value(buffers_[c] + off);
    return v;
}

bool CSamplePitchTracker::AtEnd() { return current_ >= end_; }

void CSamplePitchTracker::StorePitch(int32_t index, double value) {
    // Indexes outside the output are dropped, as the tail copies in Run may pass its end.
    if (index >= 0 && index < outputCount_) output_[index] = static_cast<float>(value);
}

namespace {

// Sorts periods by octave: 64 to 127 fall in class 7, 128 to 255 in class 8. Values below 1, and
// NaN, go to class 0.
int ClassOf(double v, double scale) {
    const double scaled = std::trunc(v * scale);
    if (!(scaled >= 1)) return 0;
    int bits = 0;
    for (uint64_t u = scaled >= 1e18 ? ~0ull : static_cast<uint64_t>(scaled); u; u >>= 1) ++bits;
    return std::min(bits, 19);
}

}  // namespace

// Averages the most populated octave class around entry i, leaving out i itself and the array's
// two end entries. Two zeros in a row end the search on that side; a lone zero is counted in class
// 0. Ties go to the shorter period, and no neighbours give 0.
double NeighbourhoodPeriod(const float* p, int32_t n, int32_t i, double scale, int32_t radius) {
    for (;;) {
        int32_t counts[20] = {};
        double sums[20] = {};
        auto add = [&](double v) {
            const int c = ClassOf(v, scale);
            ++counts[c];
            sums[c] += v;
        };
        for (int32_t j = i - 1; j >= 1 && j > i - radius; --j) {
            if (p[j] == 0 && p[j - 1] == 0) break;
            add(p[j]);
        }
        for (int32_t j = i + 1; j <= n - 2 && j < i + radius; ++j) {
            if (p[j] == 0 && p[j - 1] == 0) break;
            add(p[j]);
        }
        // Near-equal periods can straddle a class border: 127 and 129 split the vote. Scaled by
        // 0.707 they become 89 and 91, both in class 7. The changed scale also stops a second
        // retry.
        if (scale == 1.0) {
            bool shift = false;
            for (int c = 1; c < 20 && !shift; ++c)
                if (counts[c - 1] && counts[c] && sums[c] != 0 &&
                    std::fabs((sums[c - 1] / counts[c - 1]) / (sums[c] / counts[c]) - 1.0) < 0.05)
                    shift = true;
            if (shift) {
                scale = 0.707;
                continue;
            }
        }
        int winner = 0;
        for (int c = 1; c < 20; ++c)
            if (counts[c] > counts[winner]) winner = c;
        return counts[winner] ? sums[winner] / counts[winner] : 0;
    }
}

void CorrectOctaveErrors(float* p, int32_t n, int32_t radius) {
    if (n < 3) return;
    // Results go to a copy, so a corrected entry does not influence its neighbours within the same
    // pass.
    std::vector<float> q(p, p + n);
    for (int32_t i = 1; i <= n - 2; ++i) {
        const double m = NeighbourhoodPeriod(p, n, i, 1.0, radius);
        if (m == 0) continue;
        if (p[i] == 0) {
            q[i] = static_cast<float>(m);
            continue;
        }
        const double r = m / p[i];
        if (r > 1.5) {
            q[i] = static_cast<float>(m);
        } else if (r < 0.67) {
            const double u = p[i] / m;
            const double k = std::trunc(u + 0.5);
            // With m = 100, an entry of 210 is about twice the period and becomes 105, keeping its
            // own detail; 150 is near no multiple and becomes 100.
            q[i] = static_cast<float>(std::fabs((u - k) / u) < 0.2 ? p[i] / k : m);
        }
    }
    // Bridges single zeros left between two voiced entries with their mean.
    for (int32_t i = 1; i <= n - 2; ++i)
        if (q[i] == 0 && q[i - 1] != 0 && q[i + 1] != 0) q[i] = (q[i - 1] + q[i + 1]) * 0.5f;
    std::copy(q.begin(), q.end(), p);
}

// Smooths with a raised-cosine window reaching length entries to each side, at most n. Unvoiced
// entries stay 0.
void SmoothPitchData(float* p, int32_t n, int32_t length) {
    if (length <= 0 || n <= 0) return;
    const int32_t l = std::min(length, n);
    std::vector<double> w(static_cast<size_t>(2 * l + 1));
    double sum = 0;
    for (int32_t j = -l; j <= l; ++j) sum += w[static_cast<size_t>(j + l)] = (std::cos(j * kPi / l) + 1) * 0.5;
    for (double& v : w) v /= sum;
    std::vector<float> out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (p[i] == 0) continue;
        double acc = 0, others = 0;
        for (int32_t j = -l; j <= l; ++j) {
            const double wj = w[static_cast<size_t>(j + l)];
            const int32_t k = i + j;
            if (k >= 0 && k < n && p[k] != 0)
                acc += wj * p[k];
            else
                others += wj;
        }
        // Rescales by the weight actually used, so zeros and array ends do not pull the value
        // down. For 100, 110, 0 and length 2, the middle becomes (25 + 55) / 0.75, about 106.7.
        // The entry's own weight keeps the divisor above 0.
        out[static_cast<size_t>(i)] = static_cast<float>(acc / (1 - others));
    }
    std::copy(out.begin(), out.end(), p);
}
