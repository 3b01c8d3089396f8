// The two correction rules that run after the leg step, once both committed
// pivots lie beyond the first bar. Part of SwingEngine (swing_engine.h).
//
// The extension rule compares the current bar with the working pivots, the
// equal-price rule with the committed ones (as the leg step left them).
#pragma once

#include "swing/swing_engine.h"

namespace swing {

// A bar reaching the price of the older working pivot, on the side it moves
// toward, takes that pivot over at once, whatever the leg's count. The high
// side is tried first and only when the high is the older pivot (or both lie
// on one bar); a pair event (|t| >= 2) is left as it is.
template <class Record>
std::int32_t SwingEngine<Record>::extensionRule(std::int32_t t) {
    const std::int32_t cur = cur_;
    const bool single = t > -2 && t < 2;
    Pivot& wl = working_.low;
    Pivot& wh = working_.high;
    if (wh.position <= wl.position && currentHigh() >= wh.price && single) {
        std::int32_t result = 1;
        if (t == -1) {
            result = 2;
            if (currentCode() == -3) {
                result = -2;
                event_.deleteLast = false;
            }
        }
        if (wh.position == wl.position && !bar(wh.position).highFirst) event_.deleteLast = true;
        down_.count = 0;
        wh = Pivot{cur, currentHigh()};
        addOne(up_.count);
        return result;
    }
    if (wh.position < wl.position) return t;
    if (currentLow() <= wl.price && single) {
        std::int32_t result = -1;
        if (t == 1) {
            result = -2;
            if (currentCode() == 3) {
                result = 2;
                event_.deleteLast = false;
            }
        }
        if (wh.position == wl.position && bar(wh.position).highFirst) event_.deleteLast = true;
        up_.count = 0;
        wl = Pivot{cur, currentLow()};
        addOne(down_.count);
        return result;
    }
    return t;
}

// A bar that is neither outside nor inside and repeats the latest committed
// pivot's price exactly takes that pivot over; the swing shown before is
// withdrawn. Pivots on one bar and pair events are left as they are.
template <class Record>
std::int32_t SwingEngine<Record>::equalPriceRule(std::int32_t t) {
    if (t <= -2 || t >= 2) return t;
    const std::int32_t cur = cur_;
    const std::int32_t c = currentCode();
    const bool plainBar = c > -3 && c < 3;
    const Pivot& lo = committed_.low;
    const Pivot& hi = committed_.high;
    if (lo.position < hi.position) {
        if (currentHigh() == hi.price && plainBar) {
            working_.high = Pivot{cur, currentHigh()};
            down_.count = 0;
            event_.deleteLast = true;
            return t == -1 ? -2 : 1;
        }
        return t;
    }
    if (lo.position > hi.position) {
        if (currentLow() == lo.price && plainBar) {
            working_.low = Pivot{cur, currentLow()};
            up_.count = 0;
            event_.deleteLast = true;
            return t == 1 ? 2 : -1;
        }
        return t;
    }
    return t;
}

}  // namespace swing
