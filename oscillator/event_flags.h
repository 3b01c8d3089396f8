// The five event flags zorvi and merta take from one computation of a swing
// engine, and the swing marks they put on the computed bar.
#pragma once

#include <cstdint>

#include "swing/swing_event.h"

namespace oscillator {

struct EventFlags {
    bool event = false;            // the computation reported one or two swings
    bool eventHigh = false;        // the first (or only) swing ends at a high
    bool secondEvent = false;      // a second swing followed the first
    bool secondEventHigh = false;  // the second swing ends at a high
    bool replaced = false;         // the engine withdrew the swing it reported before

    // From the engine's result, its event code and its withdrawal flag. Codes
    // -2 and 1 start with a high, -2 and 2 carry a second swing, 2 ends at a
    // high; the codes -3, 3 and 0 (and any other) give no swing.
    static EventFlags fromEngine(bool found, std::int32_t code, bool deleteLast) {
        EventFlags f;
        f.event = found && (code == -2 || code == -1 || code == 1 || code == 2);
        f.eventHigh = found && (code == -2 || code == 1);
        f.secondEvent = found && (code == -2 || code == 2);
        f.secondEventHigh = found && code == 2;
        f.replaced = found && deleteLast;
        return f;
    }

    static EventFlags of(const swing::SwingEvent& e) { return fromEngine(e.eventFound, e.peakCode, e.deleteLast); }

    // The bar carries a swing high / swing low: codes 2 and -2 give both
    // marks, 1 only the high mark, -1 only the low mark.
    bool highMark() const { return (event && eventHigh) || (secondEvent && secondEventHigh); }
    bool lowMark() const { return (event && !eventHigh) || (secondEvent && !secondEventHigh); }
};

}  // namespace oscillator
