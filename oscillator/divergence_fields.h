// The divergence fields of zorvi's and merta's records (the rest of the
// record fields are in oscillator_bar.h): kept apart so that the mark index,
// which reads them, need not see the instance state that holds it.
#pragma once

#include <cstdint>

namespace oscillator {

// zorvi and merta: the divergence setup of the bar, copies of the instance's
// swing and peak bar numbers taken when the bar was computed, the event flags
// and swing marks of the first swing engine, the pivot marks of the second,
// and whether a peak-out on this bar has been reported.
struct DivergenceFields {
    std::int32_t divCode = 0;
    std::int32_t swingLowAt = 0;
    std::int32_t swingHighAt = 0;
    std::int32_t negPeakAt = 0;
    std::int32_t posPeakAt = 0;
    bool aEvent = false;
    bool aEventHigh = false;
    bool aSecondEvent = false;
    bool aSecondEventHigh = false;
    bool swingHighMark = false;
    bool swingLowMark = false;
    bool pivotHighMark = false;
    bool pivotLowMark = false;
    bool peakOutReported = false;
};

}  // namespace oscillator
