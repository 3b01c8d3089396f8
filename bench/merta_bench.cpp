// merta: nanoseconds per bar for DATA + CALC + the sixteen getters, on a
// random walk of 10^4, 10^5 and 10^6 bars with strength lengths 5-30 and
// 10-100, and on three pathological series of 10^5 bars (perfectly
// monotone, perfectly flat, a slow sawtooth of 5,000-bar legs), each also
// with one odd price (not a number, infinite, zero) early on, and the same
// at 2 x 10^4 bars. Besides the
// mean, each run reports the cost per bar over its first and its last tenth
// of the bars: a scan whose length grows with the series shows as a last
// tenth dearer than the first. Bytes per stored bar come from the counting
// allocator.
//
// For a load-independent count, run a short case under callgrind and count
// only the exports:
//   valgrind --tool=callgrind --toggle-collect='Merta_*' build/bin/suite_bench
//       --benchmark_filter='BM_Merta/bars:10000/lengths:0'
// and divide the instructions by bars x iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/bench_support.h"
#include "bench/series_bench.h"
#include "merta/exports.h"

namespace {

// The host simulator's defaults, with strength lengths 5-30 or 10-100 (the
// longer lengths also lengthen the warm-up to stage 100).
void init(std::int32_t id, bool longLengths) {
    Merta_INIT(2, 1, 0, 0, longLengths ? 10 : 5, longLengths ? 100 : 30, 5, 40, 0.0f, 10.0f, 10.0f, 1.5f, 0.0f, 20.0f,
               id, 0);
}

float readAll(std::int32_t id) {
    float total = 0.0f;
    merta::exports::forEachGetter([&](auto getter) { total += static_cast<float>(getter(id)); });
    return total;
}

// Feeds every bar once, with the getters after each CALC; the counters
// report the cost per bar overall and in the first and last tenth.
void run(benchmark::State& state, const std::vector<host::PriceBar>& bars, bool longLengths) {
    using Clock = std::chrono::steady_clock;
    const std::size_t tenth = bars.size() / 10;
    std::size_t bytesPerBar = 0;
    double first = 0.0, last = 0.0;
    for (auto _ : state) {
        init(1, longLengths);
        const std::size_t before = bench::heapBytes();
        Clock::time_point mark = Clock::now();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (i == tenth) first += std::chrono::duration<double, std::nano>(Clock::now() - mark).count();
            if (i == bars.size() - tenth) mark = Clock::now();
            const auto b = static_cast<std::int32_t>(i + 1);
            Merta_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Merta_CALC(b, 1));
            benchmark::DoNotOptimize(readAll(1));
        }
        last += std::chrono::duration<double, std::nano>(Clock::now() - mark).count();
        bytesPerBar = (bench::heapBytes() - before) / bars.size();
    }
    const double perTenth = static_cast<double>(tenth) * static_cast<double>(state.iterations());
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(bars.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_first_tenth"] = first / perTenth;
    state.counters["ns_last_tenth"] = last / perTenth;
    state.counters["bytes_per_bar"] = static_cast<double>(bytesPerBar);
}

void BM_Merta(benchmark::State& state) {
    const auto bars = bench::randomWalk(static_cast<std::size_t>(state.range(0)));
    run(state, bars, state.range(1) != 0);
}

// The pathological series, around 100 with every bar's range 0.02 wide
// (none for the flat series).
enum Shape { Monotone, Flat, Sawtooth };
enum Odd { None, NotANumber, Infinite, Zero };

std::vector<host::PriceBar> pathological(Shape shape, Odd odd, std::size_t n) {
    std::vector<host::PriceBar> bars;
    bars.reserve(n);
    double close = 100.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double open = close;
        if (shape == Monotone) close = open * 1.0001;
        if (shape == Sawtooth) close = open + ((i / 5000) % 2 == 0 ? 0.001 : -0.001);
        const double range = shape == Flat ? 0.0 : 0.01;
        bars.push_back({static_cast<float>(open), static_cast<float>(std::max(open, close) + range),
                        static_cast<float>(std::min(open, close) - range), static_cast<float>(close)});
    }
    // One odd bar, early enough that every window of the series' start holds it.
    const float value = odd == NotANumber ? std::numeric_limits<float>::quiet_NaN()
                        : odd == Infinite ? std::numeric_limits<float>::infinity()
                                          : 0.0f;
    if (odd != None) bars[4] = {value, value, value, value};
    return bars;
}

void BM_MertaPathological(benchmark::State& state) {
    const auto bars = pathological(static_cast<Shape>(state.range(0)), static_cast<Odd>(state.range(1)),
                                   static_cast<std::size_t>(state.range(2)));
    run(state, bars, false);
}

// The same bars through the series harness: the random walk at 10^4 to 10^6
// bars and the monotone, flat and 5000-bar-leg shapes, reported in the
// summary beside the baselines (and counted by bench/count_instructions.sh).
template <bool LongLengths>
void BM_MertaSeries(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    bench::drive(state, bars.size(), [] { init(1, LongLengths); }, [&] {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Merta_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Merta_CALC(b, 1));
            benchmark::DoNotOptimize(readAll(1));
        }
    });
}

}  // namespace

BENCH_SERIES(Merta_5_30, BM_MertaSeries<false>);
BENCH_SERIES(Merta_10_100, BM_MertaSeries<true>);

BENCHMARK(BM_Merta)
    ->ArgNames({"bars", "lengths"})  // lengths 0: 5-30, 1: 10-100
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MertaPathological)
    // shape 0 monotone, 1 flat, 2 sawtooth; odd 0 none, 1 NaN, 2 infinite, 3 zero; 2 x 10^4 bars for a short
    // count under callgrind beside the 10^5 of the measurement.
    ->ArgNames({"shape", "odd", "bars"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}, {20000, 100000}})
    ->Unit(benchmark::kMillisecond);
