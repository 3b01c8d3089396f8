// The instance of a divergence library (zorvi, merta): its parameters, the
// working parts every stage shares, and the per-bar driver that runs the
// oscillator step, the peak test, the two swing engines, swing tracking, the
// divergence step, bridging and the peak-out in that order.
//
// What differs between the libraries is a rules type, Rules:
//   Record, Params, Results  the stored bar, the INIT arguments, the results
//                            (derived from DivergenceResults);
//   kMode, kSwingOptions     the oscillator's mode, the engines' options;
//   kStepFormsLevels         whether the oscillator step forms the peak-out
//                            level (or levels), or publishPeakOut forms it
//                            where it is read;
//   kMatched                 the record field the peaks are matched on;
//   kWarmUpClearsMarks       whether a warm-up run clears swing marks;
//   kMainRunStore            how a main run stores its record;
//   peakOptions(p), tracking(p), bridgePivotCount(p), lastWarmUpStage(p);
//   peakValue(step), absolute(step)  the mode's value and its absolute value;
//   publishValue(results, step)      the forming or computed bar's value;
//   clearPeakOut(results), publishPeakOut(results, ...)  the peak-out results
//                            (it may complete the step's results the record
//                            stores);
//   publishStored(results, series, position)  what a main run reads back
//                            from the record it stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "frame/bar_series.h"
#include "frame/room.h"
#include "oscillator/bridging.h"
#include "oscillator/calc_protocol.h"
#include "oscillator/divergence.h"
#include "oscillator/event_flags.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/peak_test.h"
#include "oscillator/pivot_recording.h"
#include "oscillator/stage_ahead.h"
#include "oscillator/store_record.h"
#include "oscillator/swing_tracking.h"
#include "swing/swing_engine.h"

namespace oscillator {

// The results both libraries publish, read by the getters.
struct DivergenceResults {
    bool posD = false;
    bool negD = false;
    bool isBridging = false;
    bool alert = false;
    float divergeStart = 0.0f;
    float divergeEnd = 0.0f;
    bool hPeak = false;
    bool deleteLastTL = false;
    float newbar = 0.0f;
};

template <class Rules>
class DivergenceLibrary : public Rules::Results {
public:
    using Record = typename Rules::Record;
    using Params = typename Rules::Params;
    static constexpr OscillatorMode kMode = Rules::kMode;

    DivergenceLibrary(std::int32_t id, const Params& params)
        : id(id),
          params(params),
          oscillator_{params.strengthMinLength, params.strengthMaxLength, params.oscillatorScale,
                      params.peakOutDeviations, params.peakOutFloor, Rules::kStepFormsLevels},
          peaks_(Rules::peakOptions(params)),
          tracking_(Rules::tracking(params)),
          divergence_{Rules::kMatched, params.alignBars, params.confirmLookback, params.trendLineTolerance},
          swingA_(Rules::kSwingOptions, params.swingBars, params.swingFlag, series_),
          swingB_(Rules::kSwingOptions, params.swingBars, params.swingFlag, series_) {}
    DivergenceLibrary(const DivergenceLibrary&) = delete;
    DivergenceLibrary& operator=(const DivergenceLibrary&) = delete;

    void store(float open, float high, float low, float close, std::int32_t bar) {
        series_.store(Record(open, high, low, close, bar));
    }

    // The first CALC for a new bar b >= 4 computes the completed bar b - 1
    // (1 for a main run, -1 during warm-up); a repeated CALC for b >= 2
    // recomputes the forming bar's value only and returns 1; anything else
    // computes nothing and returns -1.
    std::int32_t calc(std::int32_t bar) {
        return runCalc(
            kDivergenceCalc, bar, lastCalcBar_,
            [this](std::int32_t n) {
                const std::int32_t run = computeBar(n);
                return run == kNothingComputed ? std::nullopt : std::optional<std::int32_t>(run);
            },
            [this](std::int32_t forming) { return computeForming(forming); });
    }

    // The last stage of the warm-up.
    std::int64_t lastWarmUpStage() const { return Rules::lastWarmUpStage(params); }

    const frame::BarSeries<Record>& bars() const { return series_; }
    const DivergenceState& state() const { return state_; }
    std::int32_t divConfirmBar() const { return state_.divConfirmBar; }

    const std::int32_t id;
    const Params params;

    // ---- Whole-series runs (oscillator/series_columns.h): the next full
    // computation takes its step and peak test from `stage` (nullptr: it
    // computes them).
    void takeStage(const StageAhead* stage) { ahead_ = stage; }
    const OscillatorParameters& oscillatorParameters() const { return oscillator_; }
    static bool runsPeakTest(const Params& p, std::int32_t n) {
        return n > Rules::lastWarmUpStage(p) && n >= kFirstPeakTest;
    }

private:
    using Results = typename Rules::Results;
    Results& results() { return *this; }

    // What computeBar() gives when a record it needs is missing. It returns
    // a plain code rather than an optional: the flag and the value of one,
    // stored apart on the way out, would be read back as one wider load
    // that waits for both stores.
    static constexpr std::int32_t kNothingComputed = 0;

