// No library's work per bar grows with the distance to an odd price.
//
// A price that compares false with everything (NaN), one that nothing
// exceeds (infinity) or one that nothing undercuts (zero) can leave a
// backward scan without a record that stops it, so that every later bar
// scans back to the odd one. Such a scan is invisible in the results; it
// shows only in the work done. The measure here is exact and the same on
// every run: the count of records the library's bar series hands out (a
// measuring build of each library counts them, tests/stall/CMakeLists.txt).
//
// Each library is driven through its exports, as a script drives it, over
// 10^5 rising, falling, flat or long-leg bars with one odd price (NaN,
// infinity, zero; in the high, the low, the close or the whole bar) at the
// start, right after a swing pivot or in mid-trend. The records read per bar
// over the second half of the series, once the odd price lies far behind,
// must stay within a small factor of the same series without the odd price
// and of a random walk. A scan that reaches back to the odd price would
// read tens of thousands of records per bar there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/bound_library.h"
#include "host/library_description.h"
#include "host/module.h"
#include "host/price_bar.h"
#include "host/simulation.h"

namespace {

using host::PriceBar;

constexpr std::size_t kBars = 100000;
// How many times the records read per bar may exceed the larger of the two
// references. The references differ from the series measured in where its
// legs turn, not in how far any scan reaches, so a bounded scan stays well
// inside; one that runs back to the odd price exceeds it a thousandfold.
constexpr double kFactor = 2.0;

// ---- Series.

// A bar moving from `from` to `to` (its open and close), with a wick of
// 0.25 on either side.
PriceBar moving(double from, double to) {
    return {static_cast<float>(from), static_cast<float>(std::max(from, to) + 0.25),
            static_cast<float>(std::min(from, to) - 0.25), static_cast<float>(to)};
}

std::vector<PriceBar> trend(std::size_t n, double start, double step) {
    std::vector<PriceBar> bars;
    for (std::size_t i = 0; i < n; ++i) {
        const double open = start + step * static_cast<double>(i);
        bars.push_back(moving(open, open + step / 2));
    }
    return bars;
}

struct Shape {
    const char* name;
    double start;
    double direction;  // of its first bars: +1 or -1
    std::function<std::vector<PriceBar>(std::size_t)> bars;
};

const Shape kShapes[] = {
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
};

// A random walk of small steps from 100, the same on every run.
std::vector<PriceBar> randomWalk(std::size_t n) {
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

Layout layout(const Shape& shape, Place place) {
    switch (place) {
    case Place::Start:
        return {{}, 1};
    case Place::MidTrend:
        return {{}, 50};
    case Place::AfterPivot: {
        const double d = shape.direction;
        std::vector<PriceBar> prefix = trend(20, shape.start - 2.0 * d, d);
        // Back to 1.5 beyond the shape's start: its last bar is the pivot.
        for (const PriceBar& b : trend(20, shape.start + 18.0 * d, -d)) prefix.push_back(b);
        const std::size_t odd = prefix.size();
        return {std::move(prefix), odd};
    }
    }
    return {{}, 1};
}

enum class Field { High, Low, Close, Bar };

struct Oddity {
    const char* name;
    float value;
};

const Oddity kOddities[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"Infinity", std::numeric_limits<float>::infinity()},
    {"Zero", 0.0f},
};

void spoil(PriceBar& b, Field field, float value) {
    switch (field) {
    case Field::High: b.high = value; break;
    case Field::Low: b.low = value; break;
    case Field::Close: b.close = value; break;
    case Field::Bar: b = PriceBar{value, value, value, value}; break;
    }
}

const char* fieldName(Field f) {
    switch (f) {
    case Field::High: return "high";
    case Field::Low: return "low";
    case Field::Close: return "close";
    case Field::Bar: return "bar";
    }
    return "";
}

const char* placeName(Place p) {
    switch (p) {
    case Place::Start: return "at the start";
    case Place::AfterPivot: return "after a pivot";
    case Place::MidTrend: return "mid-trend";
    }
    return "";
}

// ---- Driving a measuring build.

// How each bar from bar 2 on reaches the instance: once, complete; or first
// half-formed and then complete, with a CALC after each update.
enum class Feed { Once, Forming };

class Counted {
public:
    explicit Counted(const host::LibraryDescription& desc)
        : path_(std::string(SUITE_COUNTED_DIR) + "/lib" + desc.name + ".so"),
          lib_(desc, path_),
          module_(path_),
          reads_(reinterpret_cast<std::uint64_t (*)()>(module_.symbol("Counted_RecordReads"))),
          params_(host::defaultParams(desc)) {}

