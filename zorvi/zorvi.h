// The oscillator library: a volatility-normalised momentum oscillator and its
// histogram, the histogram's peaks and peak-outs, divergences between price
// swings and histogram peaks confirmed by trend lines, and a bridging test.
//
// The steps themselves live in oscillator/ (shared with merta and talvo) and
// swing/ (the two swing engines); this instance holds the parameters, the
// working fields and the per-bar driver that runs the steps in order.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/bar_series.h"
#include "oscillator/divergence.h"
#include "oscillator/event_flags.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/peak_test.h"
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

// Strict outside bars; both engines keep the distances of their last event.
constexpr swing::SwingOptions kSwingOptions{swing::ClassifierVariant::StrictOutside, false};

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

class Zorvi {
public:
    Zorvi(std::int32_t id, const ZorviParams& params);
    virtual ~Zorvi() = default;
    Zorvi(const Zorvi&) = delete;
    Zorvi& operator=(const Zorvi&) = delete;

    void store(float open, float high, float low, float close, std::int32_t bar) {
        series_.store(ZorviBar(open, high, low, close, bar));
    }

    // The first CALC for a new bar b >= 4 computes the completed bar b - 1
    // (1 for a main run, -1 during warm-up); a repeated CALC for b >= 2
    // recomputes the forming bar's histogram only and returns 1; anything
    // else computes nothing and returns -1.
    std::int32_t calc(std::int32_t bar);

    const frame::BarSeries<ZorviBar>& bars() const { return series_; }
    const oscillator::DivergenceState& state() const { return state_; }

    // Results, read by the getters.
    bool peakOut = false;
    float peakOutAge = 0.0f;  // -1.0, or bars since a peak reported as a peak-out
    bool posD = false;
    bool negD = false;
    bool isBridging = false;
    bool alert = false;
    float lastHistogram = 0.0f;
    float divergeStart = 0.0f;
    float divergeEnd = 0.0f;
    bool hPeak = false;
    bool deleteLastTL = false;
    float newbar = 0.0f;
    std::int32_t divConfirmBar() const { return state_.divConfirmBar; }

    const std::int32_t id;
    const ZorviParams params;

private:
    // The full computation of stage n (the bar at position n - 1): 1 for a
    // main run, -1 for a warm-up run; nothing when a record it needs is
    // missing, and then nothing has changed.
    std::optional<std::int32_t> computeBar(std::int32_t n);
    // The forming bar: only its histogram is published; false when a record
    // it needs is missing.
    bool computeForming(std::int32_t bar);

    const oscillator::OscillatorParameters oscillator_;
    oscillator::StrengthCandidates strengths_;  // carried from bar to bar
    oscillator::PeakTest peaks_;  // keeps the significance level
    const oscillator::DivergenceSettings<ZorviBar> divergence_;
    std::int32_t lastCalcBar_ = 1;
    oscillator::DivergenceState state_;
    frame::BarSeries<ZorviBar> series_;  // declared before the engines that work on it
    swing::SwingEngine<ZorviBar> swingA_;
    swing::SwingEngine<ZorviBar> swingB_;
};

}  // namespace zorvi
