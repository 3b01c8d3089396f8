// What every library's benchmark shares: a reproducible random-walk price
// series and a count of the bytes the heap holds, for bytes per stored bar.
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

// Bytes currently allocated through operator new (the benchmark binary
// replaces the global allocator to count them).
std::size_t heapBytes();

}  // namespace bench
