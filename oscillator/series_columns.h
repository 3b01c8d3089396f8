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
#include <type_traits>
#include <utility>

#include "frame/bar_series.h"
#include "frame/whole_series.h"
#include "oscillator/calc_protocol.h"
#include "oscillator/divergence_library.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/peak_test.h"
#include "oscillator/stage_ahead.h"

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
template <OscillatorMode Mode>
class StepSeries {
public:
    explicit StepSeries(const frame::SeriesRun& run) : run_(run) {}

    // The series as the instance holds it after DATA for bar number count:
    // every bar up to it, once each.
    frame::BarSeries<StepRecord<Mode>>& upTo(std::int64_t count) {
        for (auto k = static_cast<std::size_t>(series_.size()); k < static_cast<std::size_t>(count); ++k) {
            const float open = run_.open != nullptr ? run_.open[k] : 0.0f;
            series_.store(StepRecord<Mode>(open, run_.high[k], run_.low[k], run_.close[k], frame::barNumberOf(k)));
        }
        return series_;
    }

private:
    const frame::SeriesRun& run_;
    frame::BarSeries<StepRecord<Mode>> series_;
};

// The stages of a divergence library: its full computation of stage n, as
// far as it reads only prices, for n from the first the protocol computes.
template <class Rules>
class DivergenceStages {
public:
    using Library = DivergenceLibrary<Rules>;
    static constexpr OscillatorMode kMode = Library::kMode;

    DivergenceStages(const Library& instance, const frame::SeriesRun& run)
        : params_(instance.params),
          oscillator_(instance.oscillatorParameters()),
          peaks_(Rules::peakOptions(instance.params)),
          series_(run) {}

    // Stage n, computed at CALC(n + 1) when the instance holds n + 1 records.
    void operator()(std::int64_t stage, StageAhead& out) {
        const auto n = static_cast<std::int32_t>(stage);
        auto& series = series_.upTo(stage + 1);
        const StepPositions at = StepPositions::aligned(n);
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
    StrengthCandidates strengths_;
    PeakTest peaks_;
    DivergenceState state_;  // only its peak bars are used
    StepSeries<kMode> series_;
};

// The run of zorvi or merta with its stages ahead (frame/whole_series.h).
template <class Rules>
frame::whole_series::StagesPlan<StageAhead> wholeSeriesPlan(DivergenceLibrary<Rules>& instance,
                                                             const frame::SeriesRun& run,
                                                             frame::whole_series::Preferred) noexcept {
    return frame::whole_series::StagesPlan<StageAhead>(run, kDivergenceCalc.firstFullBar, [&] {
        return DivergenceStages<Rules>(instance, run);
    });
}

}  // namespace oscillator
