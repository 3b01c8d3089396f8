// The CALC protocol of the oscillator libraries with two swing engines
// (zorvi, merta): the first CALC for a new bar completes the bar before it,
// a further CALC for the same bar computes the forming bar provisionally.
#pragma once

#include <cstdint>
#include <optional>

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

}  // namespace oscillator
