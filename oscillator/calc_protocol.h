// The CALC protocol of the oscillator libraries with two swing engines
// (zorvi, merta): the first CALC for a new bar completes the bar before it,
// a further CALC for the same bar computes the forming bar provisionally.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/bar_series.h"
#include "frame/room.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/peak_test.h"

namespace oscillator {

// CALC(bar) with `lastCalcBar` the bar of the latest CALC:
// - a new bar >= 4 runs the full computation of stage bar - 1, whose result
//   (1 for a main run, -1 for a warm-up run) CALC returns;
// - the same bar again (>= 2) computes the forming bar and returns 1;
// - anything else computes nothing and returns -1.
// lastCalcBar becomes the bar, except where nothing may change: a bar number
// below 1 names no bar at all, and a computation that finds a record it
// needs missing (full() gives nothing, forming() false) has changed nothing.
template <class Full, class Forming>
std::int32_t provisionalCalc(std::int32_t bar, std::int32_t& lastCalcBar, Full&& full, Forming&& forming) {
    if (bar < 1) return -1;
    std::int32_t result = -1;
    if (bar > lastCalcBar && bar >= 4) {
        const std::optional<std::int32_t> run = full(bar - 1);
        if (!run) return -1;
        result = *run;
    } else if (bar == lastCalcBar && bar >= 2) {
        if (!forming(bar)) return -1;
        result = 1;
    }
    lastCalcBar = bar;
    return result;
}

// The full computation of a stage changes the instance in many steps, and
// out of memory half-way would leave it part computed. So before it changes
// anything it makes every allocation it can need: room in the mark index for
// every record, room for the one pivot a stage may record, and the
// significance test's buffer. A failure there leaves the instance as it was.
template <class Record>
void makeRoomForStage(const frame::BarSeries<Record>& series, DivergenceState& state, PeakTest& peaks, std::int32_t n) {
    state.marks.cover(series);
    frame::roomFor(state.highPivots, 1);
    frame::roomFor(state.lowPivots, 1);
    peaks.makeRoom(series, n);
}

}  // namespace oscillator
