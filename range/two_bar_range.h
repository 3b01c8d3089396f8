// The two-bar price range and its window statistics, shared by the stop-line
// library (dunra) and the range-threshold library (fenco). Both compute one
// record at a time in single precision, and both run the same rules, held
// here once:
//
//   begin()        which records the computation reads, whether they are all
//                  stored, the previous bar's low and high, the uncapped
//                  two-bar range, and the warm-up (statistics run, ready);
//   capRange()     the cap against the previous bar's mean;
//   keepRange()    the computed record's range, as the library caps it;
//   windowStats()  the mean and population deviation over the window, into
//                  the computed record (windowMean() and windowDeviation()
//                  apart);
//   finish()       the bar becomes the latest computed one; CALC's result.
//
// Each result goes into the computed record as soon as it is known, in a
// store of its own: the next computation reads the range (its window) and
// the mean (its cap) from the record, and a store that also carried a later
// result, the deviation, would hold those reads back until the whole window
// had been added up twice; bars would then be computed one after the other
// instead of overlapping.
//
// Records are named by position (frame/bar_series.h): the computation of the
// record at position p is the host's CALC of bar number p + 1. A series is
// aligned at p when that record carries bar number p + 1; after a skipped
// bar number it is shifted by one, and the previous bar, the bar two back
// and the window all sit one record further back.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "frame/bar_series.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define RANGE_SSE2 1
#endif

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

// The number of ranges in the window. A rangeLength below 1 would leave the
// window empty, its mean a division by 0: it counts as 1, the current range
// alone. Every use of rangeLength goes through here.
inline std::int64_t windowLength(std::int32_t rangeLength) { return rangeLength < 1 ? 1 : rangeLength; }

// The ranges the records at the latest computed positions keep, in position
// order, beside the records themselves, so that a window of them is one run
// of memory rather than a field of every record. Each range sits twice, at
// slot s and slot s + capacity, so any run of up to `capacity` positions
// lies in one piece.
//
// It holds positions end - held ... end - 1, and for each of them the same
// value as the record's own range: every range a record receives is passed
// to keep() as well, and a record at a position it holds is never made
// afresh while it holds it (a library that drops records clears it). A
// window it does not hold in full is read from the records.
class RecentRanges {
public:
    // Enough for the stored ranges of any window of `rangeLength` (one more
    // than the window, for a shifted one). A window too long to be worth
    // keeping here is always read from the records.
    static constexpr std::int64_t kMostKept = 1024;
    explicit RecentRanges(std::int32_t rangeLength)
        : capacity_(capacityFor(rangeLength)), slots_(static_cast<std::size_t>(2 * capacity_)) {}

    // The record at `position` now keeps `range`.
    void keep(std::int64_t position, float range) {
        if (capacity_ == 0) return;
        if (position == end_) {
            endSlot_ = endSlot_ + 1 == capacity_ ? 0 : endSlot_ + 1;
            ++end_;
            if (held_ < capacity_) ++held_;
        } else if (position > end_ || position < end_ - held_) {
            end_ = position + 1;
            held_ = 1;
            endSlot_ = 0;
        }
        const std::int64_t s = slot(position);
        slots_[static_cast<std::size_t>(s)] = range;
        slots_[static_cast<std::size_t>(s + capacity_)] = range;
    }

    // The ranges of positions first ... first + count - 1, in order, or
    // nullptr when it does not hold all of them.
    const float* run(std::int64_t first, std::int64_t count) const {
        if (first < end_ - held_ || first + count > end_) return nullptr;
        return slots_.data() + slot(first);
    }

    // Holds nothing: the records it mirrored are gone.
    void clear() { end_ = held_ = endSlot_ = 0; }

private:
    static std::int64_t capacityFor(std::int32_t rangeLength) {
        const std::int64_t wanted = windowLength(rangeLength) + 1;
        return wanted <= kMostKept ? wanted : 0;
    }
    // The slot of a held position (or of the one being written).
    std::int64_t slot(std::int64_t position) const {
        const std::int64_t s = endSlot_ - (end_ - position);
        return s < 0 ? s + capacity_ : s;
    }

    std::int64_t capacity_;
    std::vector<float> slots_;
    std::int64_t end_ = 0;      // one past the last position held
    std::int64_t held_ = 0;     // positions held, ending with end_ - 1
    std::int64_t endSlot_ = 0;  // the slot of position end_ (mod capacity)
};

// `total` plus the values, added one by one in order.
inline float addInOrder(float total, const float* values, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) total += values[i];
    return total;
}

