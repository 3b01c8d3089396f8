// The raw-oscillator library: zorvi's machinery run on the oscillator itself
// instead of its histogram, with an upper and a lower peak-out level, a peak
// test that demands a minimum height and has no significance test, and
// peak-outs reported as bar distances to the oscillator peak and the price
// extreme.
//
// The steps live in oscillator/ (shared with zorvi) and swing/; this
// instance holds the parameters, the working fields and the per-bar driver
// that runs the steps in merta's order with merta's options.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "frame/bar_series.h"
#include "oscillator/divergence.h"
#include "oscillator/event_flags.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/peak_test.h"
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

// Inclusive outside bars; both engines keep the distances of their last event.
constexpr swing::SwingOptions kSwingOptions{swing::ClassifierVariant::InclusiveOutside, false};

// A divergence bridges when it spans at least two intermediate pivots.
constexpr double kBridgePivotCount = 2.0;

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

class Merta {
public:
    Merta(std::int32_t id, const MertaParams& params);
    virtual ~Merta() = default;
    Merta(const Merta&) = delete;
    Merta& operator=(const Merta&) = delete;

    void store(float open, float high, float low, float close, std::int32_t bar) {
        series_.store(MertaBar(open, high, low, close, bar));
    }

    // The first CALC for a new bar b >= 4 computes the completed bar b - 1
    // (1 for a main run, -1 during warm-up); a repeated CALC for b >= 2
    // recomputes the forming bar's oscillator only and returns 1; anything
    // else computes nothing and returns -1.
    std::int32_t calc(std::int32_t bar);

    // The last stage of the warm-up: the largest of 67, strengthMaxLength and
    // confirmLookback + 1.
    std::int64_t lastWarmUpStage() const;

    const frame::BarSeries<MertaBar>& bars() const { return series_; }
    const oscillator::DivergenceState& state() const { return state_; }

    // Results, read by the getters.
    float peakOutHisto = 0.0f;  // -1.0, or bars since an oscillator peak reported as a peak-out
    float peakOutPrice = 0.0f;  // -1.0, or bars since the price extreme of the same side then
    bool posD = false;
    bool negD = false;
    bool isBridging = false;
    bool alert = false;
    float lastOscillator = 0.0f;
    float localVal = 0.0f;   // the lower level of the bar computed last, signed like its oscillator
    float globalVal = 0.0f;  // the upper level, signed the same way
    float divergeStart = 0.0f;
    float divergeEnd = 0.0f;
    bool hPeak = false;
    float pPeak = 0.0f;  // signed bars to the latest earlier bar with a swing event
    bool deleteLastTL = false;
    float newbar = 0.0f;
    std::int32_t divConfirmBar() const { return state_.divConfirmBar; }

    const std::int32_t id;
    const MertaParams params;

private:
    // The full computation of stage n (the bar at position n - 1): 1 for a
    // main run, -1 for a warm-up run; nothing when a record it needs is
    // missing, and then nothing has changed.
    std::optional<std::int32_t> computeBar(std::int32_t n);
    // The forming bar: only its oscillator is published; false when a record
    // it needs is missing.
    bool computeForming(std::int32_t bar);

    const oscillator::OscillatorParameters oscillator_;
    oscillator::StrengthCandidates strengths_;  // carried from bar to bar
    oscillator::PeakTest peaks_;
    const oscillator::SwingTrackingOptions tracking_;
    const oscillator::DivergenceSettings<MertaBar> divergence_;
    std::int32_t lastCalcBar_ = 1;
    oscillator::DivergenceState state_;
    frame::BarSeries<MertaBar> series_;  // declared before the engines that work on it
    swing::SwingEngine<MertaBar> swingA_;
    swing::SwingEngine<MertaBar> swingB_;
};

}  // namespace merta
