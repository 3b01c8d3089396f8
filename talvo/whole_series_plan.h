// A whole-series run of talvo with the oscillator step of every computation
// made ahead on a worker thread (frame/stages_ahead.h). The step reads the
// prices, the closes as the computations before it left them (keptClose)
// and the step results stored before; the worker keeps a series of its own
// that holds exactly these at every stage, and the instance takes each
// stage's step in place of computing it (Talvo::takeStage).
#pragma once

#include <cstdint>

#include "frame/whole_series.h"
#include "oscillator/oscillator_parameters.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/series_columns.h"
#include "oscillator/stage_ahead.h"
#include "talvo/stretched_permission.h"
#include "talvo/talvo.h"

namespace talvo {

// The computation of bar n (at CALC(n + 1), the instance holding n + 1
// records), as far as its oscillator step goes: the record computed keeps
// its close, then the step runs and is stored.
class OscillatorStages {
public:
    OscillatorStages(const frame::SeriesRun& run, std::int64_t first, std::int64_t last, bool movesAhead)
        : series_(run), strengths_(run, oscillator::kTalvoOscillator, first, last, movesAhead) {}

    void operator()(std::int64_t n, oscillator::StageAhead& out) {
        auto& series = series_.upTo(n + 1);
        auto& computed = series[static_cast<std::size_t>(frame::positionOf(static_cast<std::int32_t>(n)))];
        computed.close = keptClose(computed.close);
        strengths_.next(n);
        out.step = oscillator::oscillatorStep<oscillator::OscillatorMode::Histogram>(
            series, oscillator::kTalvoOscillator, oscillator::StepPositions::aligned(static_cast<std::int32_t>(n)),
            &strengths_);
        oscillator::storeResult(computed, out.step.value_or(oscillator::OscillatorResult{}));
    }

private:
    oscillator::StepSeries<oscillator::OscillatorMode::Histogram> series_;
    oscillator::StageStrengths strengths_;
};

// The new bars from which CALC completes the bar before it.
inline constexpr std::int32_t kFirstCompletingBar = 3;

inline frame::whole_series::StagesPlan<oscillator::StageAhead> wholeSeriesPlan(
    Talvo&, const frame::SeriesRun& run, frame::whole_series::Preferred) noexcept {
    return frame::whole_series::StagesPlan<oscillator::StageAhead>(
        run, kFirstCompletingBar, [&](std::int64_t first, std::int64_t last, std::size_t threads) {
            return OscillatorStages(run, first, last, threads >= 3);
        });
}

}  // namespace talvo
