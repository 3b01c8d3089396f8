// The parameters of the oscillator step.
#pragma once

#include <cstdint>

namespace oscillator {

struct OscillatorParameters {
    std::int32_t strengthMinLength;  // shortest look-back length of the strengths
    std::int32_t strengthMaxLength;  // longest (also bounded by the window end)
    float oscillatorScale;
    float peakOutDeviations;  // deviations above the mean for the peak-out level
    float peakOutFloor;       // the level never falls below this (Histogram), or bounds the pair (Levels)
    // Whether the step forms the peak-out level (or the two levels). A
    // library that reads no level leaves it out: the result's stays 0.
    bool formsPeakOutLevel = true;
};

// talvo runs the step with fixed parameters, and reads no peak-out level.
inline constexpr OscillatorParameters kTalvoOscillator{12, 26, 50.0f, 1.75f, 90.0f, false};

}  // namespace oscillator
