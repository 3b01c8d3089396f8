// The two-bar price range and its window statistics, shared by the stop-line
// library (dunra) and the range-threshold library (fenco). Both compute a bar
// n in single precision from records addressed by ordinal (the k-th record
// stored), and both tell an aligned series (the n-th record is bar n) from one
// shifted by a skipped bar number.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/bar_series.h"

namespace range {

// The previous bar's low and high as the range uses them, and as last
// captured from the record before the computed one, with the bar number of
// the latest computation.
struct PriorPrices {
    std::int32_t lastCalcBar = 0;
    float priorLow = 0.0f;
    float priorHigh = 0.0f;
    float capturedLow = 0.0f;
    float capturedHigh = 0.0f;
};

// The records one computation of bar n reads, by ordinal.
struct Layout {
    bool aligned = false;
    std::int64_t previous = 0;    // the bar before
    std::int64_t twoBack = 0;     // the bar two back, whose close bounds the range
    std::int64_t windowLast = 0;  // the record the window of ranges ends with
};

inline Layout layoutFor(std::int64_t n, std::int32_t currentBar) {
    Layout l;
    l.aligned = currentBar == n;
    const std::int64_t shift = l.aligned ? 0 : 1;
    l.previous = n - 1 - shift;
    l.twoBack = n - 2 - shift;
    l.windowLast = n - shift;
    return l;
}

// Window statistics run from this bar on; before it the mean and deviation are 0.
inline bool statisticsRun(std::int64_t n, std::int32_t rangeLength) { return n > 5 && n > rangeLength; }

// Whether every record a computation of bar n needs is stored: the current
// record, the capture source, the previous record, the record two back (from
// bar 3 on) and the window (once statistics run).
template <class Record>
bool recordsPresent(const frame::BarSeries<Record>& series, std::int64_t n, const Layout& l,
                    std::int32_t rangeLength) {
    auto has = [&](std::int64_t k) { return k >= 1 && k <= static_cast<std::int64_t>(series.size()); };
    if (!has(n) || !has(n - 1) || !has(l.previous)) return false;
    if (n > 2 && !has(l.twoBack)) return false;
    if (statisticsRun(n, rangeLength) && !has(l.windowLast - rangeLength + 1)) return false;
    return true;
}

// Steps capture and alignment: a computation of a bar above the latest one
// captures the previous record's low and high; an aligned computation then
// uses the captured prices, a shifted one keeps the prior prices it had.
template <class Record>
void takePriorPrices(PriorPrices& p, const frame::BarSeries<Record>& series, std::int64_t n,
                     const Layout& l) {
    if (n > p.lastCalcBar) {
        const Record& before = *series.ordinal(n - 1);
        p.capturedLow = before.low;
        p.capturedHigh = before.high;
    }
    if (l.aligned) {
        p.priorLow = p.capturedLow;
        p.priorHigh = p.capturedHigh;
    }
}

// The two-bar range of bar n: at bar 2 the bar's own high minus low, after it
// the span of the prior low and high, the current low and high and the close
// two bars back.
template <class Record>
float twoBarRange(const PriorPrices& p, const frame::BarSeries<Record>& series, std::int64_t n,
                  const Layout& l, const Record& current) {
    if (n == 2) return current.high - current.low;
    const float c = series.ordinal(l.twoBack)->close;
    float lo = p.priorLow;
    if (current.low < lo) lo = current.low;
    if (c < lo) lo = c;
    float hi = p.priorHigh;
    if (current.high > hi) hi = current.high;
    if (c > hi) hi = c;
    return hi - lo;
}

// A range above `factor` times the previous bar's mean becomes 1.75 times
// that mean; nothing is capped while the previous mean is 0.
inline float capRange(float range, float previousMean, float factor) {
    if (previousMean > 0.0f && range > previousMean * factor) return previousMean * 1.75f;
    return range;
}

struct WindowStats {
    float mean = 0.0f;
    float deviation = 0.0f;
};

// Mean and population deviation of the current range together with the
// stored ranges of the rangeLength - 1 records before the window's last
// record: one float accumulator starting at the current bar's value, the
// stored values added oldest first.
template <class Record>
WindowStats windowStats(const frame::BarSeries<Record>& series, const Layout& l,
                        std::int32_t rangeLength, float currentRange) {
    const std::size_t first = static_cast<std::size_t>(l.windowLast - rangeLength);  // position
    const std::size_t end = static_cast<std::size_t>(l.windowLast - 1);              // position, exclusive
    const float length = static_cast<float>(rangeLength);
    WindowStats s;
    float sum = currentRange;
    for (std::size_t i = first; i < end; ++i) sum += series[i].range;
    s.mean = sum / length;
    const float d0 = currentRange - s.mean;
    float squares = d0 * d0;
    for (std::size_t i = first; i < end; ++i) {
        const float d = series[i].range - s.mean;
        squares += d * d;
    }
    s.deviation = std::sqrt(squares / length);
    return s;
}

}  // namespace range
