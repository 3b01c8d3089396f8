// The raw-oscillator library: zorvi's machinery run on the oscillator itself
// instead of its histogram, with an upper and a lower peak-out level, a peak
// test that demands a minimum height and has no significance test, and
// peak-outs reported as bar distances to the oscillator peak and the price
// extreme.
//
// The steps and the per-bar driver live in oscillator/ (shared with zorvi)
// and swing/; this file holds merta's own rules: its record, its parameters,
// its results and the choices the driver makes for it.
#pragma once

#include <algorithm>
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

namespace merta {

// One stored bar: prices and the engines' fields, the oscillator step's
// results with the absolute oscillator and its levels, and the divergence
// fields.
struct MertaBar : swing::SwingBar,
                  oscillator::OscillatorFields,
                  oscillator::LevelFields,
                  oscillator::DivergenceFields {
    MertaBar(float open, float high, float low, float close, std::int32_t bar)
        : SwingBar(open, high, low, close, bar) {}
    void copyPrices(const MertaBar& from) { SwingBar::copyPrices(from); }
};

// The INIT arguments, as stored.
struct MertaParams {
    std::int32_t swingBars = 0;
    bool swingFlag = false;  // handed to both engines as useInsideBars
    std::int32_t param3 = 0;  // stored, read by no computation
    std::int32_t param4 = 0;  // stored, read by no computation
    std::int32_t strengthMinLength = 0;
    std::int32_t strengthMaxLength = 0;
    std::int32_t alignBars = 0;        // bars within which a price pivot and a peak are one event
    std::int32_t confirmLookback = 0;  // farthest distance back to the earlier divergence setup
    float minPeakDepth = 0.0f;
    float oscillatorScale = 0.0f;
    float trendLineTolerance = 0.0f;  // a percentage
    float peakOutDeviations = 0.0f;
    float param13 = 0.0f;  // stored, read by no computation
    float peakOutFloor = 0.0f;
    std::int32_t minPeakHeight = 0;  // smallest oscillator height a peak must show
};

// The bars whose CALC gives -1 before the first main run (frame/warm_up.h):
// CALC(b) completes stage b - 1, and the main run starts once the peak-out
// levels, the strength search's longest window and the confirmation's
// look-back all have a stage before it.
inline std::int64_t warmUpBars(std::int32_t strengthMaxLength, std::int32_t confirmLookback) {
    return std::max<std::int64_t>({oscillator::Stages::peakOutLevel - 1, strengthMaxLength,
                                   std::int64_t{confirmLookback} + 1}) + 1;
}

// Results, read by the getters, beside those every divergence library has.
struct MertaResults : oscillator::DivergenceResults {
    float peakOutHisto = 0.0f;  // -1.0, or bars since an oscillator peak reported as a peak-out
    float peakOutPrice = 0.0f;  // -1.0, or bars since the price extreme of the same side then
    float lastOscillator = 0.0f;
    float localVal = 0.0f;   // the lower level of the bar computed last, signed like its oscillator
    float globalVal = 0.0f;  // the upper level, signed the same way
    float pPeak = 0.0f;      // signed bars to the latest earlier bar with a swing event
};

// What merta's stages do differently from zorvi's.
struct MertaRules {
    using Record = MertaBar;
    using Params = MertaParams;
    using Results = MertaResults;

    // The oscillator's own peaks are matched with the swings.
    static constexpr oscillator::OscillatorMode kMode = oscillator::OscillatorMode::Levels;
    static constexpr float MertaBar::*kMatched = &MertaBar::oscillator;
    // The two levels are published for every bar: the step forms them.
    static constexpr bool kStepFormsLevels = true;
    // Inclusive outside bars; both engines keep the distances of their last event.
    static constexpr swing::SwingOptions kSwingOptions{swing::ClassifierVariant::InclusiveOutside, false};
    // A warm-up run clears swing marks too; a main run stores no swing marks
    // and leaves the peak-out report as it was.
    static constexpr bool kWarmUpClearsMarks = true;
    static constexpr oscillator::StoreOptions kMainRunStore{false, false};

    static oscillator::PeakOptions peakOptions(const Params& p) {
        return oscillator::oscillatorPeakOptions(p.minPeakDepth, p.minPeakHeight);
    }
    // The outside-bar look-back runs while F is below alignBars, and an
    // outside bar takes no marks back.
    static oscillator::SwingTrackingOptions tracking(const Params& p) { return {p.alignBars, false}; }
    // A divergence bridges when it spans at least two intermediate pivots.
    static double bridgePivotCount(const Params&) { return 2.0; }
    static std::int64_t lastWarmUpStage(const Params& p) {
        return warmUpBars(p.strengthMaxLength, p.confirmLookback) - 1;
    }

    static float peakValue(const oscillator::OscillatorResult& step) { return step.core.oscillator; }
    static float absolute(const oscillator::OscillatorResult& step) { return step.levels.oscillatorAbs; }
    static void publishValue(Results& out, const oscillator::OscillatorResult& step) {
        out.lastOscillator = step.core.oscillator;
    }
    static void clearPeakOut(Results& out) {
        out.peakOutHisto = -1.0f;
        out.peakOutPrice = -1.0f;
    }
    static void publishPeakOut(Results& out, frame::BarSeries<Record>& series, const oscillator::OscillatorParameters&,
                               const oscillator::OscillatorResult&,
                               const oscillator::StepPositions& at, std::int32_t n, std::int32_t setup,
                               const oscillator::DivergenceState& state) {
        oscillator::levelPeakOut(series, at.w, n, setup, state, out);
    }
    // The band the oscillator must leave to count as extreme, on its own
    // side of zero.
    static void publishStored(Results& out, const frame::BarSeries<Record>& series, std::int64_t position) {
        const Record& stored = series[static_cast<std::size_t>(position)];
        const bool positive = stored.oscillator > 0.0f;
        out.localVal = positive ? stored.lowerLevel : -stored.lowerLevel;
        out.globalVal = positive ? stored.upperLevel : -stored.upperLevel;
    }
};

using Merta = oscillator::DivergenceLibrary<MertaRules>;

}  // namespace merta

// Compiled once, in merta.cpp.
extern template class oscillator::DivergenceLibrary<merta::MertaRules>;
