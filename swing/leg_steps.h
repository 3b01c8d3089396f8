// The leg steps of the swing engine: which leg a bar extends by its code, and
// the four building blocks the steps are made of. Part of SwingEngine
// (swing_engine.h).
#pragma once

#include "swing/swing_engine.h"

namespace swing {

// The leg step for bar code c; its result is the event code so far. Up bars
// extend the up leg, down bars the down leg, outside bars both, inside bars
// follow the table of inside_step.h (only with useInsideBars); a bar of no
// family runs no step.
template <class Record>
std::int32_t SwingEngine<Record>::legStep(std::int32_t c) {
    switch (c) {
        case 1:
        case -1: return extendUp(false) ? 1 : 0;
        case 2:
        case -2: return extendDown(false) ? -1 : 0;
        case 3:
        case -3: return outsideStep(c);
        case 4:
        case -4: return useInsideBars_ ? insideStep(c) : 0;
        default: return 0;
    }
}

// An outside bar: the side it is taken to have reached first goes first.
// Closing up (3) takes the low side first; closing down (-3) the high side
// first, and there a count restarted from 0 also restarts its start value.
template <class Record>
std::int32_t SwingEngine<Record>::outsideStep(std::int32_t c) {
    bool highFound;
    bool lowFound;
    if (c == 3) {
        lowFound = extendDown(false);
        highFound = extendUp(false);
    } else {
        highFound = extendUp(true);
        lowFound = extendDown(true);
    }
    if (highFound && lowFound) return c == 3 ? 2 : -2;
    if (highFound) return 1;
    if (lowFound) return -1;
    return 0;
}

// Extend the up leg with the current bar: a high at or above the leg's
// extreme counts one more bar, an empty leg starts at 1 (with
// restartResetsStart its start value restarts at 0 too); a lower high does
// nothing. Runs confirmHigh when the leg took the bar.
template <class Record>
bool SwingEngine<Record>::extendUp(bool restartResetsStart) {
    const double H = currentHigh();
    if (up_.count > 0 && up_.extreme <= H) {
        addOne(up_.count);
    } else if (up_.count == 0) {
        up_.count = 1;
        if (restartResetsStart) up_.countAtStart = 0;
    } else {
        return false;
    }
    lastLeg_ = 1;
    up_.extreme = H;
    return confirmHigh();
}

// The mirror for the down leg.
template <class Record>
bool SwingEngine<Record>::extendDown(bool restartResetsStart) {
    const double L = currentLow();
    if (down_.count > 0 && down_.extreme >= L) {
        addOne(down_.count);
    } else if (down_.count == 0) {
        down_.count = 1;
        if (restartResetsStart) down_.countAtStart = 0;
    } else {
        return false;
    }
    lastLeg_ = -1;
    down_.extreme = L;
    return confirmLow();
}

// Start a leg on the current bar (used where its count is 0).
template <class Record>
bool SwingEngine<Record>::startUp() {
    up_ = Leg{1, 0, currentHigh()};
    lastLeg_ = 1;
    return confirmHigh();
}

template <class Record>
bool SwingEngine<Record>::startDown() {
    down_ = Leg{1, 0, currentLow()};
    lastLeg_ = -1;
    return confirmLow();
}

}  // namespace swing
