// INIT parameters outside their domain, for every library through its
// exports, loaded by file name as the host loads them. Each case feeds the
// sample bars to an instance built with the odd value and pins what the
// library defines for it: the same results as an in-domain value, a warm-up
// that never ends, or, where the arithmetic itself gives it, a reading that
// is not finite. Every run also holds every CALC to the results its library
// documents; under the sanitizer build any read outside the series, signed
// overflow or out-of-range conversion stops the run.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/bound_library.h"
#include "host/library_description.h"
#include "host/price_file.h"
#include "tests/support/fixture.h"
#include "tests/support/warm_up.h"

namespace {

using host::BoundLibrary;
using host::GetterArgs;
using host::LibraryDescription;

// More than every warm-up of the default parameters, fewer than the longest
// windows below.
constexpr std::int32_t kBars = 400;

const std::vector<host::PriceBar>& sampleBars() {
    static const std::vector<host::PriceBar> bars = [] {
        auto all = fixture::sampleBars();
        all.resize(kBars);
        return all;
    }();
    return bars;
}

// What CALC reports over the run.
enum class Calc {
    Documented,  // only results the library documents
    NeverReady,  // every CALC gives a warm-up result (tests/support/warm_up.h)
    Ready,       // the warm-up ends: some CALC gives the ready result
};

// What the float readings are.
enum class Readings {
    Finite,     // every float reading is a finite number
    NotFinite,  // some reading is not finite, as the arithmetic gives it
};

struct Case {
    const char* library;
    const char* params;  // name=value pairs; the others keep their defaults
    const char* like;    // in-domain parameters giving the same run, or nullptr
    Calc calc;
    Readings readings;
    const char* silent = "";  // getters that read 0 after every CALC of the run
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.library << " " << c.params; }

#define MIN32 "-2147483648"
#define MAX32 "2147483647"

constexpr Calc Any = Calc::Documented;
constexpr Calc Never = Calc::NeverReady;
constexpr Calc Ready = Calc::Ready;
constexpr Readings Finite = Readings::Finite;
constexpr Readings NotFinite = Readings::NotFinite;

// talvo's permission levels: an up or down vote with the stretched
// stochastic's permission.
constexpr const char* kNoPermission = "Talvo_Lperm1,Talvo_Sperm1";

const Case kCases[] = {
    // dunra: a length below 1 counts as 1; a window longer than the series
    // never ends its warm-up; the averages never reach past the first bar.
    {"dunra", "rangeLength=1", nullptr, Ready, Finite},
    {"dunra", "rangeLength=0", "rangeLength=1", Ready, Finite},
    {"dunra", "rangeLength=-7", "rangeLength=1", Ready, Finite},
    {"dunra", "rangeLength=" MIN32, "rangeLength=1", Ready, Finite},
    {"dunra", "rangeLength=401", nullptr, Never, Finite},
    {"dunra", "rangeLength=" MAX32, "rangeLength=401", Never, Finite},
    {"dunra", "averageLength1=0", "averageLength1=1", Ready, Finite},
    {"dunra", "averageLength1=" MIN32, "averageLength1=1", Ready, Finite},
    {"dunra", "averageLength2=-3", "averageLength2=1", Ready, Finite},
    {"dunra", "averageLength1=1,averageLength2=0", "averageLength1=1,averageLength2=1", Ready, Finite},
    {"dunra", "averageLength1=" MAX32, "averageLength1=400", Ready, Finite},
    {"dunra", "averageLength2=" MAX32, "averageLength2=400", Ready, Finite},
    {"dunra", "flag=" MIN32, "flag=0", Ready, Finite},

    // fenco: as dunra's range statistics.
    {"fenco", "rangeLength=1", nullptr, Ready, Finite},
    {"fenco", "rangeLength=0", "rangeLength=1", Ready, Finite},
    {"fenco", "rangeLength=" MIN32, "rangeLength=1", Ready, Finite},
    {"fenco", "rangeLength=401", nullptr, Never, Finite},
    {"fenco", "rangeLength=" MAX32, "rangeLength=401", Never, Finite},
    {"fenco", "flag=" MAX32, "flag=1", Ready, Finite},

    // gavri: every count below 1 confirms a pivot as 0 does; a count longer
    // than the series confirms none.
    {"gavri", "swingBars=0", nullptr, Ready, Finite},
    {"gavri", "swingBars=-1", "swingBars=0", Ready, Finite},
    {"gavri", "swingBars=" MIN32, "swingBars=0", Ready, Finite},
    {"gavri", "swingBars=401", nullptr, Never, Finite},
    {"gavri", "swingBars=" MAX32, "swingBars=401", Never, Finite},
    {"gavri", "useInsideBars=256", "useInsideBars=0", Ready, Finite},
    {"gavri", "useInsideBars=-1", "useInsideBars=1", Ready, Finite},
    {"gavri", "useInsideBars=" MIN32, "useInsideBars=0", Ready, Finite},

    // zorvi.
    {"zorvi", "swingBars=" MIN32, "swingBars=0", Ready, Finite},
    {"zorvi", "swingBars=" MAX32, "swingBars=401", Ready, Finite},
    {"zorvi", "swingFlag=" MIN32, "swingFlag=0", Ready, Finite},
    {"zorvi", "param3=" MIN32 ",param4=" MAX32, "param3=0,param4=0", Ready, Finite},
    // Look-back length 0 divides by its square root, 0: the strengths are
    // infinite and the oscillator is not a number. A negative length has no
    // square root and never counts, so below 0 is as 0.
    {"zorvi", "strengthMinLength=0", nullptr, Ready, NotFinite},
    {"zorvi", "strengthMinLength=" MIN32, "strengthMinLength=0", Ready, NotFinite},
    {"zorvi", "strengthMinLength=" MAX32, "strengthMinLength=401", Ready, Finite},
    // A significance window below 1 has no values to judge a peak by: no
    // peak passes.
    {"zorvi", "strengthMaxLength=0", nullptr, Ready, Finite, "Zorvi_HPeak"},
    {"zorvi", "strengthMaxLength=" MIN32, "strengthMaxLength=0", Ready, Finite},
    {"zorvi", "strengthMaxLength=" MAX32, "strengthMaxLength=401", Ready, Finite},
    // A negative alignment window pairs no pivot with a peak; one of at
    // least confirmLookback leaves no distance to confirm at.
    {"zorvi", "alignBars=" MIN32, "alignBars=-1", Ready, Finite, "Zorvi_PosD,Zorvi_NegD"},
    {"zorvi", "alignBars=" MAX32, "alignBars=401", Ready, Finite, "Zorvi_PosD,Zorvi_NegD"},
    {"zorvi", "confirmLookback=" MIN32, "confirmLookback=0", Ready, Finite, "Zorvi_PosD,Zorvi_NegD"},
    {"zorvi", "confirmLookback=2", nullptr, Ready, Finite, "Zorvi_PosD,Zorvi_NegD,Zorvi_Alert"},
    {"zorvi", "confirmLookback=" MAX32, "confirmLookback=401", Ready, Finite},
    {"zorvi", "minPeakDepth=nan", "minPeakDepth=-inf", Ready, Finite},
    {"zorvi", "minPeakDepth=inf", nullptr, Ready, Finite},
    {"zorvi", "oscillatorScale=nan", nullptr, Ready, NotFinite},
    {"zorvi", "oscillatorScale=inf", nullptr, Ready, NotFinite},
    {"zorvi", "oscillatorScale=-1e30", nullptr, Ready, Finite},
    // Not a number: no bar breaks a line by the tolerance, as with an
    // infinite tolerance on bars whose high is not below their low.
    {"zorvi", "trendLineTolerance=nan", "trendLineTolerance=inf", Ready, Finite},
    {"zorvi", "trendLineTolerance=-inf", nullptr, Ready, Finite},
    {"zorvi", "trendLineTolerance=3e38", nullptr, Ready, Finite},
    // A level that is not a number is never reached: no peak-out.
    {"zorvi", "peakOutDeviations=nan", nullptr, Ready, Finite, "Zorvi_PeakOut"},
    {"zorvi", "peakOutDeviations=-inf", nullptr, Ready, Finite},
    {"zorvi", "peakOutFloor=nan", "peakOutFloor=-inf", Ready, Finite},
    {"zorvi", "peakOutFloor=inf", nullptr, Ready, Finite},
    // Any count at or below 0 is met by the pivots inside the swing; one
    // above every pivot list is never met.
    {"zorvi", "bridgePivotCount=" MIN32, "bridgePivotCount=0", Ready, Finite},
    {"zorvi", "bridgePivotCount=" MAX32, nullptr, Ready, Finite, "Zorvi_IsBridging"},
    {"zorvi", "minPeakHistogram=nan", "minPeakHistogram=inf", Ready, Finite, "Zorvi_HPeak,Zorvi_PPeak"},
    {"zorvi", "minPeakHistogram=-inf", nullptr, Ready, Finite},
    {"zorvi", "minPeakHistogram=1e308", "minPeakHistogram=inf", Ready, Finite},

    // merta: the warm-up lasts at least strengthMaxLength and confirmLookback
    // + 1 bars.
    {"merta", "swingBars=" MIN32, "swingBars=0", Ready, Finite},
    {"merta", "swingBars=" MAX32, "swingBars=401", Ready, Finite},
    {"merta", "swingFlag=256", "swingFlag=0", Ready, Finite},
    {"merta", "param3=" MAX32 ",param4=" MIN32 ",param13=nan", "param3=0,param4=0,param13=0", Ready, Finite},
    {"merta", "strengthMinLength=0", nullptr, Ready, NotFinite},
    {"merta", "strengthMinLength=" MIN32, "strengthMinLength=0", Ready, NotFinite},
    {"merta", "strengthMinLength=" MAX32, "strengthMinLength=401", Ready, Finite},
    {"merta", "strengthMaxLength=" MIN32, "strengthMaxLength=0", Ready, Finite},
    {"merta", "strengthMaxLength=401", nullptr, Never, Finite},
    {"merta", "strengthMaxLength=" MAX32, "strengthMaxLength=401", Never, Finite},
    {"merta", "alignBars=" MIN32, "alignBars=-1", Ready, Finite, "Merta_PosD,Merta_NegD"},
    {"merta", "alignBars=" MAX32, "alignBars=401", Ready, Finite, "Merta_PosD,Merta_NegD"},
    {"merta", "confirmLookback=" MIN32, "confirmLookback=0", Ready, Finite, "Merta_PosD,Merta_NegD"},
    {"merta", "confirmLookback=400", nullptr, Never, Finite},
    {"merta", "confirmLookback=" MAX32, "confirmLookback=400", Never, Finite},
    {"merta", "minPeakDepth=nan", "minPeakDepth=-inf", Ready, Finite},
    {"merta", "oscillatorScale=nan", nullptr, Ready, NotFinite},
    {"merta", "trendLineTolerance=nan", nullptr, Ready, Finite},
    // The levels are read back (Merta_LocalVal, Merta_GlobalVal): a
    // deviation count or floor that is not finite gives levels that are not.
    {"merta", "peakOutDeviations=nan", nullptr, Ready, NotFinite},
    {"merta", "peakOutDeviations=-inf", nullptr, Ready, NotFinite},
    {"merta", "peakOutFloor=nan", nullptr, Ready, Finite},
    {"merta", "peakOutFloor=-inf", nullptr, Ready, NotFinite},
    {"merta", "minPeakHeight=" MIN32, nullptr, Ready, Finite},
    {"merta", "minPeakHeight=" MAX32, nullptr, Ready, Finite},

    // talvo: a stride or stride count below 1, or a lookback longer than the
    // series, never lets the stretched stochastic grade the vote.
    {"talvo", "swingBars=" MIN32, "swingBars=0", Ready, Finite},
    {"talvo", "swingBars=" MAX32, "swingBars=401", Ready, Finite},
    {"talvo", "stride=1,strideCount=1", nullptr, Ready, Finite},
    {"talvo", "stride=1,strideCount=2", nullptr, Ready, Finite},
    {"talvo", "stride=0", nullptr, Ready, Finite, kNoPermission},
    {"talvo", "stride=" MIN32, nullptr, Ready, Finite, kNoPermission},
    {"talvo", "strideCount=0", nullptr, Ready, Finite, kNoPermission},
    {"talvo", "strideCount=" MIN32, nullptr, Ready, Finite, kNoPermission},
    {"talvo", "stride=401,strideCount=1", nullptr, Ready, Finite, kNoPermission},
    {"talvo", "stride=65536,strideCount=65536", "stride=1000,strideCount=1000", Ready, Finite, kNoPermission},
    {"talvo", "stride=" MAX32 ",strideCount=" MAX32, "stride=1000,strideCount=1000", Ready, Finite, kNoPermission},
    {"talvo", "stride=" MIN32 ",strideCount=-1", nullptr, Ready, Finite, kNoPermission},
    {"talvo", "stride=-1,strideCount=" MIN32, nullptr, Ready, Finite, kNoPermission},
    {"talvo", "option4=" MIN32 ",option5=" MAX32 ",option6=" MAX32 ",option8=-1,option9=" MIN32
              ",option10=" MAX32 ",option11=" MIN32,
     "option4=0", Ready, Finite},
    {"talvo", "useInsideBars=256", "useInsideBars=0", Ready, Finite},
    {"talvo", "longOutsideEntry=512,shortOutsideEntry=" MIN32, "longOutsideEntry=0,shortOutsideEntry=0", Ready,
     Finite},

    // yolta: a stride or stride count below 1, or a lookback longer than the
    // series, never ends the warm-up; the levels take any int32.
    {"yolta", "stride=1,strideCount=2", nullptr, Ready, Finite},
    {"yolta", "stride=0", nullptr, Never, Finite},
    {"yolta", "strideCount=-4", nullptr, Never, Finite},
    {"yolta", "stride=" MIN32 ",strideCount=-1", nullptr, Never, Finite},
    {"yolta", "stride=65536,strideCount=65536", nullptr, Never, Finite},
    {"yolta", "stride=" MAX32 ",strideCount=" MAX32, nullptr, Never, Finite},
    {"yolta", "stride=401,strideCount=1", nullptr, Never, Finite},
    {"yolta", "upperLevel=" MIN32 ",lowerLevel=" MAX32 ",maxSpread=" MAX32, nullptr, Any, Finite},
    {"yolta", "upperLevel=" MAX32 ",lowerLevel=" MIN32 ",maxSpread=" MIN32, nullptr, Ready, Finite},

    // ebrin: as yolta's stretched stochastic.
    {"ebrin", "stride=1,strideCount=1", nullptr, Ready, Finite},
    {"ebrin", "stride=0", nullptr, Never, Finite},
    {"ebrin", "strideCount=" MIN32, nullptr, Never, Finite},
    {"ebrin", "stride=-1,strideCount=-6", nullptr, Never, Finite},
    {"ebrin", "stride=" MIN32 ",strideCount=" MIN32, nullptr, Never, Finite},
    {"ebrin", "stride=65536,strideCount=65536", nullptr, Never, Finite},
    {"ebrin", "stride=1,strideCount=401", nullptr, Never, Finite},
};

const float kMultipliers[] = {0.0f, 1.5f};

// One instance fed the sample bars: per bar CALC's result and every getter's
// reading after it (the bar-indexed getters at that bar).
struct Transcript {
    std::vector<std::int32_t> calcs;
    std::vector<std::string> rows;
    bool allFinite = true;
    std::set<std::string> nonZero;  // getters that read other than 0 at some bar
};

Transcript run(const BoundLibrary& lib, const std::string& params, std::int32_t id) {
    const LibraryDescription& desc = lib.desc();
    Transcript r;
    EXPECT_EQ(lib.init(host::parseParams(desc, params), id), 1);
    for (std::int32_t b = 1; b <= kBars; ++b) {
        EXPECT_EQ(lib.data(sampleBars()[static_cast<std::size_t>(b - 1)], b, id), 1);
        const std::int32_t result = lib.calc(b, id);
        r.calcs.push_back(result);
        std::string row = std::to_string(result) + ":";
        auto read = [&](std::size_t g, float x) {
            const host::Reading reading = lib.get(g, b, x, id);
            if (reading.type == host::ResultType::Float && !std::isfinite(reading.f)) r.allFinite = false;
            if (host::format(reading) != "0") r.nonZero.insert(desc.getters[g].name);
            row += host::format(reading) + ",";
        };
        for (std::size_t g = 0; g < desc.getters.size(); ++g) {
            if (desc.getters[g].args == GetterArgs::Id) {
                read(g, 0.0f);
            } else {
                for (float x : kMultipliers) read(g, x);
            }
        }
        r.rows.push_back(row);
    }
    return r;
}

class OutOfDomain : public ::testing::TestWithParam<Case> {};

TEST_P(OutOfDomain, ParameterGivesItsDefinedResults) {
    const Case& c = GetParam();
    const LibraryDescription* desc = host::findLibrary(c.library);
    ASSERT_NE(desc, nullptr) << c.library;
    const BoundLibrary lib(*desc, std::string(SUITE_LIBRARY_DIR) + "/lib" + desc->name + ".so");
    // The warm-up as the library gives it for these parameters.
    const std::int64_t warmUp = host::warmUpBars(*desc, host::parseParams(*desc, c.params));

    const Transcript odd = run(lib, c.params, 5);
    const std::set<std::int32_t> documented(desc->calcResults.begin(), desc->calcResults.end());
    for (std::int32_t b = 1; b <= kBars; ++b) {
        const std::int32_t result = odd.calcs[static_cast<std::size_t>(b - 1)];
        EXPECT_TRUE(result == desc->nothingComputed || documented.count(result) == 1) << "CALC(" << b << ") = " << result;
    }

    switch (c.calc) {
        case Calc::Documented:
            break;
        case Calc::NeverReady:
            // Where CALC reports readiness such a run lies wholly in the
            // warm-up; gavri's count longer than every leg only finds no event.
            if (host::calcReportsWarmUp(*desc)) {
                EXPECT_GE(warmUp, kBars);
            }
            for (std::int32_t b = 1; b <= kBars; ++b) {
                const std::int32_t result = odd.calcs[static_cast<std::size_t>(b - 1)];
                ASSERT_TRUE(fixture::calcInWarmUp(*desc, result)) << "CALC(" << b << ") = " << result;
            }
            break;
        case Calc::Ready: {
            ASSERT_LT(warmUp, kBars);
            bool ready = false;
            for (std::int32_t result : odd.calcs) ready = ready || !fixture::calcInWarmUp(*desc, result);
            EXPECT_TRUE(ready) << "every CALC gave a warm-up result";
            break;
        }
    }
    EXPECT_EQ(odd.allFinite, c.readings == Readings::Finite);
    std::istringstream silent(c.silent);
    for (std::string getter; std::getline(silent, getter, ',');) {
        bool exported = false;
        for (const host::Getter& g : desc->getters) exported = exported || g.name == getter;
        EXPECT_TRUE(exported) << getter << " is no getter of " << c.library;
        EXPECT_EQ(odd.nonZero.count(getter), 0u) << getter << " reads other than 0";
    }

    if (c.like != nullptr) {
        // The in-domain parameters, in another instance beside the first.
        const Transcript like = run(lib, c.like, 6);
        for (std::int32_t b = 1; b <= kBars; ++b) {
            ASSERT_EQ(odd.rows[static_cast<std::size_t>(b - 1)], like.rows[static_cast<std::size_t>(b - 1)])
                << "bar " << b << " against " << c.like;
        }
    }
}

// The same parameters with the calls outside the protocol: a series that
// starts at bar 7, skipped and repeated bar numbers, CALC for older, newer,
// extreme and missing bars, odd prices, then bar 1 again and bars in order.
// CALC gives only documented results, and every getter can be read.
TEST_P(OutOfDomain, CallsOutsideTheProtocolStayDefined) {
    const Case& c = GetParam();
    const LibraryDescription* desc = host::findLibrary(c.library);
    ASSERT_NE(desc, nullptr) << c.library;
    const BoundLibrary lib(*desc, std::string(SUITE_LIBRARY_DIR) + "/lib" + desc->name + ".so");
    const std::set<std::int32_t> documented(desc->calcResults.begin(), desc->calcResults.end());
    const std::int32_t id = 8;
    ASSERT_EQ(lib.init(host::parseParams(*desc, c.params), id), 1);
    const float odd[] = {std::nanf(""), 0.0f, -3.0f, INFINITY, 1e-40f, 3e38f};
    std::int32_t next = 7;
    for (std::int32_t i = 0; i < 2 * kBars; ++i) {
        host::PriceBar p = sampleBars()[static_cast<std::size_t>(i % kBars)];
        if (i % 13 == 5) p.low = odd[(i / 13) % 6];
        if (i % 17 == 3) p.close = odd[(i / 17) % 6];
        const std::int32_t bar = i < kBars ? next : i - kBars + 1;
        ASSERT_EQ(lib.data(p, bar, id), 1);
        for (std::int32_t b : {bar, bar - 1, bar + 1, i / 3, 0, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()}) {
            const std::int32_t result = lib.calc(b, id);
            EXPECT_TRUE(result == desc->nothingComputed || documented.count(result) == 1)
                << "CALC(" << b << ") = " << result;
            for (std::size_t g = 0; g < desc->getters.size(); ++g) lib.get(g, b, 1.5f, id);
        }
        next += (i % 11 == 0) ? 2 : (i % 7 == 0 ? 0 : 1);
    }
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(info.param.library) + "_";
    for (const char* p = info.param.params; *p != '\0'; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (std::isalnum(ch)) name += *p;
        else if (*p == '-') name += "m";
        else if (*p == '.') name += "p";
        else name += "_";
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, OutOfDomain, ::testing::ValuesIn(kCases), nameOf);

}  // namespace
