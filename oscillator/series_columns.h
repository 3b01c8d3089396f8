// A whole-series run of zorvi or merta with the stages that read only the
// prices computed ahead on a worker thread (frame/stages_ahead.h): the
// oscillator step and the peak test. Each stage's values depend on the
// prices and on the values of earlier stages alone, never on the swing
// engines, the divergence state or the results, so the worker computes them
// in the instance's own way on a series of its own that holds the same
// prices and step results the instance's holds at the same stage: the same
// step, with candidates carried the same way, and a peak test of its own
// whose significance level follows the instance's. The instance then takes
// each stage's values in place of computing them (DivergenceLibrary::
// takeStage), while the worker is already on the stages after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "frame/bar_series.h"
#include "frame/stages_ahead.h"
#include "frame/whole_series.h"
#include "oscillator/calc_protocol.h"
#include "oscillator/divergence_library.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/peak_test.h"
#include "oscillator/stage_ahead.h"
#include "oscillator/strength_search.h"

namespace oscillator {

// A record holding what the step reads: the prices, the step's results and
// the mode's group.
template <OscillatorMode Mode>
struct StepRecord : frame::PriceBar,
                    OscillatorFields,
                    std::conditional_t<Mode == OscillatorMode::Histogram, HistogramFields, LevelFields> {
    using PriceBar::PriceBar;
};

// The run's prices, bar k + 1 at index k, stored up to a given position.
template <class Record>
class PriceSeries {
public:
    explicit PriceSeries(const frame::SeriesRun& run) : run_(run) {}

    // The series as the instance holds it after DATA for bar number count:
    // every bar up to it, once each.
    frame::BarSeries<Record>& upTo(std::int64_t count) {
        for (auto k = static_cast<std::size_t>(series_.size()); k < static_cast<std::size_t>(count); ++k) {
            const float open = run_.open != nullptr ? run_.open[k] : 0.0f;
            series_.store(Record(open, run_.high[k], run_.low[k], run_.close[k], frame::barNumberOf(k)));
        }
        return series_;
    }

private:
    const frame::SeriesRun& run_;
    frame::BarSeries<Record> series_;
};

template <OscillatorMode Mode>
using StepSeries = PriceSeries<StepRecord<Mode>>;

// The strengths of every stage from `first` on, found ahead from the highs
// and lows as the step finds them (the same window and lengths, candidates
// carried the same way), for a step on another thread.
class MovesAhead {
public:
    MovesAhead(const frame::SeriesRun& run, const OscillatorParameters& params) : params_(params), series_(run) {}

    void operator()(std::int64_t n, detail::Moves& out) {
        if (n < Stages::strengths) return;  // the step finds none before
        auto& series = series_.upTo(n + 1);
        const std::int64_t w = StepPositions::aligned(static_cast<std::int32_t>(n)).w;
        const auto position = static_cast<std::size_t>(frame::positionOf(static_cast<std::int32_t>(n)));
        const frame::PriceBar& current = series[position];
        out = strengths_.moves(series, w, detail::lengthRange(params_, w), current.high, current.low);
    }

private:
    const OscillatorParameters params_;
    PriceSeries<frame::PriceBar> series_;
    StrengthCandidates strengths_;
};

// The strengths a worker's step uses: its own candidates, or, where the run
// has a thread for them, the moves found ahead (the same values).
class StageStrengths {
public:
    // Stages first ... last; the moves found ahead when `ahead`.
    StageStrengths(const frame::SeriesRun& run, const OscillatorParameters& params, std::int64_t first,
                   std::int64_t last, bool ahead) {
        if (ahead) ahead_ = std::make_unique<frame::StagesAhead<detail::Moves>>(first, last, MovesAhead(run, params));
    }

    // Before the step of stage n: its moves, when found ahead. Throws when
    // they cannot be had.
    void next(std::int64_t n) {
        if (ahead_ == nullptr) return;
        taken_ = ahead_->take(n);
        if (taken_ == nullptr) throw std::runtime_error("the strengths found ahead ended");
    }

    template <class Record>
    detail::Moves moves(const frame::BarSeries<Record>& series, std::int64_t w, const detail::LengthRange& lengths,
                        float high, float low) {
        if (ahead_ != nullptr) return *taken_;
        return own_.moves(series, w, lengths, high, low);
    }

private:
    StrengthCandidates own_;
    std::unique_ptr<frame::StagesAhead<detail::Moves>> ahead_;
    const detail::Moves* taken_ = nullptr;
};

// The oscillator steps of stages first ... last as a divergence library
// computes them, on a series of their own.
template <OscillatorMode Mode>
class StepsAhead {
public:
    StepsAhead(const frame::SeriesRun& run, const OscillatorParameters& params, std::int64_t first,
               std::int64_t last, bool movesAhead)
        : params_(params), strengths_(run, params, first, last, movesAhead), series_(run) {}