// `total` plus the square of each value's distance from `about`, added one
// by one in order. Four differences and squares are formed at a time, the
// same single-precision operations as one at a time; only the additions
// make a chain, and they stay one by one.
inline float addSquaresInOrder(float total, const float* values, std::int64_t count, float about) {
    std::int64_t i = 0;
#ifdef RANGE_SSE2
    const __m128 m = _mm_set1_ps(about);
    __m128 sum = _mm_set_ss(total);
    for (; i + 4 <= count; i += 4) {
        __m128 d = _mm_sub_ps(_mm_loadu_ps(values + i), m);
        d = _mm_mul_ps(d, d);
        sum = _mm_add_ss(sum, d);
        sum = _mm_add_ss(sum, _mm_shuffle_ps(d, d, 1));
        sum = _mm_add_ss(sum, _mm_movehl_ps(d, d));
        sum = _mm_add_ss(sum, _mm_shuffle_ps(d, d, 3));
    }
    total = _mm_cvtss_f32(sum);
#endif
    for (; i < count; ++i) {
        const float d = values[i] - about;
        total += d * d;
    }
    return total;
}

// Warm-up, counted in the records stored before the computed one (its
// position p): the window statistics run once at least five and at least
// rangeLength records precede it, and the bar is ready once at least
// 2 x rangeLength do as well. For the host's bar n (p = n - 1) that is
// n > 5 and n > rangeLength, and ready when n > 2 x rangeLength. A window
// longer than the series keeps every bar in warm-up.
inline bool statisticsRun(std::int64_t position, std::int32_t rangeLength) {
    return position >= 5 && position >= windowLength(rangeLength);
}

inline bool ready(std::int64_t position, std::int32_t rangeLength) {
    return statisticsRun(position, rangeLength) && position >= 2 * windowLength(rangeLength);
}

// The bars not ready: every position before the first that ready() accepts.
inline std::int64_t warmUpBars(std::int32_t rangeLength) {
    return std::max<std::int64_t>(5, 2 * windowLength(rangeLength));
}

// A range above `factor` times the previous bar's mean becomes
// kCappedRangeFactor times that mean, whatever the factor it was compared
// with; nothing is capped while the previous mean is 0.
constexpr float kCappedRangeFactor = 1.75f;

inline float capRange(float range, float previousMean, float factor) {
    if (previousMean > 0.0f && range > previousMean * factor) return previousMean * kCappedRangeFactor;
    return range;
}

// One computation after its shared start.
template <class Record>
struct Step {
    Record& current;          // the computed record, which receives the results
    const Record& previous;   // the bar before (one further back when shifted)
    std::int64_t bar;         // the bar number CALC named: position + 1
    std::int64_t windowLast;  // the record the window of ranges ends with
    float range;              // the two-bar range, not yet capped
    bool statistics;          // the window statistics run at this bar
    bool ready;               // the bar's results are ready
};

// The start every computation shares, for the record at `position`:
//  - the first record has no bar before it, and a position holding no record
//    is not computed; nor is one missing a record the computation reads (the
//    previous record, the record two back from the third record on, the
//    window once the statistics run): nothing then changes;
//  - capture: a computation of a bar above the latest one captures the low
//    and high of the record before the computed one;
//  - an aligned computation then takes the captured low and high as the
//    previous bar's, a shifted one keeps the ones it had;
//  - the two-bar range: at the second record its own high minus low, after it
//    the span of the previous bar's low and high, the current low and high
//    and the close two bars back.
// begin() and windowStats() are the body of every computation and are
// kept in it: a call would pass the step through memory.
template <class Record>
[[gnu::always_inline]] inline std::optional<Step<Record>> begin(PriorPrices& prior, frame::BarSeries<Record>& series, std::int64_t position,
                                  std::int32_t rangeLength) {
    if (position < 1) return std::nullopt;
    Record* current = series.at(position);
    if (current == nullptr) return std::nullopt;

    const std::int64_t bar = position + 1;
    const bool aligned = current->bar == bar;
    const std::int64_t shift = aligned ? 0 : 1;
    const std::int64_t previous = position - 1 - shift;
    const std::int64_t twoBack = position - 2 - shift;
    const std::int64_t windowLast = position - shift;
    const bool statistics = statisticsRun(position, rangeLength);
    // Every record read lies before the current one, which is stored, so
    // only the start of the series can be missing; the capture source,
    // position - 1, is stored whenever the current record is. Aligned, the
    // previous record (position - 1 >= 0), the one two back from the third
    // record on and the window (its first position - length + 1 >= 1 once the
    // statistics run, at position >= length) are all stored; shifted, one
    // further back, the previous record is missing at position 1 and the one
    // two back at position 2, and the window is stored (position - length >= 0).
    if (!aligned && position <= 2) return std::nullopt;

    if (bar > prior.lastCalcBar) {
        const Record& before = series[static_cast<std::size_t>(position - 1)];
        prior.capturedLow = before.low;
        prior.capturedHigh = before.high;
    }
    if (aligned) {
        prior.priorLow = prior.capturedLow;
        prior.priorHigh = prior.capturedHigh;
    }

    float range;
    if (position == 1) {
        range = current->high - current->low;
    } else {
        const float c = series[static_cast<std::size_t>(twoBack)].close;
        float lo = prior.priorLow;
        if (current->low < lo) lo = current->low;
        if (c < lo) lo = c;
        float hi = prior.priorHigh;
        if (current->high > hi) hi = current->high;
        if (c > hi) hi = c;
        range = hi - lo;
    }
    return Step<Record>{*current, series[static_cast<std::size_t>(previous)], bar, windowLast,
                        range, statistics, ready(position, rangeLength)};
}