    // Records read per bar over the second half of the bars, each update of
    // a bar stored, computed and read through every getter, as a script does.
    double readsPerBar(const std::vector<PriceBar>& bars, Feed feed = Feed::Once) const {
        constexpr std::int32_t id = 5;
        lib_.init(params_, id);
        const std::size_t half = bars.size() / 2;
        std::uint64_t before = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (i == half) before = reads_();
            const auto b = static_cast<std::int32_t>(i + 1);
            const int steps = feed == Feed::Forming && b > 1 ? 2 : 1;
            for (int step = 1; step <= steps; ++step) {
                lib_.data(host::formingBar(bars[i], step, steps), b, id);
                lib_.calc(b, id);
                for (std::size_t g = 0; g < lib_.desc().getters.size(); ++g) lib_.get(g, b, 2.0f, id);
            }
        }
        return static_cast<double>(reads_() - before) / static_cast<double>(bars.size() - half);
    }

private:
    std::string path_;
    host::BoundLibrary lib_;
    host::Module module_;
    std::uint64_t (*reads_)();
    std::vector<host::Value> params_;
};

struct Case {
    const host::LibraryDescription* library;
    const Shape* shape;
};

class BoundedScans : public ::testing::TestWithParam<Case> {};

TEST_P(BoundedScans, OddPriceLeavesWorkPerBarBounded) {
    const Counted lib(*GetParam().library);
    const Shape& shape = *GetParam().shape;
    const double walk = lib.readsPerBar(randomWalk(kBars));

    for (Place place : {Place::Start, Place::AfterPivot, Place::MidTrend}) {
        Layout l = layout(shape, place);
        std::vector<PriceBar> clean = l.prefix;
        for (const PriceBar& b : shape.bars(kBars)) clean.push_back(b);
        const double plain = lib.readsPerBar(clean);
        EXPECT_LE(plain, kFactor * walk) << shape.name << " without an odd price, " << placeName(place)
                                          << " layout: records read per bar against " << walk
                                          << " on a random walk";
        const double bound = kFactor * std::max(plain, walk);
        for (const Oddity& odd : kOddities) {
            for (Field field : {Field::High, Field::Low, Field::Close, Field::Bar}) {
                std::vector<PriceBar> bars = clean;
                spoil(bars[l.odd], field, odd.value);
                EXPECT_LE(lib.readsPerBar(bars), bound)
                    << shape.name << " with a " << odd.name << " " << fieldName(field) << " " << placeName(place)
                    << " (bar " << l.odd + 1 << "): records read per bar against " << plain
                    << " without it and " << walk << " on a random walk";
            }
        }
        // Bars that form before they complete: a repeated CALC of the
        // forming bar scans no further than the first.
        const double formingPlain = lib.readsPerBar(clean, Feed::Forming);
        for (const Oddity& odd : kOddities) {
            std::vector<PriceBar> bars = clean;
            spoil(bars[l.odd], Field::Bar, odd.value);
            EXPECT_LE(lib.readsPerBar(bars, Feed::Forming), kFactor * formingPlain)
                << shape.name << " formed in two updates per bar, with a " << odd.name << " bar " << placeName(place)
                << " (bar " << l.odd + 1 << "): records read per bar against " << formingPlain << " without it";
        }
    }
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const host::LibraryDescription* desc : host::allLibraries()) {
        for (const Shape& shape : kShapes) cases.push_back({desc, &shape});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, BoundedScans, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.library->name + std::string(info.param.shape->name);
                         });

}  // namespace
