// The shared oscillator steps: nanoseconds per oscillator step (every bar of
// a 10^4-bar random walk computed in turn and stored, as a driver does) for
// strength lengths 5-30 and 10-100 in both modes, per peak test with the
// significance test over a window of 30 and 100 bars, and the step's bare
// arithmetic over plain arrays: the floor beside which the zorvi, merta and
// talvo figures are read, measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "frame/bar_series.h"
#include "frame/float_log.h"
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

// Every bar in turn, with the strength candidates carried from bar to bar as
// the libraries carry them.
template <OscillatorMode Mode, class Record>
void computeAll(frame::BarSeries<Record>& series, const oscillator::OscillatorParameters& params) {
    oscillator::StrengthCandidates carried;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto n = static_cast<std::int32_t>(i + 1);
        const auto result =
            oscillator::oscillatorStep<Mode>(series, params, oscillator::StepPositions::aligned(n), &carried);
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

namespace {

// The floor under the oscillator libraries: the oscillator step's arithmetic
// (histogram mode, lengths 5-30 or 10-100, the same float32 operations in
// the same order and the same strength search) over plain arrays, one bar
// after the other, with no records, no checks and nothing else of a bar's
// computation. The sums in their stated order are chains of dependent
// additions (9, 9, 30, 9, then 54 and 54 for the peak-out level), so this
// is close to the least a bar can cost on the machine.
struct PlainSeries {
    struct Prices {
        float high, low;
    };
    std::vector<Prices> prices;
    std::vector<float> close, logReturn, volatility, up, down, oscillator, histogramAbs;
};

float plainStep(PlainSeries& s, std::size_t c, const oscillator::OscillatorParameters& params) {
    const std::int64_t w = static_cast<std::int64_t>(c);
    const float r = frame::floatLog(s.close[c] / s.close[c - 1]);
    float sum = r;
    for (std::int64_t p = w - 8; p < w; ++p) sum += s.logReturn[static_cast<std::size_t>(p)];
    const float mean = sum / 9.0f;
    float squares = (r - mean) * (r - mean);
    for (std::int64_t p = w - 8; p < w; ++p) {
        const float d = s.logReturn[static_cast<std::size_t>(p)] - mean;
        squares += d * d;
    }
    const float v = static_cast<float>(std::sqrt(static_cast<double>(squares) / 9.0));
    const oscillator::detail::LengthRange lengths = oscillator::detail::lengthRange(params, w);
    const oscillator::detail::Moves moves = oscillator::detail::largestMoves(
        lengths, s.prices[c].high, s.prices[c].low,
        [&](std::int64_t length) -> const PlainSeries::Prices& { return s.prices[static_cast<std::size_t>(w - length)]; });
    float volatilities = v;
    for (std::int64_t p = w - 29; p < w; ++p) volatilities += s.volatility[static_cast<std::size_t>(p)];
    const float meanVolatility = volatilities / 30.0f;
    float u = s.up[c - 1], d = s.down[c - 1];
    if (meanVolatility != 0.0f) {
        u = moves.up / meanVolatility;
        d = moves.down / meanVolatility;
    }
    const float o = ((s.up[c - 1] + u + s.up[c - 2]) / 3.0f - (s.down[c - 1] + d + s.down[c - 2]) / 3.0f) *
                    params.oscillatorScale;
    float oscillators = o;
    for (std::int64_t p = w - 8; p < w; ++p) oscillators += s.oscillator[static_cast<std::size_t>(p)];
    const float h = o - oscillators / 9.0f;
    const float a = h >= 0.0f ? h : -h;
    const std::int64_t k = 54;
    float total = a;
    for (std::int64_t p = w - k; p < w; ++p) total += s.histogramAbs[static_cast<std::size_t>(p)];
    const float mu = total / 55.0f;
    float spread = (a - mu) * (a - mu);
    for (std::int64_t p = w - k; p < w; ++p) {
        const float e = s.histogramAbs[static_cast<std::size_t>(p)] - mu;
        spread += e * e;
    }
    const float level = std::sqrt(spread / 55.0f) * params.peakOutDeviations + mu;
    s.logReturn[c] = r;
    s.volatility[c] = v;
    s.up[c] = u;
    s.down[c] = d;
    s.oscillator[c] = o;
    s.histogramAbs[c] = a;
    return params.peakOutFloor > level ? params.peakOutFloor : level;
}

// Over `count` bars, with lengths minLength ... maxLength.
void BM_OscillatorArithmeticOnPlainArrays(benchmark::State& state, std::int64_t count, std::int32_t minLength,
                                          std::int32_t maxLength) {
    const auto bars = bench::randomWalk(static_cast<std::size_t>(count));
    const oscillator::OscillatorParameters params{minLength, maxLength, 10.0f, 1.5f, 20.0f};
    PlainSeries s;
    for (const auto& b : bars) {
        s.prices.push_back({b.high, b.low});
        s.close.push_back(b.close);
    }
    for (auto* v : {&s.logReturn, &s.volatility, &s.up, &s.down, &s.oscillator, &s.histogramAbs}) v->assign(bars.size(), 0.0f);
    constexpr std::size_t kFirst = 110;  // every window inside the series
    for (auto _ : state) {
        for (std::size_t c = kFirst; c < bars.size(); ++c) benchmark::DoNotOptimize(plainStep(s, c, params));
    }
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(bars.size() - kFirst) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Named <set>/walk/<bars> like the libraries' series, so that the summary
// lists the floor beside them (a name with argument labels would not read as
// a series there).
static const bool plainArraysRegistered = [] {
    const struct {
        const char* name;
        std::int64_t bars;
        std::int32_t minLength, maxLength;
    } runs[] = {
        {"OscillatorPlain_5_30/walk/10000", 10000, 5, 30},
        {"OscillatorPlain_10_100/walk/10000", 10000, 10, 100},
        {"OscillatorPlain_sums/walk/10000", 10000, 31, 30},  // no length: the window sums alone
        {"OscillatorPlain_5_30/walk/1000000", 1000000, 5, 30},
        {"OscillatorPlain_12_26/walk/1000000", 1000000, 12, 26},
    };
    for (const auto& r : runs) {
        benchmark::RegisterBenchmark(r.name, BM_OscillatorArithmeticOnPlainArrays, r.bars, r.minLength, r.maxLength)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
