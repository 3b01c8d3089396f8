// gavri: nanoseconds per bar for DATA + CALC + the nine getters, and bytes
// held per stored bar, on a random walk and on series shaped to make the
// pivot search look far back: trends with an unorderable price (NaN) at their
// start, long legs, a flat market, and long moves that stay under the extreme
// of the bar right after a pivot.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/series_bench.h"
#include "gavri/exports.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void append(std::vector<host::PriceBar>& to, const std::vector<host::PriceBar>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// A steady rise whose second bar has no orderable high.
std::vector<host::PriceBar> nanHighThenRise(std::size_t n) {
    auto bars = bench::trend(n, 100.0, 0.01);
    bars[1].high = kNaN;
    return bars;
}

// A steady fall whose second bar has no orderable low.
std::vector<host::PriceBar> nanLowThenFall(std::size_t n) {
    auto bars = bench::trend(n, 2000.0, -0.01);
    bars[1].low = kNaN;
    return bars;
}

// A rise, a fall to a swing low, a bar with no orderable high right after
// the low, then a long rally.
std::vector<host::PriceBar> nanAfterSwingLowThenRally(std::size_t n) {
    std::vector<host::PriceBar> bars = bench::trend(20, 100.0, 1.0);
    append(bars, bench::trend(20, 120.0, -1.0));
    bars.push_back(bench::moving(101.0, 101.5));  // its low above the swing low's
    bars.back().high = kNaN;
    append(bars, bench::trend(n - bars.size(), 101.5, 0.01));
    return bars;
}

// A fall to a swing low on a wide bar, an inside bar right after it that
// reaches almost to the wide bar's high, then a long climb that stays under
// that inside bar's high (run without inside bars, so the inside bar extends
// no leg).
std::vector<host::PriceBar> climbUnderAnEarlyHigh(std::size_t n) {
    std::vector<host::PriceBar> bars = bench::trend(10, 200.0, -1.0);  // to about 190
    bars.push_back({189.0f, 300.0f, 180.0f, 185.0f});       // the swing low's bar, wide
    bars.push_back({185.0f, 299.0f, 181.0f, 186.0f});       // inside it, closing up
    bars.push_back(bench::moving(184.0, 183.0));                   // below the inside bar: a down bar above the low
    append(bars, bench::trend(n - bars.size(), 183.5, 0.001));     // up to about 283
    return bars;
}

// The mirror: a rise to a swing high on a wide bar, an inside bar reaching
// almost to its low, then a long decline that stays above that low.
std::vector<host::PriceBar> declineAboveAnEarlyLow(std::size_t n) {
    std::vector<host::PriceBar> bars = bench::trend(10, 200.0, 1.0);  // to about 210
    bars.push_back({211.0f, 220.0f, 100.0f, 215.0f});      // the swing high's bar, wide
    bars.push_back({215.0f, 219.0f, 101.0f, 214.0f});      // inside it, closing down
    bars.push_back(bench::moving(216.0, 217.0));                  // above the inside bar: an up bar below the high
    append(bars, bench::trend(n - bars.size(), 216.5, -0.001));   // down to about 117
    return bars;
}

void run(benchmark::State& state, const std::vector<host::PriceBar>& bars, std::int32_t swingBars,
         std::int32_t useInsideBars) {
    bench::drive(state, bars.size(), [&] { Gavri_INIT(swingBars, useInsideBars, 1); }, [&] {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Gavri_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Gavri_CALC(b, 1));
            gavri::exports::forEachGetter([](auto getter) { benchmark::DoNotOptimize(getter(1)); });
        }
    });
}

template <std::vector<host::PriceBar> (*Shape)(std::size_t), std::int32_t UseInsideBars = 1>
void BM_GavriShape(benchmark::State& state) {
    run(state, Shape(static_cast<std::size_t>(state.range(0))), 3, UseInsideBars);
}

}  // namespace

// swingBars 3 with inside bars, on the random walk and the common shapes.
static void BM_Gavri(benchmark::State& state, bench::Shape shape) {
    run(state, shape(static_cast<std::size_t>(state.range(0))), 3, 1);
}
BENCH_SERIES(Gavri, BM_Gavri);

BENCHMARK_TEMPLATE(BM_GavriShape, nanHighThenRise)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GavriShape, nanLowThenFall)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GavriShape, nanAfterSwingLowThenRally)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GavriShape, climbUnderAnEarlyHigh, 0)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GavriShape, declineAboveAnEarlyLow, 0)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCH_STRESS(Gavri, BM_Gavri);
BENCH_FLOOR(Gavri, FencoPlain);
