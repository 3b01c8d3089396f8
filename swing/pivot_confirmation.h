// Pivot confirmation: a leg that has counted swingBars bars, and grew in
// this computation, places its end as the working pivot and tells whether
// the swing reported before is withdrawn. Part of SwingEngine
// (swing_engine.h).
//
// The two sides are not mirrors of each other: each has its own rule for
// where the search starts, and only a confirmed low empties the up leg's
// extreme.
#pragma once

#include "swing/swing_engine.h"

namespace swing {

template <class Record>
bool SwingEngine<Record>::confirmHigh() {
    if (up_.count < swingBars_ || up_.count <= up_.countAtStart) return false;
    const std::int32_t cur = cur_;
    // The search starts on the low pivot's bar when that bar was an outside
    // bar closing up (its high came after its low), unless the current bar
    // is a rising inside bar; on the current bar when it is an outside bar
    // closing down; otherwise on the bar after the low pivot.
    std::int32_t s;
    if (code(committed_.low.position) == 3 && currentCode() != 4) {
        s = committed_.low.position;
    } else if (currentCode() == -3) {
        s = cur;
    } else {
        s = committed_.low.position + 1;
    }
    if (!series_.holds(s)) return false;
    const double startHigh = high(s);
    const std::int32_t j =
        highSearch_.lastReaching(s, cur, startHigh, [&](std::int32_t i) { return high(i) >= startHigh; });
    working_.high = Pivot{j, high(j)};
    down_.count = 0;
    const Pivot& lo = committed_.low;
    const Pivot& hi = committed_.high;
    if (hi.position > lo.position) {
        // The latest committed pivot is a high: it moves, the swing shown
        // before is withdrawn - unless an outside bar closing up has just
        // placed the low here too.
        event_.deleteLast = true;
        if (currentCode() == 3 && working_.low.position == cur) event_.deleteLast = false;
    } else if (hi.position == lo.position && !bar(hi.position).highFirst && working_.low.position != cur) {
        event_.deleteLast = true;
    }
    return true;
}

template <class Record>
bool SwingEngine<Record>::confirmLow() {
    if (down_.count < swingBars_ || down_.count <= down_.countAtStart) return false;
    const std::int32_t cur = cur_;
    const std::int32_t curCode = currentCode();
    // The search starts on the high pivot's bar when that bar was an outside
    // bar closing down (its low came after its high), unless the current bar
    // is an inside bar or an outside bar closing down; on the current bar
    // when it is an outside bar closing down; otherwise on the bar after the
    // high pivot.
    std::int32_t s;
    if (code(committed_.high.position) == -3 && curCode != 4 && curCode != -4 && curCode != -3) {
        s = committed_.high.position;
    } else if (curCode == -3) {
        s = cur;
    } else {
        s = committed_.high.position + 1;
    }
    if (!series_.holds(s)) return false;
    const double startLow = low(s);
    const std::int32_t j =
        lowSearch_.lastReaching(s, cur, startLow, [&](std::int32_t i) { return low(i) <= startLow; });
    working_.low = Pivot{j, low(j)};
    up_.count = 0;
    up_.extreme = 0.0;
    const Pivot& lo = committed_.low;
    const Pivot& hi = committed_.high;
    if (lo.position > hi.position) {
        event_.deleteLast = true;
        if (curCode == -3 && working_.high.position == cur) event_.deleteLast = false;
    } else if (hi.position == lo.position && bar(hi.position).highFirst && working_.high.position != cur) {
        event_.deleteLast = true;
    }
    return true;
}

}  // namespace swing
