// The shared oscillator steps: nanoseconds per oscillator step (every bar of
// a 10^4-bar random walk computed in turn and stored, as a driver does) for
// strength lengths 5-30 and 10-100 in both modes, and per peak test with the
// significance test over a window of 30 and 100 bars.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "frame/bar_series.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/peak_test.h"
#include "swing/swing_bar.h"

namespace {

using oscillator::OscillatorMode;

struct HistogramBar : swing::SwingBar, oscillator::OscillatorFields, oscillator::HistogramFields,
                      oscillator::DivergenceFields {
    using SwingBar::SwingBar;
};

struct LevelBar : swing::SwingBar, oscillator::OscillatorFields, oscillator::LevelFields,
                  oscillator::DivergenceFields {
    using SwingBar::SwingBar;
};

constexpr std::size_t kBars = 10000;

template <class Record>
frame::BarSeries<Record> seriesOf(const std::vector<host::PriceBar>& bars) {
    frame::BarSeries<Record> series;
    for (std::size_t i = 0; i < bars.size(); ++i)
        series.store(Record(bars[i].open, bars[i].high, bars[i].low, bars[i].close, static_cast<std::int32_t>(i + 1)));
    return series;
}

template <OscillatorMode Mode, class Record>
void computeAll(frame::BarSeries<Record>& series, const oscillator::OscillatorParameters& params) {
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto n = static_cast<std::int32_t>(i + 1);
        const auto result = oscillator::oscillatorStep<Mode>(series, params, oscillator::StepPositions::aligned(n));
        if (result) oscillator::storeResult(series[i], *result);
    }
}

template <OscillatorMode Mode, class Record>
void BM_OscillatorStep(benchmark::State& state) {
    auto series = seriesOf<Record>(bench::randomWalk(kBars));
    const oscillator::OscillatorParameters params{static_cast<std::int32_t>(state.range(0)),
                                                  static_cast<std::int32_t>(state.range(1)), 10.0f, 1.5f, 30.0f};
    for (auto _ : state) {
        computeAll<Mode>(series, params);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(kBars) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PeakTestWithSignificance(benchmark::State& state) {
    auto series = seriesOf<HistogramBar>(bench::randomWalk(kBars));
    const auto window = static_cast<std::int32_t>(state.range(0));
    computeAll<OscillatorMode::Histogram>(series, {5, window, 10.0f, 1.5f, 30.0f});
    oscillator::PeakTest test(oscillator::histogramPeakOptions(0.0f, window, 0.0));
    oscillator::DivergenceState divergence;
    std::size_t tests = 0;
    for (auto _ : state) {
        for (std::size_t i = 69; i < series.size(); ++i) {
            const auto n = static_cast<std::int32_t>(i + 1);
            benchmark::DoNotOptimize(test.run<OscillatorMode::Histogram>(series, series[i].histogramAbs, n - 2, n, divergence));
        }
        tests += series.size() - 69;
    }
    state.counters["ns_per_test"] = benchmark::Counter(static_cast<double>(tests),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_OscillatorStep, OscillatorMode::Histogram, HistogramBar)
    ->ArgNames({"minLength", "maxLength"})
    ->Args({5, 30})
    ->Args({10, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OscillatorStep, OscillatorMode::Levels, LevelBar)
    ->ArgNames({"minLength", "maxLength"})
    ->Args({5, 30})
    ->Args({10, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakTestWithSignificance)->ArgNames({"window"})->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
