// How every library's series benchmark drives its bars and reports its
// figures per bar: ns_per_bar and bytes_per_bar (heap bytes the instance
// holds after the run, per stored bar). bench_main.cpp prints them side by
// side with the baselines of the same run. Under callgrind
// (bench/count_instructions.sh) only the bars are counted, which gives
// instructions per bar independent of the machine's load.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "host/price_file.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_COUNT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_COUNT_TOGGLE()
#endif

namespace bench {

// Runs `feed` (DATA + CALC + every getter for each bar) once per benchmark
// iteration and reports the figures per bar. `init` creates the instance
// (destroying the one of the iteration before) outside the timed and counted
// part, so the time, instructions and bytes are those of the bars alone.
template <class Init, class Feed>
void drive(benchmark::State& state, std::size_t bars, Init&& init, Feed&& feed) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        init();
        state.ResumeTiming();
        const std::size_t before = heapBytes();
        BENCH_COUNT_TOGGLE();
        feed();
        BENCH_COUNT_TOGGLE();
        bytes = heapBytes() - before;
    }
    const double total = static_cast<double>(bars) * static_cast<double>(state.iterations());
    state.counters["ns_per_bar"] = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_bar"] = static_cast<double>(bytes) / static_cast<double>(bars);
}

// The sizes and shapes every library is measured on: the random walk at
// 10^4, 10^5 and 10^6 bars and the three shapes that stretch a computation
// (monotone, flat, 5000-bar legs) at 10^6.
constexpr std::int64_t kSizes[] = {10000, 100000, 1000000};
constexpr std::int64_t kShapeSize = 1000000;

// The stress series: the random walk, long flat stretches and alternating
// extremes at this many bars, beside the real series.
constexpr std::int64_t kStressSize = 300000;

// A real series read once, or why it could not be.
struct RealSeries {
    std::string name;
    std::vector<host::PriceBar> bars;
    std::string error;
};

inline const std::vector<RealSeries>& realSeries() {
    static const std::vector<RealSeries> all = [] {
        std::vector<RealSeries> read;
        for (const char* name : kRealSeries) {
            const std::string path = std::string(SUITE_SHARED_DATA) + "/" + name + "-daily.csv";
            RealSeries series{name, {}, {}};
            try {
                series.bars = host::readPriceFile(path).bars;
            } catch (const std::exception& e) {
                series.error = path + ": " + e.what();
            }
            read.push_back(std::move(series));
        }
        return read;
    }();
    return all;
}

// Registers fn (void(benchmark::State&, bench::Shape)) as NAME/walk,
// NAME/flatStretches and NAME/alternating at kStressSize bars and as
// NAME/<stock>/<bars> for every real series; a real series that could not be
// read fails its benchmarks with the reason.
template <class Fn>
bool registerStress(const std::string& name, Fn fn) {
    const std::pair<const char*, Shape> shapes[] = {
        {"/walk", &randomWalkOfSize}, {"/flatStretches", &flatStretches}, {"/alternating", &alternatingExtremes}};
    for (const auto& [shape, make] : shapes)
        benchmark::RegisterBenchmark((name + shape).c_str(), fn, make)->Arg(kStressSize)->Unit(benchmark::kMillisecond);
    for (const RealSeries& real : realSeries()) {
        const Shape bars = [&real](std::size_t) { return real.bars; };
        benchmark::RegisterBenchmark((name + "/" + real.name).c_str(),
                                     [fn, bars, &real](benchmark::State& state) {
                                         if (!real.error.empty()) {
                                             state.SkipWithError(real.error.c_str());
                                             return;
                                         }
                                         fn(state, bars);
                                     })
            ->Arg(static_cast<std::int64_t>(real.bars.size()))
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}

}  // namespace bench

// Registers `fn` (void(benchmark::State&, bench::Shape)) as NAME/walk/<size>
// for every size and NAME/monotone, NAME/flat, NAME/legs5000 at 10^6 bars.
#define BENCH_SERIES(NAME, fn)                                                                        \
    static const bool NAME##_registered = [] {                                                         \
        auto* walk = benchmark::RegisterBenchmark(#NAME "/walk", fn, &bench::randomWalkOfSize);        \
        for (std::int64_t n : bench::kSizes) walk->Arg(n);                                             \
        walk->Unit(benchmark::kMillisecond);                                                           \
        benchmark::RegisterBenchmark(#NAME "/monotone", fn, &bench::monotone)                          \
            ->Arg(bench::kShapeSize)->Unit(benchmark::kMillisecond);                                   \
        benchmark::RegisterBenchmark(#NAME "/flat", fn, &bench::flat)                                  \
            ->Arg(bench::kShapeSize)->Unit(benchmark::kMillisecond);                                   \
        benchmark::RegisterBenchmark(#NAME "/legs5000", fn, &bench::legsOf5000)                        \
            ->Arg(bench::kShapeSize)->Unit(benchmark::kMillisecond);                                   \
        return true;                                                                                   \
    }()

// The stress series of the simple libraries and their floors (see
// bench::registerStress).
#define BENCH_STRESS(NAME, fn) static const bool NAME##_stress_registered = bench::registerStress(#NAME, fn)
