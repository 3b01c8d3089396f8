// The end of a computation: the event is published (distances back from the
// current bar to its pivots, the earlier pivots' prices, the marks on the
// pivot bars) and the working pivots are committed. Part of SwingEngine
// (swing_engine.h).
#pragma once

#include "swing/swing_engine.h"

namespace swing {

template <class Record>
void SwingEngine<Record>::publish(std::int32_t e) {
    const std::int32_t cur = cur_;
    const std::int32_t lo = committed_.low.position, hi = committed_.high.position;
    const std::int32_t wl = working_.low.position, wh = working_.high.position;
    SwingEvent& out = event_;
    switch (e) {
        case 1:  // up swing from the committed low to the working high
            out.startBar = cur - lo;
            out.endBar = cur - wh;
            out.startPrice = low(lo);
            bar(wh).highMark = true;
            bar(wh).highFirst = true;
            break;
        case -1:  // down swing from the committed high to the working low
            out.startBar = cur - hi;
            out.endBar = cur - wl;
            out.startPrice = high(hi);
            bar(wl).lowMark = true;
            bar(wl).highFirst = false;
            break;
        case 2:  // down to the working low, then up to the working high
            out.startBar = cur - wl;
            out.endBar = cur - wh;
            out.start2Bar = cur - hi;
            out.start2Price = high(hi);
            out.startPrice = high(lo);  // the high of the low pivot's bar, as published
            bar(wh).highMark = true;
            bar(wl).lowMark = true;
            bar(wh).highFirst = false;
            break;
        case -2:  // up to the working high, then down to the working low; no price
            out.startBar = cur - wh;
            out.endBar = cur - wl;
            out.start2Bar = cur - lo;
            bar(wh).highMark = true;
            bar(wl).lowMark = true;
            bar(wh).highFirst = true;
            break;
        case 3:  // the working high's bar is both ends of a swing after the committed high
            out.startBar = cur - wh;
            out.endBar = cur - wh;
            out.start2Bar = cur - hi;
            out.start3Bar = cur - hi;
            bar(wh).highMark = true;
            bar(wh).lowMark = true;
            bar(wh).highFirst = true;
            break;
        case -3:  // the working low's bar is both ends of a swing after the committed low
            out.startBar = cur - wl;
            out.endBar = cur - wl;
            out.start2Bar = cur - lo;
            out.start3Bar = cur - lo;
            bar(wl).highMark = true;
            bar(wl).lowMark = true;
            bar(wl).highFirst = false;
            break;
        default:
            break;
    }
    out.peakCode = e;
    out.eventFound = e != 0;
}

// The working pivots become the committed ones; the event is recorded on the
// bar of the working low pivot (0 when there was none).
template <class Record>
void SwingEngine<Record>::commit(std::int32_t e) {
    bar(working_.low.position).eventCode = e;
    committed_ = working_;
}

}  // namespace swing