    void operator()(std::int64_t stage, StageAhead& out) {
        const auto n = static_cast<std::int32_t>(stage);
        auto& series = series_.upTo(stage + 1);
        strengths_.next(stage);
        out.step = oscillatorStep<Mode>(series, params_, StepPositions::aligned(n), &strengths_);
        if (out.step) storeResult(series[static_cast<std::size_t>(frame::positionOf(n))], *out.step);
    }

    // The records as they stand after the latest stage.
    const frame::BarSeries<StepRecord<Mode>>& series() { return series_.upTo(0); }

private:
    const OscillatorParameters params_;
    StageStrengths strengths_;
    StepSeries<Mode> series_;
};

// How the threads of a divergence library's run share its stages: the
// calling thread the library's own; then the step and the peak test on one
// worker; the strengths on another; and, where the peak test runs the
// significance test (zorvi), the step and the peak test each on one.
struct StageThreads {
    bool movesAhead;  // the strengths on a thread of their own
    bool stepsAhead;  // the step on a thread of its own, before the peak test's

    static StageThreads of(std::size_t threads, const PeakOptions& peaks) {
        return {threads >= 3, threads >= 4 && peaks.significance.has_value()};
    }
};

// The stages of a divergence library: its full computation of stage n, as
// far as it reads only prices, for n from the first the protocol computes:
// the step (its own or taken from the steps ahead) and the peak test.
template <class Rules>
class DivergenceStages {
public:
    using Library = DivergenceLibrary<Rules>;
    static constexpr OscillatorMode kMode = Library::kMode;

    DivergenceStages(const Library& instance, const frame::SeriesRun& run, std::int64_t first, std::int64_t last,
                     StageThreads threads)
        : params_(instance.params), peaks_(Rules::peakOptions(instance.params)), series_(run) {
        StepsAhead<kMode> steps(run, instance.oscillatorParameters(), first, last, threads.movesAhead);
        if (threads.stepsAhead) {
            ahead_ = std::make_unique<frame::StagesAhead<StageAhead>>(first, last, std::move(steps));
        } else {
            own_ = std::make_unique<StepsAhead<kMode>>(std::move(steps));
        }
    }

    // Stage n, computed at CALC(n + 1) when the instance holds n + 1 records.
    // The peak test reads the records before the one computed only, so it
    // may follow the step's storing of its result.
    void operator()(std::int64_t stage, StageAhead& out) {
        const auto n = static_cast<std::int32_t>(stage);
        if (own_ != nullptr) {
            (*own_)(stage, out);
            if (out.step) peak(own_->series(), n, out);
            return;
        }
        const StageAhead* taken = ahead_->take(stage);
        if (taken == nullptr) throw std::runtime_error("the steps found ahead ended");
        out.step = taken->step;
        if (!out.step) return;
        auto& series = series_.upTo(stage + 1);
        storeResult(series[static_cast<std::size_t>(frame::positionOf(n))], *out.step);
        peak(series, n, out);
    }

private:
    void peak(const frame::BarSeries<StepRecord<kMode>>& series, std::int32_t n, StageAhead& out) {
        if (Library::runsPeakTest(params_, n)) {
            out.direction = peaks_.template run<kMode>(series, Rules::absolute(*out.step),
                                                       StepPositions::aligned(n).p1, n, state_);
        }
        out.posPeakBar = state_.posPeakBar;
        out.negPeakBar = state_.negPeakBar;
    }

    const typename Rules::Params params_;
    PeakTest peaks_;
    DivergenceState state_;  // only its peak bars are used
    StepSeries<kMode> series_;  // the steps taken, where they are found ahead
    std::unique_ptr<StepsAhead<kMode>> own_;
    std::unique_ptr<frame::StagesAhead<StageAhead>> ahead_;
};

// The run of zorvi or merta with its stages ahead (frame/whole_series.h),
// spread over the threads it has.
template <class Rules>
frame::whole_series::StagesPlan<StageAhead> wholeSeriesPlan(DivergenceLibrary<Rules>& instance,
                                                             const frame::SeriesRun& run,
                                                             frame::whole_series::Preferred) noexcept {
    return frame::whole_series::StagesPlan<StageAhead>(
        run, kDivergenceCalc.firstFullBar, [&](std::int64_t first, std::int64_t last, std::size_t threads) {
            const StageThreads shared = StageThreads::of(threads, Rules::peakOptions(instance.params));
            return DivergenceStages<Rules>(instance, run, first, last, shared);
        });
}

}  // namespace oscillator
