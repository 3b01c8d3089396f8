// Every library's warm-up, as its header derives it from its stages and the
// host asks it, held to what CALC does on the real series fed in order: the
// queried number of bars at the start are in warm-up and, where CALC reports
// readiness, every later bar is ready. So the formula cannot drift from the
// computation it describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "frame/warm_up.h"
#include "host/bound_library.h"
#include "host/library_description.h"
#include "tests/support/real_series.h"
#include "tests/support/warm_up.h"

namespace {

using host::BoundLibrary;
using host::LibraryDescription;

// Longer than any warm-up below that ends, short enough to stay cheap.
constexpr std::size_t kBars = 400;

// The description's second parameter set (the contract test's).
constexpr const char* kAlternative = "alternative";

struct Case {
    const char* library;
    const char* params;  // name=value pairs over the defaults ("" the defaults), or kAlternative
    std::int64_t warmUp;  // what the query gives: pinned, so a change to the formula shows here too
    // Where CALC gives a value computed from the prices: whether the first
    // bar past the warm-up shows in CALC (yolta's code) or may give what a
    // bar computing nothing gives (gavri's bar without a swing event).
    bool firstComputedShows = true;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.library << " " << c.params; }

constexpr std::int64_t kNever = frame::kWarmUpNeverEnds;

const Case kCases[] = {
    // dunra, fenco: ready once the range window holds twice its length, from bar 6.
    {"dunra", "", 40},
    {"dunra", kAlternative, 10},
    {"dunra", "rangeLength=1", 5},
    {"dunra", "rangeLength=-2147483648", 5},
    {"dunra", "rangeLength=2147483647", 4294967294},
    {"fenco", "", 40},
    {"fenco", kAlternative, 14},
    {"fenco", "rangeLength=0", 5},
    // gavri: bar 1 alone, with no bar before it.
    {"gavri", "", 1, false},
    {"gavri", kAlternative, 1, false},
    // zorvi, talvo: fixed by their stages.
    {"zorvi", "", 68},
    {"zorvi", kAlternative, 68},
    {"zorvi", "strengthMaxLength=150,confirmLookback=200", 68},
    {"talvo", "", 43},
    {"talvo", kAlternative, 43},
    // merta: the peak-out levels, the longest strength window or the
    // confirmation's look-back, whichever comes last.
    {"merta", "", 68},
    {"merta", kAlternative, 101},
    {"merta", "confirmLookback=120", 122},
    {"merta", "strengthMaxLength=2147483647", 2147483648},
    {"merta", "confirmLookback=2147483647", 2147483649},
    // yolta, ebrin: the stretched stochastic's lookback, L - 1 bars.
    {"yolta", "", 14},
    {"yolta", kAlternative, 79},
    {"yolta", "stride=0", kNever},
    {"ebrin", "", 14},
    {"ebrin", kAlternative, 79},
    {"ebrin", "stride=1,strideCount=1", 0},
    {"ebrin", "strideCount=-4", kNever},
    {"ebrin", "stride=65536,strideCount=65536", 4294967295},
};

class WarmUp : public ::testing::TestWithParam<Case> {};

TEST_P(WarmUp, QueriedLengthIsWhatCalcDoesOnRealSeries) {
    SKIP_WITHOUT_REAL_SERIES();
    const Case& c = GetParam();
    const LibraryDescription* desc = host::findLibrary(c.library);
    ASSERT_NE(desc, nullptr) << c.library;
    const BoundLibrary lib(*desc, std::string(SUITE_LIBRARY_DIR) + "/lib" + desc->name + ".so");
    const std::string text = std::string(c.params) == kAlternative ? desc->alternativeParams : c.params;
    const std::vector<host::Value> params = host::parseParams(*desc, text);

    const std::int64_t warmUp = host::warmUpBars(*desc, params);
    EXPECT_EQ(warmUp, c.warmUp);

    for (const fixture::RealSeries& series : fixture::realSeries()) {
        const std::size_t n = std::min(kBars, series.bars.size());
        ASSERT_GT(n, std::size_t{200}) << series.name;
        const std::int32_t id = 9;
        ASSERT_EQ(lib.init(params, id), 1);
        for (std::size_t k = 0; k < n; ++k) {
            const auto b = static_cast<std::int32_t>(k + 1);
            ASSERT_EQ(lib.data(series.bars[k], b, id), 1);
            const std::int32_t result = lib.calc(b, id);
            const bool inWarmUp = fixture::calcInWarmUp(*desc, result);
            if (b <= warmUp) {
                ASSERT_TRUE(inWarmUp) << series.name << ": CALC(" << b << ") = " << result;
            } else if (host::calcReportsWarmUp(*desc) || (c.firstComputedShows && b == warmUp + 1)) {
                ASSERT_FALSE(inWarmUp) << series.name << ": CALC(" << b << ") = " << result;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLibrary, WarmUp, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = std::string(info.param.library) + "_" + std::to_string(info.index);
                             return name;
                         });

}  // namespace
