// Peak-outs: a bar whose divergence setup points at a side reports, once
// per peak bar, how many bars ago the latest peak of that side occurred,
// provided that peak stood above its own peak-out level and above the
// absolute 20.0.
//
// zorvi also tells whether the current absolute histogram reached its
// peak-out level; merta also reports the distance to the fixed swing extreme
// of the side and keeps the signed distance to the latest earlier bar that
// carries a swing event of its first engine (pPeak).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "frame/bar_series.h"
#include "oscillator/mark_index.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_parameters.h"
#include "oscillator/oscillator_step.h"

namespace oscillator {

namespace detail {

// The level a peak bar's absolute value must exceed: its stored peak-out
// level (Histogram; the floor where its value was below the floor, see
// histogramPeakOutLevel) or its lower level (Levels).
template <OscillatorMode Mode, class Record>
float storedPeakOutLevel(const Record& r) {
    if constexpr (Mode == OscillatorMode::Histogram) {
        return r.peakOutLevel;
    } else {
        return r.lowerLevel;
    }
}

// to - from bar numbers, as float32.
inline float barsBetween(std::int64_t from, std::int64_t to) { return static_cast<float>(to - from); }

}  // namespace detail

// Marks the peak of bar number peakBar (the record at position peakBar - 1)
// as reported and returns true when it stood above its level and above 20.0
// and had not been reported yet. A peak bar with no record reports nothing.
template <OscillatorMode Mode, class Record>
bool reportPeakOnce(frame::BarSeries<Record>& series, std::int32_t peakBar) {
    Record* peak = series.at(frame::positionOf(peakBar));
    if (peak == nullptr) return false;
    const float value = detail::storedAbsolute<Mode>(*peak);
    if (value > detail::storedPeakOutLevel<Mode>(*peak) && !peak->peakOutReported && value > 20.0f) {
        peak->peakOutReported = true;
        return true;
    }
    return false;
}

struct HistogramPeakOut {
    bool peakOut = false;       // the current absolute histogram reached its peak-out level
    float peakOutAge = -1.0f;   // bars since the reported peak, -1.0 when none is reported
};

// zorvi's peak-out level of stage n, formed only where something reads it.
// The level is never below the floor, so an absolute histogram a below the
// floor reaches it nowhere: the peak-out flag is then false, and a peak with
// that value is never reported (a report needs the value above its level).
// There the floor stands in for the level, and tells both the same; so the
// oscillator step can leave the level out (formsPeakOutLevel).
template <class Record>
float histogramPeakOutLevel(const frame::BarSeries<Record>& series, const OscillatorParameters& params,
                            const StepPositions& at, float a) {
    if (a < params.peakOutFloor) return params.peakOutFloor;
    return detail::histogramPeakOutLevel(series, params, at.n, at.w, a);
}

// zorvi's peak-out for stage n: a and e are the absolute histogram and the
// peak-out level (or what stands in for it) just computed, setup the bar's divergence setup code
// (1 at highs, -1 at lows, 0).
template <class Record>
HistogramPeakOut histogramPeakOut(frame::BarSeries<Record>& series, float a, float e, std::int32_t n,
                                  std::int32_t setup, const DivergenceState& state) {
    HistogramPeakOut out;
    out.peakOut = a >= e;
    if (setup != 1 && setup != -1) return out;
    const std::int32_t peakBar = setup == 1 ? state.posPeakBar : state.negPeakBar;
    if (reportPeakOnce<OscillatorMode::Histogram>(series, peakBar)) out.peakOutAge = detail::barsBetween(peakBar, n);
    return out;
}

// merta's swing distance for stage n: from the latest record at or below
// position w - 1 that carries an event of the first engine, n - its bar
// number when the event's last swing is a high, its bar number - n when a
// low. Nothing when no such record exists. The mark index finds the record
// the walk down from w - 1 would stop at, without walking.
template <class Record>
std::optional<float> swingDistance(const frame::BarSeries<Record>& series, std::int32_t w, std::int32_t n,
                                   const MarkIndex& marks) {
    const std::int64_t from = std::min(std::int64_t{w} - 1, series.lastPosition());
    const std::int64_t found = marks.event.atOrBelow(from);
    if (found < 0) return std::nullopt;
    const Record& r = series[static_cast<std::size_t>(found)];
    const bool high = r.aSecondEvent ? r.aSecondEventHigh : r.aEventHigh;
    return high ? detail::barsBetween(r.bar, n) : detail::barsBetween(n, r.bar);
}

struct LevelPeakOut {
    float pPeak = 0.0f;          // kept from before when no earlier bar carries an event
    float peakOutHisto = -1.0f;  // bars since the reported oscillator peak, -1.0 when none
    float peakOutPrice = -1.0f;  // bars since the side's fixed swing extreme at that report
};

// merta's peak-out for stage n with window end w, written into `out` (a
// LevelPeakOut, or results with the same three fields), whose pPeak holds the
// instance's current value. The fields are written in place rather than
// returned: a copy of two adjacent ones would be one wider load, waiting for
// the two stores that just wrote them.
template <class Record, class Out>
void levelPeakOut(frame::BarSeries<Record>& series, std::int32_t w, std::int32_t n, std::int32_t setup,
                  const DivergenceState& state, Out& out) {
    out.peakOutHisto = -1.0f;
    out.peakOutPrice = -1.0f;
    if (const std::optional<float> distance = swingDistance(series, w, n, state.marks)) out.pPeak = *distance;
    if (setup != 1 && setup != -1) return;
    const std::int32_t peakBar = setup == 1 ? state.posPeakBar : state.negPeakBar;
    const std::int32_t extremeBar = setup == 1 ? state.swingHighBar : state.swingLowBar;
    if (reportPeakOnce<OscillatorMode::Levels>(series, peakBar)) {
        out.peakOutHisto = detail::barsBetween(peakBar, n);
        out.peakOutPrice = detail::barsBetween(extremeBar, n);
    }
}

}  // namespace oscillator
