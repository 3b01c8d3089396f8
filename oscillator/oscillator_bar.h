// The fields the oscillator machinery keeps in each bar record, and the
// working fields of an instance that tracks peaks, swings and divergences.
//
// zorvi's and talvo's records carry the oscillator step's results with the
// histogram; merta's carry them with the absolute oscillator and its two
// levels in place of the histogram. zorvi and merta also carry the divergence
// fields. A library builds its record from swing::SwingBar and the groups it
// needs.
#pragma once

#include <cstdint>
#include <vector>

#include "oscillator/divergence_fields.h"
#include "oscillator/mark_index.h"

namespace oscillator {

// What every oscillator step stores, in every library that runs it.
struct OscillatorFields {
    float logReturn = 0.0f;
    float volatility = 0.0f;
    float upStrength = 0.0f;
    float downStrength = 0.0f;
    float oscillator = 0.0f;
};

// zorvi and talvo: the histogram (oscillator minus its 9-bar mean), its
// absolute value and the peak-out level. zorvi forms the level only where
// the absolute value reaches the floor and stores the floor elsewhere (where
// nothing can tell the two apart: oscillator/peak_out.h); talvo forms none
// and keeps 0.
struct HistogramFields {
    float histogram = 0.0f;
    float histogramAbs = 0.0f;
    float peakOutLevel = 0.0f;
};

// merta: the absolute oscillator and its upper and lower peak-out levels.
struct LevelFields {
    float oscillatorAbs = 0.0f;
    float upperLevel = 0.0f;
    float lowerLevel = 0.0f;
};

// A swing pivot reported by the second swing engine: its bar number and the
// stage number of the run that recorded it.
struct PivotRecord {
    std::int32_t pivotBar = 0;
    std::int32_t recordedAt = 0;
};

// The working fields of a zorvi or merta instance that the peak, swing
// tracking, divergence and bridging steps read and write. Bar numbers start
// at 1.
struct DivergenceState {
    std::int32_t negPeakBar = 1;       // latest accepted negative peak
    std::int32_t posPeakBar = 1;       // latest accepted positive peak
    std::int32_t swingLowBar = 1;      // latest fixed swing low
    std::int32_t swingHighBar = 1;     // latest fixed swing high
    std::int32_t lastDivStartBar = 1;  // earlier price pivot of the latest confirmed divergence
    std::int32_t lastConfirmPos = 1;   // n - 1 at the latest confirmation
    std::int32_t lastPosDEndBar = 1;   // later price pivot of the latest posD confirmation
    std::int32_t lastNegDEndBar = 1;   // later price pivot of the latest negD confirmation
    std::int32_t divConfirmBar = 0;    // where the latest divergence counts as confirmed
    std::int32_t savedSwingLowBar = 0;   // the values before the current bar changed them
    std::int32_t savedSwingHighBar = 0;
    bool swingLowChanged = false;
    bool swingHighChanged = false;
    std::vector<PivotRecord> lowPivots;
    std::vector<PivotRecord> highPivots;
    // Where the records' event flags, marks and setup codes stand; refreshed
    // for a record whenever one of them is written (mark_index.h).
    MarkIndex marks;
};

}  // namespace oscillator
