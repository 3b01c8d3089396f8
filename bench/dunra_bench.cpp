// dunra: nanoseconds per bar for DATA + CALC + the four getters, and bytes
// held per stored bar.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "dunra/exports.h"

static void BM_Dunra(benchmark::State& state) {
    const auto bars = bench::randomWalk(static_cast<std::size_t>(state.range(0)));
    std::size_t bytesPerBar = 0;
    for (auto _ : state) {
        Dunra_INIT(20, 30, 10, 0, 1);
        const std::size_t before = bench::heapBytes();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Dunra_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Dunra_CALC(b, 1));
            benchmark::DoNotOptimize(Dunra_Warn(b, 1.0f, 1) + Dunra_Dev1(b, 2.0f, 1) + Dunra_Dev2(b, 3.0f, 1) +
                                     Dunra_Dev3(b, 4.0f, 1));
        }
        bytesPerBar = (bench::heapBytes() - before) / bars.size();
    }
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(bars.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_bar"] = static_cast<double>(bytesPerBar);
}
BENCHMARK(BM_Dunra)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
