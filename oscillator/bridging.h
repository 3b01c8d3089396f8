// The bridging test: whether a divergence confirmed in this run bridges, that
// is whether the swing between its two price pivots holds enough pivots of
// the second swing engine, or, failing that, whether enough pivots lie before
// its earlier pivot and none of the last few of them goes beyond that swing.
//
// zorvi takes the pivot count from INIT (an int32 widened to double); merta
// fixes it at 2.
//
// The test costs no more than the confirmation it follows
// (oscillator/README.md, "Bridging").
//
// Positions: bar X is the record at position X - 1. A divergence whose pivot
// bars have no record does not bridge, nor does a step-4 pivot whose bar has
// no record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "frame/bar_series.h"
#include "oscillator/divergence.h"
#include "oscillator/oscillator_bar.h"

namespace oscillator {

namespace detail {

// Step 3: the pivots of `list`, newest first, strictly inside the turn
// (from < f - 1 < to), the walk ending after the first pivot before `stopBelow`.
inline std::int64_t pivotsInside(const std::vector<PivotRecord>& list, std::int64_t from, std::int64_t to,
                                 std::int64_t stopBelow) {
    std::int64_t count = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const std::int64_t f = it->pivotBar;
        if (from < f - 1 && f - 1 < to) ++count;
        if (f < stopBelow) break;
    }
    return count;
}

// Step 4: the index of the newest pivot of `list` before bar E, or -1.
inline std::int64_t lastPivotBefore(const std::vector<PivotRecord>& list, std::int64_t E) {
    for (std::int64_t x = static_cast<std::int64_t>(list.size()) - 1; x >= 0; --x) {
        if (list[static_cast<std::size_t>(x)].pivotBar < E) return x;
    }
    return -1;
}

// Step 4 with the found index x: enough pivots up to x (x > count) and none
// of the records x - 4 ... x goes beyond the swing (`beyond` on its bar).
template <class Record, class Beyond>
bool earlierPivotsHold(const frame::BarSeries<Record>& series, const std::vector<PivotRecord>& list, std::int64_t x,
                       double bridgePivotCount, Beyond beyond) {
    if (x < 0 || bridgePivotCount <= 0.0 || static_cast<double>(x) <= bridgePivotCount) return false;
    for (std::int64_t i = x; i >= std::max<std::int64_t>(x - 4, 0); --i) {
        const Record* r = series.at(frame::positionOf(list[static_cast<std::size_t>(i)].pivotBar));
        if (r == nullptr || beyond(*r)) return false;
    }
    return true;
}

}  // namespace detail

// Whether the divergence d, just confirmed and filed by the trend-line
// replacement (lastDivStartBar = its earlier pivot), bridges.
template <class Record>
bool bridges(const frame::BarSeries<Record>& series, const DivergenceState& state, const Divergence& d,
             double bridgePivotCount) {
    if (!d.posD && !d.negD) return false;
    const std::int64_t S = std::int64_t{state.lastDivStartBar} - 1;
    const std::int64_t G = std::int64_t{d.laterPivot} - 1;
    if (!series.holds(S) || !series.holds(G)) return false;
    const auto at = [&](std::int64_t p) -> const Record& { return series[static_cast<std::size_t>(p)]; };
    const double needed = bridgePivotCount;

    if (d.negD) {
        // The highest point between the lows (the later low's bar wins a tie),
        // then the lowest point before it (the latest of equal bars wins).
        float top = at(G).high;
        std::int64_t tp = G;
        for (std::int64_t p = S; p < G; ++p) {
            if (at(p).high > top) {
                top = at(p).high;
                tp = p;
            }
        }
        float bottom = std::numeric_limits<float>::max();
        std::int64_t bp = 0;
        for (std::int64_t p = tp - 1; p >= S; --p) {
            if (at(p).low < bottom) {
                bottom = at(p).low;
                bp = p;
            }
        }
        if (0 < bp && bp < tp && static_cast<double>(detail::pivotsInside(state.highPivots, bp, tp, bp)) >= needed) {
            return true;
        }
        return detail::earlierPivotsHold(series, state.lowPivots, detail::lastPivotBefore(state.lowPivots, d.earlierPivot),
                                         needed, [top](const Record& r) { return r.high > top; });
    }

    // At highs, the mirror; only positive highs can be the highest point.
    float bottom = at(G).low;
    std::int64_t bp = G;
    for (std::int64_t p = S; p < G; ++p) {
        if (at(p).low < bottom) {
            bottom = at(p).low;
            bp = p;
        }
    }
    float top = std::numeric_limits<float>::min();
    std::int64_t tp = 0;
    for (std::int64_t p = bp - 1; p >= S; --p) {
        if (at(p).high > top) {
            top = at(p).high;
            tp = p;
        }
    }
    if (0 < tp && tp < bp && static_cast<double>(detail::pivotsInside(state.lowPivots, tp, bp, tp)) >= needed) {
        return true;
    }
    return detail::earlierPivotsHold(series, state.highPivots, detail::lastPivotBefore(state.highPivots, d.earlierPivot),
                                     needed, [bottom](const Record& r) { return r.low < bottom; });
}

}  // namespace oscillator
