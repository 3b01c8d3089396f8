// The confirmation of a setup against an earlier one of the same side: two
// trend lines, one through the two price extremes and one through the two
// peaks, that no bar in between breaks by more than the tolerance. All line
// arithmetic is single precision, evaluated in the order written below.
//
// Bad input: a trend line with an end or an intermediate bar that has no
// record is not confirmed; the setup code of a position with no record reads
// as 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/bar_series.h"
#include "oscillator/divergence_setup.h"
#include "oscillator/mark_index.h"
#include "oscillator/oscillator_bar.h"

namespace oscillator {

namespace detail {

// The trend-line checks of one candidate: two lines, one through the two
// price extremes and one through the two peaks, that no bar in between may
// break by more than the tolerance. Positions count back from w: bar X is the
// record at w - (n - X), bar n the record at n - 1 (both X - 1 when aligned).
template <class Record>
struct TrendLines {
    const frame::BarSeries<Record>& series;
    float Record::*matched;
    std::int64_t n;
    std::int64_t w;
    float h;
    float priceShare;  // trendLineTolerance / 100
    float peakShare;   // trendLineTolerance * 10 / 100

    const Record* bar(std::int64_t X) const { return series.at(X == n ? n - 1 : w - (n - X)); }

    // At lows: a falling or flat line from the earlier low a to the later low
    // b; an intermediate bar breaks it when the line, less the tolerance,
    // lies above its low, or when its low is below both ends.
    bool priceLineAtLows(std::int64_t earlier, std::int64_t later) const {
        const Record* ra = bar(earlier);
        const Record* rb = bar(later);
        if (ra == nullptr || rb == nullptr) return false;
        const float a = ra->low, b = rb->low;
        // A line through a price that is not a number has no slope and
        // confirms nothing.
        const float slope = (b - a) / asFloat(later - earlier);
        if (!(slope <= 0.0f)) return false;
        const float bottom = std::min(a, b);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const Record* r = bar(earlier + t);
            if (r == nullptr) return false;
            const float line = a + asFloat(t) * slope;
            if (line - (r->high - r->low) * priceShare > r->low || bottom > r->low) return false;
        }
        return true;
    }

    bool priceLineAtHighs(std::int64_t earlier, std::int64_t later) const {
        const Record* ra = bar(earlier);
        const Record* rb = bar(later);
        if (ra == nullptr || rb == nullptr) return false;
        const float a = ra->high, b = rb->high;
        const float slope = (b - a) / asFloat(later - earlier);
        if (!(slope >= 0.0f)) return false;
        const float top = std::max(a, b);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const Record* r = bar(earlier + t);
            if (r == nullptr) return false;
            if (r->high > (r->high - r->low) * priceShare + a + asFloat(t) * slope || r->high > top) return false;
        }
        return true;
    }

    // The peak value of bar X at a line end: h for bar n.
    bool peakValue(std::int64_t X, float& value) const {
        if (X == n) {
            value = h;
            return true;
        }
        const Record* r = bar(X);
        if (r == nullptr) return false;
        value = r->*matched;
        return true;
    }

    // At lows: a rising line from a negative earlier trough u to the later v.
    bool peakLineAtLows(std::int64_t earlier, std::int64_t later) const {
        float u, v;
        if (!peakValue(earlier, u) || !peakValue(later, v)) return false;
        const float q = (v - u) / asFloat(later - earlier);
        if (!(q > 0.0f) || !(u < 0.0f)) return false;
        const float bottom = std::min(u, v);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const Record* r = bar(earlier + t);
            if (r == nullptr) return false;
            const float x = r->*matched;
            if (u + asFloat(t) * q - std::fabs(x) * peakShare > x || bottom > x) return false;
        }
        return true;
    }

    bool peakLineAtHighs(std::int64_t earlier, std::int64_t later) const {
        float u, v;
        if (!peakValue(earlier, u) || !peakValue(later, v)) return false;
        const float q = (v - u) / asFloat(later - earlier);
        if (!(q < 0.0f) || !(u > 0.0f)) return false;
        const float top = std::max(u, v);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const Record* r = bar(earlier + t);
            if (r == nullptr) return false;
            const float x = r->*matched;
            if (x > std::fabs(x) * peakShare + u + asFloat(t) * q || x > top) return false;
        }
        return true;
    }
};

}  // namespace detail

