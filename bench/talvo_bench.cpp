// talvo: nanoseconds per bar for DATA + CALC + the 21 getters, and bytes
// held per stored bar, on a random walk for two parameter sets, and on series
// built to make backward searches long: perfectly monotone, perfectly flat,
// a sawtooth of 5,000-bar legs, and monotone runs broken by a bad price at
// the start, right after the first pivot or in the middle of the trend.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/bench_support.h"
#include "bench/series_bench.h"
#include "talvo/exports.h"

namespace {

using Bars = std::vector<host::PriceBar>;

// Rising (or falling) bars each closing beyond its open by a fixed step.
Bars monotone(std::size_t n, float step) {
    Bars bars;
    for (std::size_t i = 0; i < n; ++i) {
        const float open = 1000.0f + step * static_cast<float>(i);
        const float close = open + step * 0.5f;
        bars.push_back({open, (step > 0 ? close : open) + 0.001f, (step > 0 ? open : close) - 0.001f, close});
    }
    return bars;
}

Bars flat(std::size_t n) { return Bars(n, host::PriceBar{100.0f, 100.0f, 100.0f, 100.0f}); }

Bars sawtooth(std::size_t n, std::size_t leg) {
    Bars bars;
    float open = 1000.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float step = (i / leg) % 2 == 0 ? 0.01f : -0.01f;
        const float close = open + step;
        bars.push_back({open, std::max(open, close) + 0.001f, std::min(open, close) - 0.001f, close});
        open = close;
    }
    return bars;
}

// A monotone rise whose bars from `at` on for three bars carry `value` in
// every price.
Bars broken(std::size_t n, std::size_t at, float value) {
    Bars bars = monotone(n, 0.01f);
    for (std::size_t k = at; k < at + 3 && k < n; ++k) bars[k] = {value, value, value, value};
    return bars;
}

// DATA + CALC + every getter for each bar.
void feed(const Bars& bars) {
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        Talvo_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
        benchmark::DoNotOptimize(Talvo_CALC(b, 1));
        talvo::exports::forEachGetter([](auto getter) { benchmark::DoNotOptimize(getter(1)); });
    }
}

void drive(benchmark::State& state, const Bars& bars, std::int32_t swingBars, std::int32_t strideCount,
           std::int32_t stride) {
    std::size_t bytesPerBar = 0;
    for (auto _ : state) {
        // Re-creating the instance destroys the one of the run before, which
        // may hold a million bars: not part of the bars' cost.
        state.PauseTiming();
        Talvo_INIT(swingBars, strideCount, stride, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1);
        state.ResumeTiming();
        const std::size_t before = bench::heapBytes();
        feed(bars);
        bytesPerBar = (bench::heapBytes() - before) / bars.size();
    }
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(bars.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_bar"] = static_cast<double>(bytesPerBar);
}

void BM_Talvo(benchmark::State& state) {
    const auto bars = bench::randomWalk(static_cast<std::size_t>(state.range(0)));
    drive(state, bars, static_cast<std::int32_t>(state.range(1)), static_cast<std::int32_t>(state.range(2)),
          static_cast<std::int32_t>(state.range(3)));
}

constexpr std::size_t kPathological = 100000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void BM_TalvoMonotone(benchmark::State& state) { drive(state, monotone(kPathological, 0.01f), 2, 5, 3); }
void BM_TalvoFalling(benchmark::State& state) { drive(state, monotone(kPathological, -0.001f), 2, 5, 3); }
void BM_TalvoFlat(benchmark::State& state) { drive(state, flat(kPathological), 2, 5, 3); }
void BM_TalvoSawtooth5000(benchmark::State& state) { drive(state, sawtooth(kPathological, 5000), 2, 5, 3); }
void BM_TalvoNaNAtStart(benchmark::State& state) { drive(state, broken(kPathological, 1, kNaN), 2, 5, 3); }
void BM_TalvoNaNAfterPivot(benchmark::State& state) { drive(state, broken(kPathological, 6, kNaN), 2, 5, 3); }
void BM_TalvoZeroMidTrend(benchmark::State& state) { drive(state, broken(kPathological, 50000, 0.0f), 2, 5, 3); }
void BM_TalvoInfMidTrend(benchmark::State& state) {
    drive(state, broken(kPathological, 50000, std::numeric_limits<float>::infinity()), 2, 5, 3);
}

// The same bars through the series harness: the random walk at 10^4 to 10^6
// bars and the monotone, flat and 5000-bar-leg shapes, reported in the
// summary beside the baselines (and counted by bench/count_instructions.sh).
template <std::int32_t SwingBars, std::int32_t StrideCount, std::int32_t Stride>
void BM_TalvoSeries(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    bench::drive(
        state, bars.size(), [] { Talvo_INIT(SwingBars, StrideCount, Stride, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1); },
        [&] { feed(bars); });
}

}  // namespace

BENCH_SERIES(Talvo_2x5x3, (BM_TalvoSeries<2, 5, 3>));
BENCH_SERIES(Talvo_3x10x8, (BM_TalvoSeries<3, 10, 8>));

BENCHMARK(BM_Talvo)
    ->ArgNames({"bars", "swingBars", "strideCount", "stride"})
    ->ArgsProduct({{10000, 100000, 1000000}, {2}, {5}, {3}})
    ->ArgsProduct({{10000, 100000, 1000000}, {3}, {10}, {8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TalvoMonotone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TalvoFalling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TalvoFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TalvoSawtooth5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TalvoNaNAtStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TalvoNaNAfterPivot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TalvoZeroMidTrend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TalvoInfMidTrend)->Unit(benchmark::kMillisecond);
