// Divergences between price swings and oscillator peaks: the setup code of
// the computed bar (divergence_setup.h), the pruning of older setups it
// supersedes (divergence_pruning.h), the confirmation against an earlier
// setup by two trend lines (divergence_confirmation.h), and here the whole
// step and the replacement of the trend line drawn for the previous
// divergence.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"
#include "oscillator/divergence_confirmation.h"
#include "oscillator/divergence_pruning.h"
#include "oscillator/divergence_setup.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/swing_tracking.h"

namespace oscillator {

// The whole divergence step of a main run: classification, pruning and
// confirmation. fixed comes from swing tracking, D from the peak test, h is
// the computed bar's peak value (histogram or oscillator), w the window end.
template <class Record>
Divergence findDivergence(frame::BarSeries<Record>& series, DivergenceState& state,
                          const DivergenceSettings<Record>& settings, FixedSwings fixed, std::int32_t D, float h,
                          std::int32_t n, std::int32_t w) {
    if (!fixed.high && !fixed.low && D == 0) return Divergence{};
    const std::int32_t code = classifySetup(series, state, settings, fixed, D, h, n);
    const std::int32_t s = pruneSetups(series, state, settings, code, h, n);
    return confirmDivergence(series, state, settings, s, h, n, w);
}

// 4. Trend-line replacement, right after the divergence step. Returns
// deleteLastTL: the host is to remove the line drawn for the previous
// divergence when the new one starts at the same price pivot, or before the
// end of the previous divergence of the same side (aligned series only).
template <class Record>
bool replaceTrendLine(const frame::BarSeries<Record>& series, DivergenceState& state, const Divergence& d,
                      std::int32_t n) {
    const bool aligned = series.alignedAt(n);
    bool deleteLast = false;
    if (d.posD) {
        if ((d.earlierPivot == state.lastDivStartBar || d.earlierPivot < state.lastPosDEndBar) && aligned) deleteLast = true;
        state.lastDivStartBar = d.earlierPivot;
        state.lastPosDEndBar = d.laterPivot;
    }
    if (d.negD) {
        if ((d.earlierPivot == state.lastDivStartBar || d.earlierPivot < state.lastNegDEndBar) && aligned) deleteLast = true;
        state.lastDivStartBar = d.earlierPivot;
        state.lastNegDEndBar = d.laterPivot;
    }
    return deleteLast;
}

}  // namespace oscillator
