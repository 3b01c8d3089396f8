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
        const frame::PriceBar& current = series[static_cast<std::size_t>(frame::positionOf(static_cast<std::int32_t>(n)))];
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

// The stages of a divergence library: its full computation of stage n, as
// far as it reads only prices, for n from the first the protocol computes.
template <class Rules>
class DivergenceStages {
public:
    using Library = DivergenceLibrary<Rules>;
    static constexpr OscillatorMode kMode = Library::kMode;

    DivergenceStages(const Library& instance, const frame::SeriesRun& run, std::int64_t first, std::int64_t last,
                     bool movesAhead)
        : params_(instance.params),
          oscillator_(instance.oscillatorParameters()),
          peaks_(Rules::peakOptions(instance.params)),
          strengths_(run, oscillator_, first, last, movesAhead),
          series_(run) {}

    // Stage n, computed at CALC(n + 1) when the instance holds n + 1 records.
    void operator()(std::int64_t stage, StageAhead& out) {
        const auto n = static_cast<std::int32_t>(stage);
        auto& series = series_.upTo(stage + 1);
        const StepPositions at = StepPositions::aligned(n);
        strengths_.next(stage);
        out.step = oscillatorStep<kMode>(series, oscillator_, at, &strengths_);
        if (!out.step) return;
        if (Library::runsPeakTest(params_, n)) {
            out.direction = peaks_.template run<kMode>(series, Rules::absolute(*out.step), at.p1, n, state_);
        }
        out.posPeakBar = state_.posPeakBar;
        out.negPeakBar = state_.negPeakBar;
        storeResult(series[static_cast<std::size_t>(frame::positionOf(n))], *out.step);
    }

private:
    const typename Rules::Params params_;
    const OscillatorParameters oscillator_;
    PeakTest peaks_;
    StageStrengths strengths_;
    DivergenceState state_;  // only its peak bars are used
    StepSeries<kMode> series_;
};

// The run of zorvi or merta with its stages ahead (frame/whole_series.h),
// and their strengths ahead on a thread of their own where there is one.
template <class Rules>
frame::whole_series::StagesPlan<StageAhead> wholeSeriesPlan(DivergenceLibrary<Rules>& instance,
                                                             const frame::SeriesRun& run,
                                                             frame::whole_series::Preferred) noexcept {
    return frame::whole_series::StagesPlan<StageAhead>(
        run, kDivergenceCalc.firstFullBar, [&](std::int64_t first, std::int64_t last, std::size_t threads) {
            return DivergenceStages<Rules>(instance, run, first, last, threads >= 3);
        });
}

}  // namespace oscillator
