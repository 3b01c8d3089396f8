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

#include "frame/bar_series.h"
#include "frame/recent_values.h"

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

// The ranges of the latest computed records, in one run of memory beside
// the records (frame/recent_values.h): enough for any window of
// `rangeLength`, one more for a shifted one. Every range a record receives
// is kept here too (keepRange()); a window it does not hold is read from the
// records.
class RecentRanges : public frame::RecentValues {
public:
    explicit RecentRanges(std::int32_t rangeLength) : RecentValues(windowLength(rangeLength) + 1) {}
};

// Warm-up, counted in the records stored before the computed one (its
// position p): the window statistics run once at least five and at least
// rangeLength records precede it, and the bar is ready once at least
// 2 x rangeLength do as well. For the host's bar n (p = n - 1) that is
// n > 5 and n > rangeLength, and ready when n > 2 x rangeLength. A window
// longer than the series keeps every bar in warm-up.
inline bool statisticsRun(std::int64_t position, std::int32_t rangeLength) {
    return position >= 5 && position >= windowLength(rangeLength);
}

// Where the statistics run, whether the bar is ready as well.
inline bool readyOnceStatisticsRun(std::int64_t position, std::int32_t rangeLength) {
    return position >= 2 * windowLength(rangeLength);
}

inline bool ready(std::int64_t position, std::int32_t rangeLength) {
    return statisticsRun(position, rangeLength) && readyOnceStatisticsRun(position, rangeLength);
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
    // Every record read lies before the current one, which is stored, so
    // only the start of the series can be missing; the capture source,
    // position - 1, is stored whenever the current record is. Aligned, the
    // previous record (position - 1 >= 0), the one two back from the third
    // record on and the window (its first position - length + 1 >= 1 once the
    // statistics run, at position >= length) are all stored; shifted, one
    // further back, the previous record is missing at position 1 and the one
    // two back at position 2, and the window is stored (position - length >= 0).
    if (!aligned && position <= 2) return std::nullopt;
    const std::size_t shift = aligned ? 0 : 1;

    const Record& before = series.earlier(*current, position, 1);
    if (bar > prior.lastCalcBar) {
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
        const float c = series.earlier(*current, position, 2 + shift).close;
        float lo = prior.priorLow;
        if (current->low < lo) lo = current->low;
        if (c < lo) lo = c;
        float hi = prior.priorHigh;
        if (current->high > hi) hi = current->high;
        if (c > hi) hi = c;
        range = hi - lo;
    }
    const Record& previous = aligned ? before : series.earlier(*current, position, 2);
    return Step<Record>{*current, previous, bar, position - static_cast<std::int64_t>(shift), range,
                        statisticsRun(position, rangeLength)};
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
// oldest first, read from the recent ranges where they hold the window and
// from the records otherwise. Both are 0 while the statistics do not run.
// The computed record receives each as it is known.
//
// windowMean() and windowDeviation() are the two passes over the window, for
// a library with work of its own that depends on neither: done between the
// two, that work runs while the additions of the mean are still under way.
// The mean's pass hands the deviation's where it found the stored ranges.
struct WindowMean {
    float mean;
    const float* kept;  // the stored ranges in the recent ranges; nullptr: in the records
};

template <class Record>
[[gnu::always_inline]] inline WindowMean windowMean(const frame::BarSeries<Record>& series, const RecentRanges& recent,
                                                    const Step<Record>& step, std::int32_t rangeLength,
                                                    float currentRange) {
    Record& r = step.current;
    if (!step.statistics) {
        r.rangeMean = 0.0f;
        return {0.0f, nullptr};
    }
    const std::int64_t length = windowLength(rangeLength);
    const std::int64_t first = step.windowLast - length + 1;
    const float* kept = recent.run(first, length - 1);
    float sum = currentRange;
    if (kept != nullptr) {
        sum = frame::addInOrder(sum, kept, length - 1);
    } else {
        series.forEach(static_cast<std::size_t>(first), static_cast<std::size_t>(step.windowLast),
                       [&](const Record& w) { sum += w.range; });
    }
    const float mean = sum / static_cast<float>(length);
    r.rangeMean = mean;
    return {mean, kept};
}

// The deviation's pass, about the mean windowMean() gave.
template <class Record>
[[gnu::always_inline]] inline void windowDeviation(const frame::BarSeries<Record>& series, const Step<Record>& step,
                                                   std::int32_t rangeLength, float currentRange,
                                                   const WindowMean& window) {
    Record& r = step.current;
    if (!step.statistics) {
        r.rangeDeviation = 0.0f;
        return;
    }
    const float mean = window.mean;
    const std::int64_t length = windowLength(rangeLength);
    const float d0 = currentRange - mean;
    float squares = d0 * d0;
    if (window.kept != nullptr) {
        squares = frame::addSquaresInOrder(squares, window.kept, length - 1, mean);
    } else {
        series.forEach(static_cast<std::size_t>(step.windowLast - length + 1),
                       static_cast<std::size_t>(step.windowLast), [&](const Record& w) {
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
    windowDeviation(series, step, rangeLength, currentRange,
                    windowMean(series, recent, step, rangeLength, currentRange));
}

// The computed bar becomes the latest computed one. The result of CALC: 1
// when the bar is ready, -1 otherwise.
template <class Record>
std::int32_t finish(PriorPrices& prior, const Step<Record>& step, std::int32_t rangeLength) {
    prior.lastCalcBar = static_cast<std::int32_t>(step.bar);
    return step.statistics && readyOnceStatisticsRun(step.bar - 1, rangeLength) ? 1 : -1;
}

}  // namespace range
