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
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/bound_library.h"
#include "host/library_description.h"
#include "host/module.h"
#include "host/price_bar.h"
#include "host/simulation.h"
#include "tests/stall/odd_series.h"

namespace {

using host::PriceBar;
using namespace stall;

constexpr std::size_t kBars = 100000;
// How many times the records read per bar may exceed the larger of the two
// references. The references differ from the series measured in where its
// legs turn, not in how far any scan reaches, so a bounded scan stays well
// inside; one that runs back to the odd price exceeds it a thousandfold.
constexpr double kFactor = 2.0;
// And by how many records per bar besides: a series that reads a handful of
// records per bar can read twice that where its legs turn differently, which
// says nothing of a scan's reach; a scan back to the odd price adds tens of
// thousands.
constexpr double kSlack = 8.0;

// ---- Driving a measuring build.

// How each bar from bar 2 on reaches the instance: once, complete; or first
// half-formed and then complete, with a CALC after each update.
enum class Feed { Once, Forming };

// A measuring build of one library, loaded by file name and bound through
// its host description as the host loads it, with its count of records read.
class Counted {
public:
    Counted(const host::LibraryDescription& desc, std::vector<host::Value> params)
        : path_(std::string(SUITE_COUNTED_DIR) + "/lib" + desc.name + ".so"),
          lib_(desc, path_),
          module_(path_),
          reads_(reinterpret_cast<std::uint64_t (*)()>(module_.symbol("Counted_RecordReads"))),
          params_(std::move(params)) {}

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

// The library's default parameters, or the second set its description
// gives (other swing lengths, inside bars left out, other windows).
enum class Params { Defaults, Alternative };

struct Case {
    const host::LibraryDescription* library;
    const Shape* shape;
    Params params;
};

class BoundedScans : public ::testing::TestWithParam<Case> {};

TEST_P(BoundedScans, OddPriceLeavesWorkPerBarBounded) {
    const host::LibraryDescription& desc = *GetParam().library;
    const Counted lib(desc, GetParam().params == Params::Defaults ? host::defaultParams(desc)
                                                                  : host::parseParams(desc, desc.alternativeParams));
    const Shape& shape = *GetParam().shape;
    const double walk = lib.readsPerBar(randomWalk(kBars));

    // Each place meets every oddity, and each oddity a different part of the
    // bar at each place, so every part of a bar and every oddity is tried in
    // turn without running every combination at every place: a scan that
    // reaches back to an odd price does so from any of them. The first row
    // is the original stall: a NaN high on bar 2 before a steady rise.
    const Place places[] = {Place::Start, Place::AfterPivot, Place::MidTrend};
    const Field fields[] = {Field::High, Field::Low, Field::Close, Field::Bar};
    for (std::size_t p = 0; p < std::size(places); ++p) {
        const Place place = places[p];
        const Layout l = layout(shape, place);
        const std::vector<PriceBar> clean = unspoiled(shape, l, kBars);
        const double plain = lib.readsPerBar(clean);
        EXPECT_LE(plain, kFactor * walk + kSlack) << shape.name << " without an odd price, " << placeName(place)
                                          << " layout: records read per bar against " << walk
                                          << " on a random walk";
        const double bound = kFactor * std::max(plain, walk) + kSlack;
        for (std::size_t o = 0; o < std::size(kOddities); ++o) {
            const Oddity& odd = kOddities[o];
            const Field field = fields[(p + o) % std::size(fields)];
            std::vector<PriceBar> bars = clean;
            spoil(bars[l.odd], field, odd.value);
            EXPECT_LE(lib.readsPerBar(bars), bound)
                << shape.name << " with a " << odd.name << " " << fieldName(field) << " " << placeName(place)
                << " (bar " << l.odd + 1 << "): records read per bar against " << plain << " without it and "
                << walk << " on a random walk";
        }
        // Bars that form before they complete: a repeated CALC of the
        // forming bar scans no further than the first.
        if (GetParam().params != Params::Defaults) continue;
        const double formingPlain = lib.readsPerBar(clean, Feed::Forming);
        const Oddity& odd = kOddities[p % std::size(kOddities)];
        std::vector<PriceBar> bars = clean;
        spoil(bars[l.odd], Field::Bar, odd.value);
        EXPECT_LE(lib.readsPerBar(bars, Feed::Forming), kFactor * formingPlain + kSlack)
            << shape.name << " formed in two updates per bar, with a " << odd.name << " bar " << placeName(place)
            << " (bar " << l.odd + 1 << "): records read per bar against " << formingPlain << " without it";
    }
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const host::LibraryDescription* desc : host::allLibraries()) {
        for (const Shape& shape : kShapes) {
            for (Params params : {Params::Defaults, Params::Alternative}) cases.push_back({desc, &shape, params});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, BoundedScans, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.library->name + std::string(info.param.shape->name) +
                                    (info.param.params == Params::Defaults ? "" : "Alternative");
                         });

}  // namespace
