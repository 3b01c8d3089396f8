// The oscillator library: a volatility-normalised momentum oscillator and its
// histogram, the histogram's peaks and peak-outs, divergences between price
// swings and histogram peaks confirmed by trend lines, and a bridging test.
//
// The steps and the per-bar driver live in oscillator/ (shared with merta and
// talvo) and swing/ (the two swing engines); this file holds zorvi's own
// rules: its record, its parameters, its results and the choices the driver
// makes for it.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"
#include "oscillator/divergence_library.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/peak_out.h"
#include "oscillator/peak_test.h"
#include "oscillator/store_record.h"
#include "oscillator/swing_tracking.h"
#include "swing/swing_bar.h"
#include "swing/swing_engine.h"

namespace zorvi {

// One stored bar: prices and the engines' fields, the oscillator step's
// results with the histogram, and the divergence fields.
struct ZorviBar : swing::SwingBar,
                  oscillator::OscillatorFields,
                  oscillator::HistogramFields,
                  oscillator::DivergenceFields {
    ZorviBar(float open, float high, float low, float close, std::int32_t bar)
        : SwingBar(open, high, low, close, bar) {}
    void copyPrices(const ZorviBar& from) { SwingBar::copyPrices(from); }
};

// The INIT arguments, as stored.
struct ZorviParams {
    std::int32_t swingBars = 0;
    bool swingFlag = false;  // handed to both engines as useInsideBars
    std::int32_t param3 = 0;  // stored, read by no computation
    std::int32_t param4 = 0;  // stored, read by no computation
    std::int32_t strengthMinLength = 0;
    std::int32_t strengthMaxLength = 0;  // also the window of the significance test
    std::int32_t alignBars = 0;          // bars within which a price pivot and a peak are one event
    std::int32_t confirmLookback = 0;    // farthest distance back to the earlier divergence setup
    float minPeakDepth = 0.0f;
    float oscillatorScale = 0.0f;
    float trendLineTolerance = 0.0f;  // a percentage
    float peakOutDeviations = 0.0f;
    float peakOutFloor = 0.0f;
    double bridgePivotCount = 0.0;  // an int32 argument, widened
    double minPeakHistogram = 0.0;
};

// The bars whose CALC gives -1 before the first main run (frame/warm_up.h):
// CALC(b) completes stage b - 1, and the main run starts with the stage the
// peak-out level runs from.
constexpr std::int64_t warmUpBars() { return oscillator::Stages::peakOutLevel; }

// Results, read by the getters, beside those every divergence library has.
struct ZorviResults : oscillator::DivergenceResults {
    bool peakOut = false;
    float peakOutAge = 0.0f;  // -1.0, or bars since a peak reported as a peak-out
    float lastHistogram = 0.0f;
};

// What zorvi's stages do differently from merta's.
struct ZorviRules {
    using Record = ZorviBar;
    using Params = ZorviParams;
    using Results = ZorviResults;

    // The histogram follows the oscillator; its peaks are matched with the swings.
    static constexpr oscillator::OscillatorMode kMode = oscillator::OscillatorMode::Histogram;
    static constexpr float ZorviBar::*kMatched = &ZorviBar::histogram;
    // The peak-out level is read only where the current value reaches the
    // floor and by a peak's report: publishPeakOut forms it.
    static constexpr bool kStepFormsLevels = false;
    // Strict outside bars; both engines keep the distances of their last event.
    static constexpr swing::SwingOptions kSwingOptions{swing::ClassifierVariant::StrictOutside, false};
    // A warm-up run leaves the swing marks; every run stores the marks and
    // clears the peak-out report.
    static constexpr bool kWarmUpClearsMarks = false;
    static constexpr oscillator::StoreOptions kMainRunStore{};

    static oscillator::PeakOptions peakOptions(const Params& p) {
        return oscillator::histogramPeakOptions(p.minPeakDepth, p.strengthMaxLength, p.minPeakHistogram);
    }
    static oscillator::SwingTrackingOptions tracking(const Params&) { return {}; }
    static double bridgePivotCount(const Params& p) { return p.bridgePivotCount; }
    static std::int64_t lastWarmUpStage(const Params&) { return warmUpBars() - 1; }

    static float peakValue(const oscillator::OscillatorResult& step) { return step.histogram.histogram; }
    static float absolute(const oscillator::OscillatorResult& step) { return step.histogram.histogramAbs; }
    static void publishValue(Results& out, const oscillator::OscillatorResult& step) {
        out.lastHistogram = step.histogram.histogram;
    }
    static void clearPeakOut(Results& out) {
        out.peakOutAge = -1.0f;
        out.peakOut = false;
    }
    // The peak-out level (or the floor standing in for it), formed here and
    // stored with the record, where a later peak's report reads it.
    static void publishPeakOut(Results& out, frame::BarSeries<Record>& series,
                               const oscillator::OscillatorParameters& params, oscillator::OscillatorResult& step,
                               const oscillator::StepPositions& at, std::int32_t n, std::int32_t setup,
                               const oscillator::DivergenceState& state) {
        const float a = step.histogram.histogramAbs;
        step.histogram.peakOutLevel = oscillator::histogramPeakOutLevel(series, params, at, a);
        const oscillator::HistogramPeakOut peak =
            oscillator::histogramPeakOut(series, a, step.histogram.peakOutLevel, n, setup, state);
        out.peakOut = peak.peakOut;
        out.peakOutAge = peak.peakOutAge;
    }
    static void publishStored(Results&, const frame::BarSeries<Record>&, std::int64_t) {}
};

using Zorvi = oscillator::DivergenceLibrary<ZorviRules>;

}  // namespace zorvi

// Compiled once, in zorvi.cpp.
extern template class oscillator::DivergenceLibrary<zorvi::ZorviRules>;
