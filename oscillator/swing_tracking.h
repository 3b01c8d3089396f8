// Swing tracking and mark clearing: what the first swing engine's events make
// of the latest fixed swing high and low and of the swing marks on the bars.
//
// Both steps run in every main run of zorvi and merta, right after the first
// engine's computation (merta's warm-up runs mark clearing too). They read
// only the engine's event flags, never the engine.
//
// Positions: the run with stage number n computes the record at position
// n - 1 (cur); q = n - 2 is the one before it. Bar numbers written into
// swingHighBar and swingLowBar come from the records (or are n itself). A
// position with no record is no bar: a flag read from it is false and a
// comparison with its prices fails, and no walk goes past the end of the
// series.
#pragma once

#include <algorithm>
#include <cstdint>

#include "frame/bar_series.h"
#include "oscillator/event_flags.h"
#include "oscillator/oscillator_bar.h"

namespace oscillator {

// What distinguishes merta's swing tracking from zorvi's.
struct SwingTrackingOptions {
    // The outside-bar look-back counts F from 2 and runs while F is below
    // this limit: 7 in zorvi (at most five bars passed), alignBars in merta.
    std::int32_t outsideLookbackLimit = 7;
    // zorvi: when the engine withdrew its last swing, an outside bar also
    // takes the opposite side's swings back down to the last bar that both
    // engines marked on its own side. merta has no such walk.
    bool outsideClearing = true;
};

// Whether this run fixed the swing high / swing low.
struct FixedSwings {
    bool high = false;
    bool low = false;
};

namespace detail {

// The nearest record at or below q that carries aEvent, or nullptr.
template <class Record>
const Record* nearestEvent(const frame::BarSeries<Record>& series, const MarkIndex& marks, std::int64_t q) {
    return series.at(marks.event.atOrBelow(std::min(q, series.lastPosition())));
}

// The outside-bar look-back: F = 2 and p = n - 2; while F < limit and p >= 0,
// stop at a record of `stops`, else F = F + 1 and p = p - 1. Returns
// t = n - F, where it stopped. Instead of passing the bars one by one it takes
// the nearest stop at or below n - 2 and keeps it if the walk would have
// reached it (F = n - p < limit), else the place where the walk ends: n - limit
// when the limit ends it, -1 when it ran past position 0. The positions from
// n - 2 down are all stored (the caller holds the record at n - 1).
inline std::int64_t outsideLookback(const PositionSet& stops, std::int32_t n, std::int32_t limit) {
    const std::int64_t top = std::int64_t{n} - 2;
    if (limit <= 2 || top < 0) return top;
    const std::int64_t end = std::max<std::int64_t>(std::int64_t{n} - limit, -1);  // first position not examined
    const std::int64_t stop = stops.atOrBelow(top);
    return stop > end ? stop : end;
}

// The clearing walk: from q down, up to (not including) the nearest record in
// `stops`; every record passed that is in `marked` gets `clear` applied. It
// visits only the records it changes: each is found as the nearest member of
// `marked` below the one before, so the walk costs one search per record
// cleared (and each clearing undoes a mark some run stored).
template <class Record, class Clear>
void clearDownTo(frame::BarSeries<Record>& series, MarkIndex& marks, std::int64_t q, const PositionSet& stops,
                 const PositionSet& marked, Clear clear) {
    const std::int64_t from = std::min(q, series.lastPosition());
    const std::int64_t stop = stops.atOrBelow(from);
    for (std::int64_t k = marked.atOrBelow(from); k > stop; k = marked.atOrBelow(k - 1)) {
        clear(series[static_cast<std::size_t>(k)]);
        marks.refresh(series, k);
    }
}

}  // namespace detail

// Swing tracking for the run with stage number n and the first engine's flags
// a: step 1 (swing high), step 2 (swing low), step 3 (outside bars). Writes
// swingHighBar, swingLowBar, their saved values and change flags in state.
template <class Record>
FixedSwings trackSwings(frame::BarSeries<Record>& series, DivergenceState& state, const EventFlags& a,
                        std::int32_t n, const SwingTrackingOptions& options = {}) {
    state.marks.sync(series);
    const std::int64_t q = std::int64_t{n} - 2;
    const Record* cur = series.at(frame::positionOf(n));
    const Record* prev = series.at(q);
    const bool V = a.event, H1 = a.eventHigh, R = a.replaced, S = a.secondEvent, H2 = a.secondEventHigh;
    const bool prevSecond = prev != nullptr && prev->aSecondEvent;
    FixedSwings fixed;

    // Step 1, swing high: the bar before carried a high followed by a low, or
    // this bar's first swing is a low.
    const bool highCondition = (!V && prevSecond && prev->aEventHigh) || (V && !H1 && !R) ||
                               (V && !H1 && R && prevSecond && !prev->aSecondEventHigh);
    if (highCondition) {
        if (!state.swingHighChanged) state.savedSwingHighBar = state.swingHighBar;
        if (!V) {
            state.swingHighBar = prev->bar;
            state.swingHighChanged = true;
            fixed.high = true;
        } else {
            const Record* k = detail::nearestEvent(series, state.marks, q);
            if (k != nullptr && cur != nullptr && k->high >= cur->high) {
                state.swingHighBar = k->bar;
                state.swingHighChanged = true;
                fixed.high = true;
            }
        }
    } else if (state.swingHighChanged) {
        state.swingHighBar = state.savedSwingHighBar;  // undo this bar's earlier change
    }

    // Step 2, swing low, the mirror.
    const bool lowCondition = (!V && prevSecond && !prev->aEventHigh) || (V && H1 && !R) ||
                              (V && H1 && R && prevSecond && prev->aSecondEventHigh);
    if (lowCondition) {
        if (!state.swingLowChanged) state.savedSwingLowBar = state.swingLowBar;
        if (!V) {
            state.swingLowBar = prev->bar;
            state.swingLowChanged = true;
            fixed.low = true;
        } else {
            const Record* k = detail::nearestEvent(series, state.marks, q);
            if (k != nullptr && cur != nullptr && cur->low >= k->low) {
                state.swingLowBar = k->bar;
                state.swingLowChanged = true;
                fixed.low = true;
            }
        }
    } else if (state.swingLowChanged) {
        state.swingLowBar = state.savedSwingLowBar;
    }

    // Step 3, an outside bar whose two swings the engine reported in one go.
    if (!V || cur == nullptr || prev == nullptr) return fixed;
    const bool outside = cur->high >= prev->high && cur->low <= prev->low;
    if (H1 && S && !H2 && outside && cur->open > cur->close) {
        // Falling outside bar, its high first: it is the swing high unless
        // the bar where the look-back over rising bars stops is higher.
        if (!state.swingHighChanged) state.savedSwingHighBar = state.swingHighBar;
        const std::int32_t old = state.swingHighBar;
        state.swingHighBar = n;
        fixed.high = true;
        const std::int64_t t = detail::outsideLookback(state.marks.riseStop, n, options.outsideLookbackLimit);
        if (t >= 1 && series[static_cast<std::size_t>(t)].high > cur->high) {
            state.swingHighBar = old;
            fixed.high = false;
        }
        if (R && options.outsideClearing) {
            detail::clearDownTo(series, state.marks, q, state.marks.lowPivotMarked, state.marks.eventHighMarked,
                                [](Record& r) {
                                    r.aEvent = false;
                                    r.swingHighMark = false;
                                });
        }
        state.swingHighChanged = true;
    } else if (!H1 && S && H2 && outside && cur->open < cur->close) {
        // Rising outside bar, its low first: the mirror.
        if (!state.swingLowChanged) state.savedSwingLowBar = state.swingLowBar;
        const std::int32_t old = state.swingLowBar;
        state.swingLowBar = n;
        fixed.low = true;
        const std::int64_t t = detail::outsideLookback(state.marks.fallStop, n, options.outsideLookbackLimit);
        if (t >= 0 && series[static_cast<std::size_t>(t)].low < cur->low) {
            state.swingLowBar = old;
            fixed.low = false;
        }
        if (R && options.outsideClearing) {
            detail::clearDownTo(series, state.marks, q, state.marks.highPivotMarked, state.marks.eventLowMarked,
                                [](Record& r) {
                                    r.aEvent = false;
                                    r.swingLowMark = false;
                                });
        }
        state.swingLowChanged = true;
    }
    return fixed;
}

// Mark clearing (zorvi and merta, every run that computes the first engine):
// when the engine withdrew its last swing (replaced), the most recent record
// below the window end w whose first or second swing lies on the side of this
// bar's first swing (eventHigh) loses that swing and its swing mark. Found as
// the nearest member of that side's set at or below w - 1, which is where the
// record-by-record walk stops.
template <class Record>
void clearMarks(frame::BarSeries<Record>& series, DivergenceState& state, bool replaced, bool eventHigh,
                std::int32_t w) {
    if (!replaced) return;
    state.marks.sync(series);
    const std::int64_t from = std::min(std::int64_t{w} - 1, series.lastPosition());
    const PositionSet& side = eventHigh ? state.marks.highSwing : state.marks.lowSwing;
    const std::int64_t k = side.atOrBelow(from);
    if (k < 0) return;
    Record& r = series[static_cast<std::size_t>(k)];
    if (r.aEvent && r.aEventHigh == eventHigh) {
        r.aEvent = false;
        (r.aEventHigh ? r.swingHighMark : r.swingLowMark) = false;
    }
    if (r.aSecondEvent && r.aSecondEventHigh == eventHigh) {
        r.aSecondEvent = false;
        (r.aSecondEventHigh ? r.swingHighMark : r.swingLowMark) = false;
    }
    state.marks.refresh(series, k);
}

}  // namespace oscillator
