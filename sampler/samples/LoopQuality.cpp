/*
 * Scores how smoothly a loop joins and searches a range for a better start or end point.
 * LoopQuality compares sample values and slopes around the two points, and SearchLoopPoint calls
 * it once per candidate. Because the score is read from the sample's own loop, the search writes
 * each candidate into that loop and stores the winner, or the old position, at the end.
 */
#include "sampler/samples/LoopQuality.h"

#include <algorithm>
#include <cmath>

#include "platform/akai/akaiProgram.h"
#include "sampler/samples/CSample.h"

namespace {

constexpr double kPerStep = 1.0 / 65535.0;
// A fineLen of 4294967295 counts as one whole frame.
constexpr double kPerFineUnit = 1.0 / 4294967295.0;
constexpr double kWeightStep = 0.025;
constexpr double kPerFigure = 1.0 / 2147483647.0;

}  // namespace

double LoopQuality(const genericSample& s, int i) {
    double q = 1.0;
    if (i < 0 || i > 15) return q;
    auto v = s.GetBufferGetMethod();
    const genericLoop& loop = s.loops[i];
    double start = loop.start - loop.fineLen * kPerFineUnit;
    int32_t end = loop.end;
    if (i >= s.loopCount || start <= 0 || end >= s.getFrameCount() || end <= start) return q;
    int32_t vEnd = (s.*v)(end);
    q = std::fabs(static_cast<double>((s.*v)(static_cast<int32_t>(start)) - vEnd)) * kPerStep;
    double slopeIntoEnd = (vEnd - (s.*v)(end - 1)) * kPerStep;
    double p = start;
    for (int k = 20; k >= 1; --k) {
        if (!(p + 1 < end)) break;
        int32_t at = static_cast<int32_t>(p);
        double slope = ((s.*v)(at + 1) - (s.*v)(at)) * kPerStep;
        // Weights fall from 20 x 0.025 = 0.5 to 0.025, so the slopes nearest the start count most.
        q += std::fabs(slope - slopeIntoEnd) * k * kWeightStep;
        p += 1;
    }
    return q;
}

int32_t LoopQualityFigure(double q) { return TruncateSaturated32((1 - q) * 2147483647); }

int32_t SearchLoopPoint(genericSample& s, int i, bool forStart, int32_t a, int32_t b, int32_t threshold) {
    genericLoop& loop = s.loops[i];
    double best = 1 - threshold * kPerFigure;
    // A reference, so each candidate written below is what LoopQuality sees.
    int32_t& point = forStart ? loop.start : loop.end;
    int32_t chosen = point;
    int64_t lo = std::min(a, b), hi = std::max(a, b);
    if (forStart) {
        if (lo >= loop.end) return chosen;
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>({hi, int64_t(s.getFrameCount()) - 1, loop.end});
    } else {
        if (hi <= loop.start) return chosen;
        lo = std::max<int64_t>({lo, 0, loop.start});
        hi = std::min<int64_t>(hi, int64_t(s.getFrameCount()) - 1);
    }
    for (int64_t p = lo; p < hi; ++p) {
        point = static_cast<int32_t>(p);
        double q = LoopQuality(s, i);
        // Strict comparison keeps the earliest of equal candidates.
        if (q < best) {
            best = q;
            chosen = static_cast<int32_t>(p);
        }
    }
    point = chosen;
    return chosen;
}
