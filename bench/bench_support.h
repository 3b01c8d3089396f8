// What every library's benchmark shares: reproducible price series (a random
// walk and the shapes that make windows and searches look far back, the
// stress series and the real daily series), the floor each library is
// measured against, and a count of the bytes the heap holds, for bytes per
// stored bar. The way each benchmark drives its bars and reports its figures
// is series_bench.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/price_bar.h"

namespace bench {

// n daily bars of a random walk starting at 100, the same for a given seed.
inline std::vector<host::PriceBar> randomWalk(std::size_t n, std::uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 0.01);
    std::vector<host::PriceBar> bars;
    bars.reserve(n);
    double close = 100.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double open = close;
        close = open * std::exp(step(rng));
        const double high = std::fmax(open, close) * (1.0 + std::fabs(step(rng)) * 0.5);
        const double low = std::fmin(open, close) * (1.0 - std::fabs(step(rng)) * 0.5);
        bars.push_back({static_cast<float>(open), static_cast<float>(high), static_cast<float>(low),
                        static_cast<float>(close)});
    }
    return bars;
}

inline std::vector<host::PriceBar> randomWalkOfSize(std::size_t n) { return randomWalk(n); }

// A bar moving from `from` to `to` (its open and close), with a wick of
// 0.25 on either side.
inline host::PriceBar moving(double from, double to) {
    return {static_cast<float>(from), static_cast<float>(std::fmax(from, to) + 0.25),
            static_cast<float>(std::fmin(from, to) - 0.25), static_cast<float>(to)};
}

// n bars moving by `step` per bar from `start`.
inline std::vector<host::PriceBar> trend(std::size_t n, double start, double step) {
    std::vector<host::PriceBar> bars;
    bars.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double open = start + step * static_cast<double>(i);
        bars.push_back(moving(open, open + step / 2));
    }
    return bars;
}

// A steady rise, every bar above the one before.
inline std::vector<host::PriceBar> monotone(std::size_t n) { return trend(n, 100.0, 0.01); }

// Every bar the same, closing above its open: an outside bar each time.
inline std::vector<host::PriceBar> flat(std::size_t n) {
    return std::vector<host::PriceBar>(n, host::PriceBar{100.0f, 101.0f, 99.0f, 100.5f});
}

// A zigzag of 5000 rising and 5000 falling bars.
inline std::vector<host::PriceBar> legsOf5000(std::size_t n) {
    std::vector<host::PriceBar> bars;
    bars.reserve(n);
    double price = 100.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double step = (i / 5000) % 2 == 0 ? 0.01 : -0.01;
        bars.push_back(moving(price, price + step));
        price += step;
    }
    return bars;
}

// A random walk that stops for long flat stretches: 2000 bars of walk, then
// 2000 bars all at the last close (high, low, open and close equal), and so
// on. Every range and every stochastic span in a flat stretch is 0.
inline std::vector<host::PriceBar> flatStretches(std::size_t n) {
    auto bars = randomWalk(n);
    for (std::size_t start = 2000; start < n; start += 4000) {
        const float level = bars[start - 1].close;
        for (std::size_t i = start; i < std::min(n, start + 2000); ++i) bars[i] = {level, level, level, level};
    }
    return bars;
}

// Bars alternating between two extremes: a wide bar spanning 50 to 150 and
// a narrow one near 100, closing high and low by turns, so that every range
// is capped or far below its mean and every swing turns.
inline std::vector<host::PriceBar> alternatingExtremes(std::size_t n) {
    std::vector<host::PriceBar> bars;
    bars.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 2 == 0)
            bars.push_back({60.0f, 150.0f, 50.0f, (i / 2) % 2 == 0 ? 145.0f : 55.0f});
        else
            bars.push_back({100.5f, 101.0f, 99.0f, 99.5f});
    }
    return bars;
}

// A series for a number of bars (a real series ignores the number: it is
// its length).
using Shape = std::function<std::vector<host::PriceBar>(std::size_t)>;

// The real daily series the stress benchmarks run on, in the shared data
// folder beside the source tree.
inline const char* const kRealSeries[] = {"aapl", "coke", "googl", "tsla", "yhoo"};

// The floor of a library: the benchmark, timed in the same run, whose
// nanoseconds per bar the summary divides the library's by. Filed by
// BENCH_FLOOR; a library without one shows no floor.
inline std::map<std::string, std::string>& floors() {
    static std::map<std::string, std::string> table;
    return table;
}

inline bool fileFloor(const std::string& library, const std::string& floor) {
    floors()[library] = floor;
    return true;
}

// Bytes currently allocated through operator new (the benchmark binary
// replaces the global allocator to count them).
std::size_t heapBytes();

}  // namespace bench

// Files FLOOR (a benchmark name) as the floor of LIBRARY (a benchmark name).
#define BENCH_FLOOR(LIBRARY, FLOOR) \
    static const bool LIBRARY##_floor_filed = bench::fileFloor(#LIBRARY, #FLOOR)

