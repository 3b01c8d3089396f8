// The stretched stochastic: a smoothed stochastic oscillator whose lookback
// covers stride x strideCount bars and whose smoothing averages three values
// taken a stride apart, followed by the mean of the smoothed %K and %D over a
// short window. Shared by every library that keeps PermData records (or
// records derived from it); all arithmetic is in double precision.
//
// Records are named by position (frame/bar_series.h): the record at position
// p is the host's bar p + 1. Two deliberate asymmetries are kept: the
// lookback and the smoothing partners count back from the newest record,
// whichever record is computed, while the averaging window counts back from
// the computed record. Records never computed (warm-up) hold 0 and enter the
// smoothing and the averages as 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "frame/bar_series.h"
#include "frame/warm_up.h"
#include "stochastic/float_range_clamp.h"
#include "stochastic/lookback_extremes.h"
#include "stochastic/perm_data.h"

namespace stochastic {

// The mean smoothed %K and %D over the averaging window ending at the bar.
struct Averages {
    double averageK = 0.0;
    double averageD = 0.0;
};

// The shape of the stretched stochastic for a stride S and a stride count C.
// Its warm-up rules count the records up to and including the computed one:
// p + 1 of them for the record at position p, the host's bar number n.
struct Stretch {
    std::int64_t stride;  // S: spacing of the smoothing partners
    std::int64_t count;   // C: strides in the lookback

    Stretch(std::int32_t stride, std::int32_t strideCount) : stride(stride), count(strideCount) {}

    std::int64_t lookback() const { return stride * count; }                  // L = S x C
    std::int64_t window() const { return std::min(2 * stride, count); }       // T = min(2S, C)
    bool smoothed(std::int64_t position) const { return position >= 2 * stride; }       // n > 2S
    // n < L. A stride or stride count below 1 leaves the averaging window
    // empty: such a stretch never leaves its warm-up.
    bool warmingUp(std::int64_t position) const { return window() < 1 || position < lookback() - 1; }
    // The bars warmingUp() holds: the first L - 1.
    std::int64_t warmUpBars() const { return window() < 1 ? frame::kWarmUpNeverEnds : lookback() - 1; }

