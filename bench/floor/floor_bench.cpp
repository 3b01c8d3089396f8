// zorvi, merta and talvo against their floor kernels: for each library and
// each of its two benchmark parameter sets, ns per bar of the library
// through its exports with every getter read, of the floor kernel, and the
// ratio, on a 3x10^5-bar random walk and on each real daily series.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/floor/floor_report.h"
#include "bench/floor/parameter_sets.h"
#include "host/price_file.h"
#include "merta/exports.h"
#include "talvo/exports.h"
#include "zorvi/exports.h"

namespace {

constexpr std::int32_t kId = 3;
constexpr std::size_t kWalkBars = 300000;
const char* const kReal[] = {"aapl", "coke", "googl", "tsla", "yhoo"};
// The sets as the report names them: zorvi's and merta's strength lengths,
// talvo's swing bars x stride count x stride.
const char* const kSetNames[][2] = {{"5-30", "10-100"}, {"2x5x3", "3x10x8"}};

struct Series {
    std::string name;
    std::vector<host::PriceBar> bars;
};

// The series of argument k: 0 the random walk, 1... the real series.
const Series& series(std::int64_t k) {
    static const std::vector<Series> all = [] {
        std::vector<Series> s{{"walk", bench::randomWalk(kWalkBars)}};
        for (const char* name : kReal) {
            const std::string path = std::string(FLOOR_SHARED_DATA) + "/" + name + "-daily.csv";
            s.push_back({name, std::ifstream(path) ? host::readPriceFile(path).bars : std::vector<host::PriceBar>{}});
        }
        return s;
    }();
    return all[static_cast<std::size_t>(k)];
}

// The series of the benchmark's arguments, or none (and the run marked as
// an error) when a real series is missing.
const Series* seriesOf(benchmark::State& state) {
    const Series& s = series(state.range(1));
    if (s.bars.empty()) {
        state.SkipWithError(("the real series " + s.name + " is missing from " FLOOR_SHARED_DATA).c_str());
        return nullptr;
    }
    return &s;
}

// Feeds every bar to a fresh kernel, reading its results after each.
template <class Kernel, class Settings>
void runKernel(const Settings& settings, const std::vector<host::PriceBar>& bars) {
    Kernel kernel(settings, bars.size());
    for (const host::PriceBar& p : bars) {
        kernel.add(p.open, p.high, p.low, p.close);
        benchmark::DoNotOptimize(kernel.readings());
    }
}

void BM_ZorviFloor(benchmark::State& state) {
    const std::size_t set = static_cast<std::size_t>(state.range(0));
    const Series* s = seriesOf(state);
    if (s == nullptr) return;
    const auto& bars = s->bars;
    floorkernel::compareWithFloor(
        state, bars.size(), {"zorvi", kSetNames[0][set], s->name, 0, 0}, [&] { floorkernel::zorviInit(set, kId); },
        [&] {
            for (std::size_t i = 0; i < bars.size(); ++i) {
                const auto b = static_cast<std::int32_t>(i + 1);
                Zorvi_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, kId);
                benchmark::DoNotOptimize(Zorvi_CALC(b, kId));
                zorvi::exports::forEachGetter([](auto getter) { benchmark::DoNotOptimize(getter(kId)); });
            }
        },
        [&] { runKernel<floorkernel::ZorviFloor>(floorkernel::kZorviSets[set], bars); });
}

void BM_MertaFloor(benchmark::State& state) {
    const std::size_t set = static_cast<std::size_t>(state.range(0));
    const Series* s = seriesOf(state);
    if (s == nullptr) return;
    const auto& bars = s->bars;
    floorkernel::compareWithFloor(
        state, bars.size(), {"merta", kSetNames[0][set], s->name, 0, 0}, [&] { floorkernel::mertaInit(set, kId); },
        [&] {
            for (std::size_t i = 0; i < bars.size(); ++i) {
                const auto b = static_cast<std::int32_t>(i + 1);
                Merta_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, kId);
                benchmark::DoNotOptimize(Merta_CALC(b, kId));
                merta::exports::forEachGetter([](auto getter) { benchmark::DoNotOptimize(getter(kId)); });
            }
        },
        [&] { runKernel<floorkernel::MertaFloor>(floorkernel::kMertaSets[set], bars); });
}

void BM_TalvoFloor(benchmark::State& state) {
    const std::size_t set = static_cast<std::size_t>(state.range(0));
    const Series* s = seriesOf(state);
    if (s == nullptr) return;
    const auto& bars = s->bars;
    floorkernel::compareWithFloor(
        state, bars.size(), {"talvo", kSetNames[1][set], s->name, 0, 0}, [&] { floorkernel::talvoInit(set, kId); },
        [&] {
            for (std::size_t i = 0; i < bars.size(); ++i) {
                const auto b = static_cast<std::int32_t>(i + 1);
                Talvo_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, kId);
                benchmark::DoNotOptimize(Talvo_CALC(b, kId));
                talvo::exports::forEachGetter([](auto getter) { benchmark::DoNotOptimize(getter(kId)); });
            }
        },
        [&] { runKernel<floorkernel::TalvoFloor>(floorkernel::kTalvoSets[set], bars); });
}

// Arguments: the parameter set (0 or 1) and the series
// (0: the random walk, 1-5: aapl, coke, googl, tsla, yhoo).
#define FLOOR_BENCHMARK(fn)                                   \
    BENCHMARK(fn)                                             \
        ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})           \
        ->ArgNames({"set", "series"})                         \
        ->UseManualTime()                                     \
        ->Unit(benchmark::kMillisecond)
FLOOR_BENCHMARK(BM_ZorviFloor);
FLOOR_BENCHMARK(BM_MertaFloor);
FLOOR_BENCHMARK(BM_TalvoFloor);

}  // namespace
