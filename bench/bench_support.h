// What every library's benchmark shares: reproducible price series (a random
// walk and the shapes that make windows and searches look far back) and a
// count of the bytes the heap holds, for bytes per stored bar. The way each
// benchmark drives its bars and reports its figures is series_bench.h.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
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

using Shape = std::vector<host::PriceBar> (*)(std::size_t);

// Bytes currently allocated through operator new (the benchmark binary
// replaces the global allocator to count them).
std::size_t heapBytes();

}  // namespace bench