    // Whether every record the computation of the record at `position` reads
    // is stored: that record, the lookback, the two smoothing partners and
    // the averaging window. A stride or stride count below 1 leaves an empty
    // averaging window and computes nothing.
    template <class Record>
    bool recordsPresent(const frame::BarSeries<Record>& series, std::int64_t position) const {
        if (window() < 1 || lookback() < 1) return false;
        if (!series.holds(position)) return false;
        // Every other record read lies at or before the newest one, and the
        // stride is at least 1 here: only the start of the series can be
        // missing.
        const std::int64_t newest = static_cast<std::int64_t>(series.size()) - 1;
        if (newest - lookback() + 1 < 0 || position - window() + 1 < 0) return false;
        if (smoothed(position) && newest - 2 * stride < 0) return false;
        return true;
    }
};

namespace detail {

// The computation, with `extremes(newest, lowest, highest)` widening the
// current bar's extremes to those of the lookback in the scan's order.
template <class Record, class Extremes>
std::optional<Averages> stretchedStochastic(frame::BarSeries<Record>& series, std::int64_t position,
                                            const Stretch& s, Extremes&& extremes) {
    static_assert(std::is_base_of<PermData, Record>::value, "the stretched stochastic runs on PermData records");
    if (s.warmingUp(position)) return std::nullopt;
    if (!s.recordsPresent(series, position)) return std::nullopt;
    const std::int64_t newest = static_cast<std::int64_t>(series.size()) - 1;
    auto record = [&](std::int64_t p) -> Record& { return series[static_cast<std::size_t>(p)]; };

    // Current prices: a price that is not above 0 (or not a number) starts
    // the extremes at 2^-126; such a close is replaced in the record (after
    // the extremes, which may fail before anything changed). Every price and
    // 2^-126 are floats, and widening to double keeps both the values and
    // every comparison between them, so the extremes are searched in single
    // precision and widened for the arithmetic that follows.
    constexpr float kFloor = static_cast<float>(kFloatMinNormal);
    Record& r = record(position);
    float lowest = r.low > 0.0f ? r.low : kFloor;
    float highest = r.high > 0.0f ? r.high : kFloor;
    extremes(newest, lowest, highest);
    if (!(r.close > 0.0f)) r.close = kFloor;
    double range = static_cast<double>(highest) - static_cast<double>(lowest);
    if (!(range > 0.01)) range = 0.01;

    r.rawK = floatRangeClamp((static_cast<double>(r.close) - static_cast<double>(lowest)) * 100.0 / range);

    // Smoothing with the partners one and two strides back from the newest
    // record. r's rawK is already stored, its smoothK not yet: a partner that
    // is r itself (an earlier bar recomputed) gives its new rawK and the
    // smoothK it had before.
    if (s.smoothed(position)) {
        const Record& a = record(newest - s.stride);
        const Record& b = record(newest - 2 * s.stride);
        const double smoothK = floatRangeClamp((r.rawK + a.rawK + b.rawK) / 3.0);
        const double smoothD = floatRangeClamp((smoothK + a.smoothK + b.smoothK) / 3.0);
        r.smoothK = smoothK;
        r.smoothD = smoothD;
    } else {
        r.smoothK = r.rawK;
        r.smoothD = r.rawK;
    }

    // Averages over the T records ending with the computed one, newest
    // first, each value kept within the float range. Every smoothK and
    // smoothD a record holds was written above through floatRangeClamp, or
    // is the 0 of a record never computed, and the clamp leaves its own
    // results and 0 as they are: the values are added as they stand.
    double sumK = 0.0;
    double sumD = 0.0;
    series.forEachBackward(static_cast<std::size_t>(position + 1 - s.window()), static_cast<std::size_t>(position + 1),
                           [&](const Record& q) {
                               sumK += q.smoothK;
                               sumD += q.smoothD;
                           });
    const double t = static_cast<double>(s.window());
    return Averages{sumK / t, sumD / t};
}

}  // namespace detail

// Computes the record at `position` (rawK, smoothK, smoothD, and a
// non-positive close replaced by 2^-126) and returns the two averages.
// Returns nothing and changes nothing while the bar is in warm-up or when a
// record it needs is not stored. The lookback is scanned, oldest first.
template <class Record>
std::optional<Averages> stretchedStochastic(frame::BarSeries<Record>& series, std::int64_t position,
                                            const Stretch& s) {
    return detail::stretchedStochastic(series, position, s, [&](std::int64_t newest, float& lowest, float& highest) {
        series.forEach(static_cast<std::size_t>(newest - s.lookback() + 1), static_cast<std::size_t>(newest + 1),
                       [&](const Record& q) {
                           if (q.low < lowest) lowest = q.low;
                           if (q.high > highest) highest = q.high;
                       });
    });
}

// Lookbacks up to this many records are scanned: a scan of a few records
// costs less than keeping the carried extremes up to date.
constexpr std::int64_t kLongestScannedLookback = 32;

// The same with the extremes of a longer lookback carried in `carried` from
// one computation to the next (lookback_extremes.h): the same results, with
// constant work per bar for the lookback instead of L. One `carried` serves
// one series, for as long as it only appends records and overwrites its
// last one. A failed allocation throws before anything changed.
template <class Record>
std::optional<Averages> stretchedStochastic(frame::BarSeries<Record>& series, std::int64_t position,
                                            const Stretch& s, LookbackExtremes& carried) {
    if (s.lookback() <= kLongestScannedLookback) return stretchedStochastic(series, position, s);
    return detail::stretchedStochastic(series, position, s, [&](std::int64_t newest, float& lowest, float& highest) {
        carried.settle(series, newest - s.lookback() + 1, newest);
        const float settledLow = carried.lowest();
        const float settledHigh = carried.highest();
        if (settledLow < lowest) lowest = settledLow;
        if (settledHigh > highest) highest = settledHigh;
        const Record& q = series[static_cast<std::size_t>(newest)];
        if (q.low < lowest) lowest = q.low;
        if (q.high > highest) highest = q.high;
    });
}

}  // namespace stochastic
