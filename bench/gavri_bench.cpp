// gavri: nanoseconds per bar for DATA + CALC + the nine getters, and bytes
// held per stored bar.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "gavri/exports.h"

static void BM_Gavri(benchmark::State& state) {
    const auto bars = bench::randomWalk(static_cast<std::size_t>(state.range(0)));
    std::size_t bytesPerBar = 0;
    for (auto _ : state) {
        Gavri_INIT(3, 1, 1);
        const std::size_t before = bench::heapBytes();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Gavri_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Gavri_CALC(b, 1));
            benchmark::DoNotOptimize(Gavri_PeakCode(1) + Gavri_StartBar(1) + Gavri_EndBar(1) + Gavri_Start2Bar(1) +
                                     Gavri_Start3Bar(1) + Gavri_DeleteLast(1) + Gavri_DeleteOld(1));
            benchmark::DoNotOptimize(Gavri_StartP(1) + Gavri_Start2P(1));
        }
        bytesPerBar = (bench::heapBytes() - before) / bars.size();
    }
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(bars.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_bar"] = static_cast<double>(bytesPerBar);
}
BENCHMARK(BM_Gavri)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
