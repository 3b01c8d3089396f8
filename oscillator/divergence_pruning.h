// The pruning of a setup: older setups the computed bar supersedes lose
// their code, and an older, more extreme swing may be taken back.
//
// Bad input: the pruning scans and cancels only stored positions; a bar
// number with no record compares as NaN.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "frame/bar_series.h"
#include "oscillator/divergence_setup.h"
#include "oscillator/mark_index.h"
#include "oscillator/oscillator_bar.h"

namespace oscillator {

namespace detail {

// The fields one side of the pruning works on, and its direction: at highs
// a swing is more extreme when higher, at lows when lower.
struct PruneSide {
    std::int32_t DivergenceState::*extreme;    // swingHighBar / swingLowBar
    std::int32_t DivergenceState::*peak;       // posPeakBar / negPeakBar
    std::int32_t DivergenceFields::*extremeAt;  // swingHighAt / swingLowAt
    std::int32_t DivergenceFields::*peakAt;     // posPeakAt / negPeakAt
    float frame::PriceBar::*price;             // high / low
    PositionSet MarkIndex::*setups;            // records with divCode s0
    std::int32_t s0;                           // 1 at highs, -1 at lows

    bool beyond(float a, float b) const { return s0 > 0 ? a > b : a < b; }
};

constexpr PruneSide kHighSide{&DivergenceState::swingHighBar, &DivergenceState::posPeakBar,
                              &DivergenceFields::swingHighAt, &DivergenceFields::posPeakAt,
                              &frame::PriceBar::high,         &MarkIndex::highSetup,
                              1};
constexpr PruneSide kLowSide{&DivergenceState::swingLowBar, &DivergenceState::negPeakBar,
                             &DivergenceFields::swingLowAt, &DivergenceFields::negPeakAt,
                             &frame::PriceBar::low,         &MarkIndex::lowSetup,
                             -1};

// Cancel from i: the first position k >= i below end whose record has
// divCode s0 with the current extreme and peak as its copies loses its setup.
// Only setup records are visited (the side's set, from i upward).
template <class Record>
void cancelFrom(frame::BarSeries<Record>& series, DivergenceState& state, const PruneSide& side, std::int64_t i,
                std::int64_t end) {
    const PositionSet& setups = state.marks.*side.setups;
    for (std::int64_t k = setups.atOrAbove(i); k >= 0 && k < end; k = setups.atOrAbove(k + 1)) {
        Record& r = series[static_cast<std::size_t>(k)];
        if (r.divCode == side.s0 && r.*side.extremeAt == state.*side.extreme && r.*side.peakAt == state.*side.peak) {
            r.divCode = 0;
            state.marks.refresh(series, k);
            return;
        }
    }
}

}  // namespace detail

// 2. Pruning for setup code c: returns s (1, -1 or 0). May cancel older
// setups (divCode back to 0) and move swingHighBar or swingLowBar back to an
// older, more extreme swing, which every later step sees.
//
// The scan runs position by position from the extreme (codes 2, -2) or the
// peak (codes 3, -3) minus T up to the bar before the computed one, and the
// cancels visit only setup records (why the scan stays bounded:
// oscillator/README.md, "Pruning").
template <class Record>
std::int32_t pruneSetups(frame::BarSeries<Record>& series, DivergenceState& state,
                         const DivergenceSettings<Record>& settings, std::int32_t code, float h, std::int32_t n) {
    if (code != 2 && code != 3 && code != -2 && code != -3) return 0;
    state.marks.sync(series);
    const detail::PruneSide& side = code > 0 ? detail::kHighSide : detail::kLowSide;
    const bool fromPeak = code == 3 || code == -3;
    const detail::BarReader<Record> bars{series, settings.matched, n, h};
    const std::int64_t T = settings.alignBars;
    const std::int64_t P = state.*side.peak;  // pruning never moves the peak
    const float peakValue = bars.peak(P);
    std::int32_t s = side.s0;
    const std::int64_t start = (fromPeak ? P : std::int64_t{state.*side.extreme}) - T;
    if (start < 0) return s;
    const std::int64_t end = std::min(frame::positionOf(n), series.lastPosition() + 1);
    // The setup code of the record at position P (the peak's bar number taken
    // as a position), as it stands when read: a cancel may have cleared it.
    const auto peakPositionCode = [&] {
        const Record* r = series.at(P);
        return r != nullptr ? r->divCode : 0;
    };

    for (std::int64_t i = start; i < end; ++i) {
        Record& r = series[static_cast<std::size_t>(i)];
        // Step 1: the record stored when a peak of this side was found at the
        // bar before it; the current peak is more extreme than that one.
        if (r.*side.peakAt == i && side.beyond(peakValue, bars.stored(i))) {
            detail::cancelFrom(series, state, side, i, end);
            s = side.s0;
        }
        // Step 2: the record stored when a swing of this side was fixed at
        // (or just before) it, or, from a peak, a swing close to the peak.
        const std::int64_t X = r.*side.extremeAt;
        const bool near = X == i || (i > 0 && X == i - 1);
        if (!near && !(fromPeak && P - T < X && X < P + T)) continue;
        const float current = bars.price(state.*side.extreme, side.price);
        const float older = bars.price(X, side.price);
        if (side.beyond(current, older)) {
            detail::cancelFrom(series, state, side, i, end);
            s = side.s0;
        } else if (side.beyond(older, current) && std::abs(P - X) <= T) {
            // The older, more extreme swing is taken back, unless a setup
            // stands in the way.
            bool takeBack = r.divCode == 0;
            if (fromPeak) takeBack = takeBack && peakPositionCode() == 0;
            if (code == -2) takeBack = takeBack && r.*settings.matched != 0.0f;
            if (takeBack) {
                s = side.s0;
                state.*side.extreme = static_cast<std::int32_t>(X);
            } else {
                s = 0;
                if (fromPeak) break;
            }
        }
    }
    return s;
}

}  // namespace oscillator
