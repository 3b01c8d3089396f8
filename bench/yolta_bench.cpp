// yolta: nanoseconds per bar for DATA + CALC, and bytes held per stored bar,
// for strides 3 x 5 and 8 x 10.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "yolta/exports.h"

static void BM_Yolta(benchmark::State& state) {
    const auto bars = bench::randomWalk(static_cast<std::size_t>(state.range(0)));
    const auto stride = static_cast<std::int32_t>(state.range(1));
    const auto strideCount = static_cast<std::int32_t>(state.range(2));
    std::size_t bytesPerBar = 0;
    for (auto _ : state) {
        Yolta_INIT(stride, strideCount, 80, 20, 5, 1);
        const std::size_t before = bench::heapBytes();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Yolta_DATA(bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Yolta_CALC(b, 1));
        }
        bytesPerBar = (bench::heapBytes() - before) / bars.size();
    }
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(bars.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_bar"] = static_cast<double>(bytesPerBar);
}
BENCHMARK(BM_Yolta)
    ->ArgNames({"bars", "stride", "strideCount"})
    ->ArgsProduct({{10000, 100000, 1000000}, {3}, {5}})
    ->ArgsProduct({{10000, 100000, 1000000}, {8}, {10}})
    ->Unit(benchmark::kMillisecond);