// The range the computed record keeps, the capped one where the library
// caps it. Stored before the statistics run (which never read the computed
// record's own stored range).
template <class Record>
void keepRange(const Step<Record>& step, RecentRanges& recent, float storedRange) {
    step.current.range = storedRange;
    recent.keep(step.bar - 1, storedRange);
}

// Mean and population deviation of `currentRange` together with the stored
// ranges of the rangeLength - 1 records before the window's last record: one
// float accumulator starting at the current value, the stored values added
// oldest first. Both are 0 while the statistics do not run. The computed
// record receives each as it is known.
//
// windowMean() and windowDeviation() are the two passes over the window, for
// a library with work of its own that depends on neither: done between the
// two, that work runs while the additions of the mean are still under way.
template <class Record>
[[gnu::always_inline]] inline float windowMean(const frame::BarSeries<Record>& series, const RecentRanges& recent,
                                               const Step<Record>& step, std::int32_t rangeLength,
                                               float currentRange) {
    Record& r = step.current;
    if (!step.statistics) {
        r.rangeMean = 0.0f;
        return 0.0f;
    }
    const std::int64_t length = windowLength(rangeLength);
    const std::int64_t first = step.windowLast - length + 1;
    float sum = currentRange;
    if (const float* kept = recent.run(first, length - 1)) {
        sum = addInOrder(sum, kept, length - 1);
    } else {
        series.forEach(static_cast<std::size_t>(first), static_cast<std::size_t>(step.windowLast),
                       [&](const Record& w) { sum += w.range; });
    }
    const float mean = sum / static_cast<float>(length);
    r.rangeMean = mean;
    return mean;
}

// The deviation's pass, about the mean windowMean() gave.
template <class Record>
[[gnu::always_inline]] inline void windowDeviation(const frame::BarSeries<Record>& series, const RecentRanges& recent,
                                                   const Step<Record>& step, std::int32_t rangeLength,
                                                   float currentRange, float mean) {
    Record& r = step.current;
    if (!step.statistics) {
        r.rangeDeviation = 0.0f;
        return;
    }
    const std::int64_t length = windowLength(rangeLength);
    const std::int64_t first = step.windowLast - length + 1;
    const float d0 = currentRange - mean;
    float squares = d0 * d0;
    if (const float* kept = recent.run(first, length - 1)) {
        squares = addSquaresInOrder(squares, kept, length - 1, mean);
    } else {
        series.forEach(static_cast<std::size_t>(first), static_cast<std::size_t>(step.windowLast),
                       [&](const Record& w) {
                           const float d = w.range - mean;
                           squares += d * d;
                       });
    }
    r.rangeDeviation = std::sqrt(squares / static_cast<float>(length));
}

template <class Record>
[[gnu::always_inline]] inline void windowStats(const frame::BarSeries<Record>& series, const RecentRanges& recent,
                                               const Step<Record>& step, std::int32_t rangeLength,
                                               float currentRange) {
    windowDeviation(series, recent, step, rangeLength, currentRange,
                    windowMean(series, recent, step, rangeLength, currentRange));
}

// The computed bar becomes the latest computed one. The result of CALC: 1
// when the bar is ready, -1 otherwise.
template <class Record>
std::int32_t finish(PriorPrices& prior, const Step<Record>& step) {
    prior.lastCalcBar = static_cast<std::int32_t>(step.bar);
    return step.ready ? 1 : -1;
}

}  // namespace range
