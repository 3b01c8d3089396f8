// zorvi: nanoseconds per bar for DATA + CALC + the fourteen getters, and
// bytes held per stored bar, on a random walk of 10^4, 10^5 and 10^6 bars
// for strength lengths 5-30 and 10-100; then 10^5 bars of three series that
// drive the scans to their ends (perfectly monotone, perfectly flat, and a
// slow sawtooth of 5,000-bar legs), clean and with a not-a-number, an
// infinite or a zero price on the second bar, on the bar after the first
// swing pivot and in the middle of a leg.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/bench_support.h"
#include "bench/series_bench.h"
#include "zorvi/exports.h"
#include "zorvi/zorvi.h"

namespace {

constexpr std::int32_t kId = 1;

// The host simulator's defaults (strength lengths 5-30) and its alternative
// set (10-100).
struct ParameterSet {
    std::int32_t swingBars, swingFlag, param3, param4, minLength, maxLength, alignBars, confirmLookback;
    float minPeakDepth, oscillatorScale, trendLineTolerance, peakOutDeviations, peakOutFloor;
    std::int32_t bridgePivotCount;
    double minPeakHistogram;
};
constexpr ParameterSet kSets[] = {
    {2, 1, 0, 0, 5, 30, 5, 40, 0.0f, 10.0f, 10.0f, 1.5f, 20.0f, 2, 0.0},
    {3, 0, 7, 9, 10, 100, 3, 60, 0.05f, 25.0f, 5.0f, 2.0f, 40.0f, 0, 0.0},
};

void init(const ParameterSet& p) {
    Zorvi_INIT(p.swingBars, p.swingFlag, p.param3, p.param4, p.minLength, p.maxLength, p.alignBars,
               p.confirmLookback, p.minPeakDepth, p.oscillatorScale, p.trendLineTolerance, p.peakOutDeviations,
               p.peakOutFloor, p.bridgePivotCount, kId, p.minPeakHistogram);
}

// One pass as a script makes it: for every bar DATA, CALC and every getter.
void run(const std::vector<host::PriceBar>& bars) {
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        Zorvi_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, kId);
        benchmark::DoNotOptimize(Zorvi_CALC(b, kId));
        zorvi::exports::forEachGetter([](auto getter) { benchmark::DoNotOptimize(getter(kId)); });
    }
}

void measure(benchmark::State& state, const std::vector<host::PriceBar>& bars, const ParameterSet& p) {
    std::size_t bytesPerBar = 0;
    for (auto _ : state) {
        init(p);
        const std::size_t before = bench::heapBytes();
        run(bars);
        bytesPerBar = (bench::heapBytes() - before) / bars.size();
    }
    init(p);  // releases the series before the next benchmark
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(bars.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_bar"] = static_cast<double>(bytesPerBar);
}

// Arguments: the number of bars, the parameter set (0: lengths 5-30, 1: 10-100).
void BM_ZorviRandomWalk(benchmark::State& state) {
    const auto bars = bench::randomWalk(static_cast<std::size_t>(state.range(0)));
    measure(state, bars, kSets[state.range(1)]);
}
BENCHMARK(BM_ZorviRandomWalk)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"bars", "set"})
    ->Unit(benchmark::kMillisecond);

constexpr std::size_t kPathologicalBars = 100000;
constexpr std::size_t kLeg = 5000;

enum Shape { Monotone, Flat, LongLegs };

// Each bar opens at the close before it; a rising bar has its low at the open
// and its high at the close, a falling bar the reverse, so every bar of a
// leg has a higher (lower) high and low than the one before.
std::vector<host::PriceBar> shaped(Shape shape) {
    std::vector<host::PriceBar> bars;
    bars.reserve(kPathologicalBars);
    double close = 100.0;
    for (std::size_t i = 0; i < kPathologicalBars; ++i) {
        const double open = close;
        bool rising = true;
        if (shape == LongLegs) rising = (i / kLeg) % 2 == 0;
        if (shape != Flat) close = open * (rising ? 1.0001 : 1.0 / 1.0001);
        const auto o = static_cast<float>(open);
        const auto c = static_cast<float>(close);
        bars.push_back({o, o > c ? o : c, o < c ? o : c, c});
    }
    return bars;
}

// The index of the bar that follows the first bar after bar 100 on which the
// first swing engine reported a swing, or 0 when it reported none.
std::size_t firstPivot(const std::vector<host::PriceBar>& bars) {
    const ParameterSet& p = kSets[0];
    zorvi::ZorviParams params;
    params.swingBars = p.swingBars;
    params.swingFlag = p.swingFlag != 0;
    params.strengthMinLength = p.minLength;
    params.strengthMaxLength = p.maxLength;
    params.alignBars = p.alignBars;
    params.confirmLookback = p.confirmLookback;
    params.oscillatorScale = p.oscillatorScale;
    params.trendLineTolerance = p.trendLineTolerance;
    params.peakOutDeviations = p.peakOutDeviations;
    params.peakOutFloor = p.peakOutFloor;
    params.bridgePivotCount = p.bridgePivotCount;
    zorvi::Zorvi z(0, params);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        z.store(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b);
        z.calc(b);
        if (b > 101 && z.bars()[i - 1].aEvent) return i;  // bar b - 1 carries the swing, bar b follows
    }
    return 0;
}

// The spoiled price put on the second bar, on the bar after the first swing
// pivot (bar 1,000 when there is none) and in the middle of a leg.
enum Spoil { Clean, NotANumber, Infinite, Zero };

std::vector<host::PriceBar> spoiled(Shape shape, Spoil spoil) {
    std::vector<host::PriceBar> bars = shaped(shape);
    if (spoil == Clean) return bars;
    const std::size_t pivot = firstPivot(bars);
    const std::size_t places[] = {1, pivot != 0 ? pivot : 999, 10 * kLeg + kLeg / 2};
    const float value = spoil == NotANumber ? std::numeric_limits<float>::quiet_NaN()
                        : spoil == Infinite ? std::numeric_limits<float>::infinity()
                                            : 0.0f;
    for (const std::size_t i : places) bars[i] = {value, value, value, value};
    return bars;
}

// Arguments: the shape and the spoiled price.
void BM_ZorviPathological(benchmark::State& state) {
    const auto bars = spoiled(static_cast<Shape>(state.range(0)), static_cast<Spoil>(state.range(1)));
    measure(state, bars, kSets[0]);
}
BENCHMARK(BM_ZorviPathological)
    ->ArgsProduct({{Monotone, Flat, LongLegs}, {Clean, NotANumber, Infinite, Zero}})
    ->ArgNames({"shape", "spoil"})
    ->Unit(benchmark::kMillisecond);

// The same bars through the series harness: the random walk at 10^4 to 10^6
// bars and the monotone, flat and 5000-bar-leg shapes, reported in the
// summary beside the baselines (and counted by bench/count_instructions.sh).
template <int Set>
void BM_ZorviSeries(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    bench::drive(state, bars.size(), [] { init(kSets[Set]); }, [&] { run(bars); });
}

}  // namespace

BENCH_SERIES(Zorvi_5_30, BM_ZorviSeries<0>);
BENCH_SERIES(Zorvi_10_100, BM_ZorviSeries<1>);