    // The first stage that runs the peak test.
    static constexpr std::int32_t kFirstPeakTest = 69;

    // The forming bar: only its value is published, and the run returns 1;
    // nothing when a record it needs is missing.
    std::optional<std::int32_t> computeForming(std::int32_t bar) {
        const auto step = oscillatorStep<kMode>(series_, oscillator_, StepPositions::aligned(bar), &strengths_);
        if (!step) return std::nullopt;
        Rules::publishValue(results(), *step);
        this->deleteLastTL = false;
        this->newbar = 0.0f;
        return 1;
    }

    // The full computation of a stage changes the instance in many steps,
    // and out of memory half-way would leave it part computed. So before it
    // changes anything it makes every allocation it can need: room in the
    // mark index for every record, room for the one pivot a stage may
    // record, and the significance test's buffer. A failure there leaves the
    // instance as it was.
    void makeRoomForStage(std::int32_t n) {
        state_.marks.cover(series_);
        // Nearly always there already: only then is room made.
        for (std::vector<PivotRecord>* pivots : {&state_.highPivots, &state_.lowPivots}) {
            if (pivots->size() == pivots->capacity()) frame::roomFor(*pivots, 1);
        }
        peaks_.makeRoom(series_, n);
    }

    // The full computation of stage n (the bar at position n - 1): 1 for a
    // main run, -1 for a warm-up run; kNothingComputed when a record it needs
    // is missing, and then nothing has changed.
    std::int32_t computeBar(std::int32_t n) {
        const std::int64_t position = frame::positionOf(n);
        const auto enginePosition = static_cast<std::int32_t>(position);  // the engines count in 32 bits
        const Record* computed = series_.at(position);
        if (computed == nullptr) return kNothingComputed;
        const bool aligned = computed->bar == n;
        const StepPositions at = aligned ? StepPositions::aligned(n) : StepPositions::shifted(n);
        auto step = ahead_ != nullptr ? ahead_->step : oscillatorStep<kMode>(series_, oscillator_, at, &strengths_);
        if (!step) return kNothingComputed;
        const float h = Rules::peakValue(*step);
        const float a = Rules::absolute(*step);
        makeRoomForStage(n);

        Results& out = results();
        Rules::clearPeakOut(out);
        out.posD = out.negD = out.isBridging = out.alert = out.hPeak = out.deleteLastTL = false;
        out.newbar = aligned ? 1.0f : 0.0f;
        if (aligned) {
            state_.swingLowChanged = false;
            state_.swingHighChanged = false;
        }

        if (n <= lastWarmUpStage()) {
            const EventFlags flagsA = EventFlags::of(swingA_.compute(enginePosition));
            if (Rules::kWarmUpClearsMarks) clearMarks(series_, state_, flagsA.replaced, flagsA.eventHigh, at.w);
            storeRecord(series_, state_, position, *step, 0, flagsA, EventFlags{});
            return -1;
        }

        std::int32_t direction = 0;
        if (runsPeakTest(params, n)) {
            direction = ahead_ != nullptr ? ahead_->peak(state_)
                                          : peaks_.template run<kMode>(series_, a, at.p1, n, state_);
        }
        const EventFlags flagsA = EventFlags::of(swingA_.compute(enginePosition));
        const FixedSwings fixed = trackSwings(series_, state_, flagsA, n, tracking_);
        clearMarks(series_, state_, flagsA.replaced, flagsA.eventHigh, at.w);
        const EventFlags flagsB = EventFlags::of(swingB_.compute(enginePosition));
        recordPivot(state_, flagsB, swingB_.event().startBar, n);
        const Divergence d = findDivergence(series_, state_, divergence_, fixed, direction, h, n, at.w);
        out.deleteLastTL = replaceTrendLine(series_, state_, d, n);
        out.isBridging = bridges(series_, state_, d, Rules::bridgePivotCount(params));
        out.posD = d.posD;
        out.negD = d.negD;

        Rules::publishValue(out, *step);
        out.alert = out.posD || out.negD;
        out.divergeStart = static_cast<float>(d.earlierPeak);
        out.divergeEnd = static_cast<float>(d.laterPeak);
        out.hPeak = direction != 0;

        Rules::publishPeakOut(out, series_, oscillator_, *step, at, n, d.setup, state_);

        storeRecord(series_, state_, position, *step, d.setup, flagsA, flagsB, Rules::kMainRunStore);
        Rules::publishStored(out, series_, position);
        return 1;
    }

    const OscillatorParameters oscillator_;
    StrengthCandidates strengths_;  // carried from bar to bar
    PeakTest peaks_;                // keeps the significance level, where there is one
    const SwingTrackingOptions tracking_;
    const DivergenceSettings<Record> divergence_;
    std::int32_t lastCalcBar_ = 1;
    DivergenceState state_;
    frame::BarSeries<Record> series_;  // declared before the engines that work on it
    swing::SwingEngine<Record> swingA_;
    swing::SwingEngine<Record> swingB_;
    const StageAhead* ahead_ = nullptr;
};

}  // namespace oscillator
