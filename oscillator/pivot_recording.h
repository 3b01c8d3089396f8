// Pivot recording: the swing pivots of the second swing engine, filed in the
// instance's high and low pivot lists for the bridging test.
#pragma once

#include <cstdint>
#include <limits>

#include "oscillator/event_flags.h"
#include "oscillator/oscillator_bar.h"

namespace oscillator {

// Pivots at bar 68 or earlier are never recorded: the second engine starts
// with the first main run and has not seen the bars before it.
constexpr std::int64_t kFirstRecordedPivot = 69;

// For the run with stage number n, with the second engine's flags b and its
// startBar (the distance back to the event's first pivot): the pivot is bar
// n - startBar, filed in highPivots when the event's first swing is a high,
// else in lowPivots, unless that list already ends with the same pivot bar.
// A pivot bar that no 32-bit bar number can name is not recorded.
inline void recordPivot(DivergenceState& state, const EventFlags& b, std::int32_t startBar, std::int32_t n) {
    const std::int64_t pivot = std::int64_t{n} - startBar;
    if (!b.event || pivot < kFirstRecordedPivot || pivot > std::numeric_limits<std::int32_t>::max()) return;
    std::vector<PivotRecord>& list = b.eventHigh ? state.highPivots : state.lowPivots;
    if (!list.empty() && list.back().pivotBar == pivot) return;
    list.push_back(PivotRecord{static_cast<std::int32_t>(pivot), n});
}

}  // namespace oscillator