// 3. Confirmation of setup s against an earlier bar with the same setup code,
// between max(T, 2) + 1 and confirmLookback bars back from w. On success sets
// lastConfirmPos and divConfirmBar.
//
// Candidates are the records of the side's setup set between those
// distances, nearest first, and one with the pivot pair of the candidate
// examined just before it is not examined again (why that is the bar-by-bar
// walk's result: oscillator/README.md, "Confirmation").
template <class Record>
Divergence confirmDivergence(const frame::BarSeries<Record>& series, DivergenceState& state,
                             const DivergenceSettings<Record>& settings, std::int32_t s, float h, std::int32_t n,
                             std::int32_t w) {
    Divergence result;
    result.setup = s;
    if (s != 1 && s != -1) return result;
    const std::int64_t T = settings.alignBars;
    const bool aligned = series.alignedAt(n);
    if (std::int64_t{n} - state.lastConfirmPos < T && aligned) return result;  // too soon after the last one
    const std::int64_t m = T > 2 ? T : 2;
    if (m >= settings.confirmLookback) return result;
    state.marks.sync(series);

    const detail::TrendLines<Record> lines{series,
                                           settings.matched,
                                           n,
                                           w,
                                           h,
                                           settings.trendLineTolerance / 100.0f,
                                           settings.trendLineTolerance * 10.0f / 100.0f};
    const std::int64_t nearest = std::min<std::int64_t>(std::int64_t{w} - m - 1, series.lastPosition());
    const std::int64_t farthest = std::max<std::int64_t>(std::int64_t{w} - settings.confirmLookback, 0);
    const PositionSet& setups = s == 1 ? state.marks.highSetup : state.marks.lowSetup;
    const std::int64_t extreme = s == 1 ? state.swingHighBar : state.swingLowBar;
    const std::int64_t peak = s == 1 ? state.posPeakBar : state.negPeakBar;
    bool tried = false;
    std::int64_t triedExtreme = 0, triedPeak = 0;
    for (std::int64_t j = setups.atOrBelow(nearest); j >= farthest; j = setups.atOrBelow(j - 1)) {
        const Record& candidate = series[static_cast<std::size_t>(j)];
        if (candidate.divCode != s) continue;  // as the walk reads it
        const std::int64_t earlierExtreme = s == 1 ? candidate.swingHighAt : candidate.swingLowAt;
        const std::int64_t earlierPeak = s == 1 ? candidate.posPeakAt : candidate.negPeakAt;
        if (tried && earlierExtreme == triedExtreme && earlierPeak == triedPeak) continue;
        tried = true;
        triedExtreme = earlierExtreme;
        triedPeak = earlierPeak;
        const bool holds = s == 1 ? earlierExtreme < extreme && lines.priceLineAtHighs(earlierExtreme, extreme) &&
                                        earlierPeak < peak && lines.peakLineAtHighs(earlierPeak, peak)
                                  : earlierExtreme < extreme && lines.priceLineAtLows(earlierExtreme, extreme) &&
                                        earlierPeak < peak && lines.peakLineAtLows(earlierPeak, peak);
        if (!holds) continue;
        (s == 1 ? result.posD : result.negD) = true;
        result.earlierPivot = static_cast<std::int32_t>(earlierExtreme);
        result.laterPivot = static_cast<std::int32_t>(extreme);
        result.earlierPeak = static_cast<std::int32_t>(earlierPeak);
        result.laterPeak = static_cast<std::int32_t>(peak);
        state.lastConfirmPos = n - 1;
        const std::int64_t confirmed = std::max(extreme, peak);
        state.divConfirmBar =
            static_cast<std::int32_t>(confirmed == series.lastPosition() + 1 ? confirmed - 1 : confirmed);
        break;
    }
    return result;
}

}  // namespace oscillator
