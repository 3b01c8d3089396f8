// Series with one odd price, for measuring how far the libraries' backward
// scans reach: rising, falling, flat and long-leg bars, a random walk to
// compare with, and where and how the odd price spoils one bar.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "host/price_bar.h"

namespace stall {

using host::PriceBar;

// A bar moving from `from` to `to` (its open and close), with a wick of
// 0.25 on either side.
inline PriceBar moving(double from, double to) {
    return {static_cast<float>(from), static_cast<float>(std::max(from, to) + 0.25),
            static_cast<float>(std::min(from, to) - 0.25), static_cast<float>(to)};
}

inline std::vector<PriceBar> trend(std::size_t n, double start, double step) {
    std::vector<PriceBar> bars;
    for (std::size_t i = 0; i < n; ++i) {
        const double open = start + step * static_cast<double>(i);
        bars.push_back(moving(open, open + step / 2));
    }
    return bars;
}

// A random walk of small steps from 100, the same on every run.
inline std::vector<PriceBar> randomWalk(std::size_t n) {
    std::mt19937 rng(7);
    std::vector<PriceBar> bars;
    double price = 100.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double step = (static_cast<double>(rng() % 2001) - 1000.0) * 1e-6 * price;
        const double wick = static_cast<double>(rng() % 1001) * 2e-6 * price;
        PriceBar b = moving(price, price + step);
        b.high = static_cast<float>(std::max(price, price + step) + wick);
        b.low = static_cast<float>(std::min(price, price + step) - wick);
        bars.push_back(b);
        price += step;
    }
    return bars;
}

struct Shape {
    const char* name;
    double start;      // the open of its first bar
    double direction;  // of its first bars: +1 or -1
    std::function<std::vector<PriceBar>(std::size_t)> bars;
};

inline const Shape kShapes[] = {
    {"Rise", 100.0, 1.0, [](std::size_t n) { return trend(n, 100.0, 0.01); }},
    {"Fall", 2000.0, -1.0, [](std::size_t n) { return trend(n, 2000.0, -0.01); }},
    // Every bar alike, closing above its open.
    {"Flat", 100.0, 1.0, [](std::size_t n) { return std::vector<PriceBar>(n, PriceBar{100.0f, 101.0f, 99.0f, 100.5f}); }},
    // A zigzag of 5000 rising and 5000 falling bars.
    {"Legs", 100.0, 1.0,
     [](std::size_t n) {
         std::vector<PriceBar> bars;
         double price = 100.0;
         for (std::size_t i = 0; i < n; ++i) {
             const double step = (i / 5000) % 2 == 0 ? 0.01 : -0.01;
             bars.push_back(moving(price, price + step));
             price += step;
         }
         return bars;
     }},
    // A fall to a swing low on a wide bar, an inside bar right after it
    // reaching almost to the wide bar's high, then a long climb that stays
    // under the inside bar's high: where inside bars extend no leg, the high
    // search starting at the inside bar finds no bar that reaches it.
    {"UnderSpike", 200.0, -1.0,
     [](std::size_t n) {
         std::vector<PriceBar> bars = trend(10, 200.0, -1.0);
         bars.push_back({189.0f, 300.0f, 180.0f, 185.0f});
         bars.push_back({185.0f, 299.0f, 181.0f, 186.0f});
         bars.push_back(moving(184.0, 183.0));
         for (const PriceBar& b : trend(n - bars.size(), 183.5, 0.001)) bars.push_back(b);
         return bars;
     }},
    // A random walk: the odd price among turns at every scale.
    {"Walk", 100.0, 1.0, [](std::size_t n) { return randomWalk(n); }},
};

// Where the odd price goes.
enum class Place { Start, AfterPivot, MidTrend };

// The bars before the shape, and the position of the odd bar: bar 2; the
// first bar of the shape, right after a swing pivot that a 20-bar move with
// the shape's direction and a 20-bar move back end on (a swing low before a
// rise, a swing high before a fall); bar 51, inside the shape's first leg.
struct Layout {
    std::vector<PriceBar> prefix;
    std::size_t odd;
};

inline Layout layout(const Shape& shape, Place place) {
    switch (place) {
    case Place::Start:
        return {{}, 1};
    case Place::MidTrend:
        return {{}, 50};
    case Place::AfterPivot: {
        const double d = shape.direction;
        std::vector<PriceBar> prefix = trend(20, shape.start - 2.0 * d, d);
        // The move back closes 1.5 past the shape's start (below it before a
        // rise, above it before a fall), so its last bar is the pivot.
        for (const PriceBar& b : trend(20, shape.start + 18.0 * d, -d)) prefix.push_back(b);
        const std::size_t odd = prefix.size();
        return {std::move(prefix), odd};
    }
    }
    return {{}, 1};
}

// The layout's prefix followed by n bars of the shape, nothing spoiled yet.
inline std::vector<PriceBar> unspoiled(const Shape& shape, const Layout& l, std::size_t n) {
    std::vector<PriceBar> bars = l.prefix;
    for (const PriceBar& b : shape.bars(n)) bars.push_back(b);
    return bars;
}

enum class Field { High, Low, Close, Bar };

struct Oddity {
    const char* name;
    float value;
};

inline const Oddity kOddities[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"Infinity", std::numeric_limits<float>::infinity()},
    {"Zero", 0.0f},
};

inline void spoil(PriceBar& b, Field field, float value) {
    switch (field) {
    case Field::High: b.high = value; break;
    case Field::Low: b.low = value; break;
    case Field::Close: b.close = value; break;
    case Field::Bar: b = PriceBar{value, value, value, value}; break;
    }
}

inline const char* fieldName(Field f) {
    switch (f) {
    case Field::High: return "high";
    case Field::Low: return "low";
    case Field::Close: return "close";
    case Field::Bar: return "bar";
    }
    return "";
}

inline const char* placeName(Place p) {
    switch (p) {
    case Place::Start: return "at the start";
    case Place::AfterPivot: return "after a pivot";
    case Place::MidTrend: return "mid-trend";
    }
    return "";
}

}  // namespace stall
