// A stage of a whole-series run computed ahead of the instance, from the
// prices alone (oscillator/series_columns.h, talvo/whole_series_plan.h): the
// oscillator step of the stage and, for zorvi and merta, the peak test with
// the peak bars it leaves. An instance handed one uses it in place of its
// own step and peak test for that computation; the values are those the
// instance would compute, bit for bit.
#pragma once

#include <cstdint>
#include <optional>

#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"

namespace oscillator {

struct StageAhead {
    std::optional<OscillatorResult> step;
    std::int32_t direction = 0;  // the peak test's result, where it ran
    std::int32_t posPeakBar = 1;  // the state's peak bars after it
    std::int32_t negPeakBar = 1;

    // The peak test's result, its peak bars put into the state.
    std::int32_t peak(DivergenceState& state) const {
        state.posPeakBar = posPeakBar;
        state.negPeakBar = negPeakBar;
        return direction;
    }
};

}  // namespace oscillator
