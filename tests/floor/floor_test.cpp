// Each floor kernel of the benchmark reports, bar by bar, the same bits as
// its library's getters for the same series and parameter set: both sets of
// the benchmark, on a random walk and on each real daily series.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/real_series.h"
#include "bench/bench_support.h"
#include "bench/floor/parameter_sets.h"
#include "host/price_file.h"
#include "merta/exports.h"
#include "talvo/exports.h"
#include "zorvi/exports.h"

namespace {

// Cuts each real series and sets the length of two generated ones; the other generated series
// state their own, longer lengths.
constexpr std::size_t kBars = 4000;
// One identifier serves every series and both sets, so each series has to start with its library's
// init call before the first DATA.
constexpr std::int32_t kId = 7;
// The kernels are given room for fewer bars than they are fed, so that their
// columns grow several times on the way (the benchmark sizes them once).
constexpr std::size_t kFirstCapacity = 100;

// The bars carry no number here: the tests feed bars[i] as bar i + 1. The name only labels a
// failure.
struct Series {
    std::string name;
    std::vector<host::PriceBar> bars;
};

// The random walk, a walk long enough to reach the rare turns of the
// kernels' shortcuts, the stress shapes, and the first kBars bars of every
// real series.
const std::vector<Series>& allSeries() {
    // Built on the first call and then shared by the three tests and both parameter sets. If the
    // builder throws, the static stays uninitialised and the next call tries again.
    static const std::vector<Series> all = [] {
        std::vector<Series> found{
            {"walk", bench::randomWalk(kBars, 11)},
            {"long walk", bench::randomWalk(60000, 5)},
            {"flat stretches", bench::flatStretches(12000)},
            {"alternating extremes", bench::alternatingExtremes(kBars)},
            {"legs of 5000", bench::legsOf5000(12000)},
        };
        for (const char* name : {"aapl", "coke", "googl", "tsla", "yhoo"}) {
            const std::string path = std::string(FLOOR_SHARED_DATA) + "/" + name + "-daily.csv";
            // A missing file throws instead of being passed over, so a run cannot succeed on fewer
            // series than the list names.
            if (!std::ifstream(path)) throw std::runtime_error("missing real series " + path);
            std::vector<host::PriceBar> bars = host::readPriceFile(path).bars;
            // Only ever shortens: a series with fewer than kBars bars is used whole.
            if (bars.size() > kBars) bars.resize(kBars);
            found.push_back({name, bars});
        }
        return found;
    }();
    return all;
}

// Comparing patterns is stricter than comparing floats with ==: 0.0f and -0.0f differ here, while
// two NaNs with the same pattern agree.
std::uint32_t bits(float x) {
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// The first bar where a reading differs, with the reading's name, or "".
template <class Compare>
std::string firstDifference(const std::vector<host::PriceBar>& bars, Compare&& compare) {
    // The compare callback also feeds bar i to both sides, so it must run once per bar in
    // ascending order. The loop ends at the first difference and leaves the later bars unfed,
    // which does no harm because the next series starts with a new init and a new kernel.
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::string name = compare(i);
        if (!name.empty()) return "bar " + std::to_string(i + 1) + ": " + name;
    }
    return "";
}

// Converts toward zero (2.9 gives 2, -2.9 gives -2), with NaN as 0 and values beyond the 32-bit
// range held at its ends. The checks must come before the cast, which is undefined for NaN and
// out-of-range values.
std::int32_t truncated(float value) {
    if (value != value) return 0;
    // The bound is 2^31, which a float holds exactly; 2147483647 has no float of its own and would
    // round up to it. At the lower end -2^31 is itself a valid result, hence the strict comparison
    // below.
    if (value >= 2147483648.0f) return 2147483647;
    if (value < -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// One getter's result beside the kernel's, as bits or integers.
struct Reading {
    // 64 bits hold both signed 32-bit results and unsigned bit patterns without change. Both sides
    // of a row must use the same conversion, or equal values would compare as different.
    const char* name;
    std::int64_t library, floor;
};

// N is deduced from the table, so a row can be added without updating a count. Rows are checked in
// table order and only the first mismatch is reported; a float row prints its pattern as an
// integer, so 1.0f appears as 1065353216.
template <std::size_t N>
std::string firstMismatch(const Reading (&readings)[N]) {
    for (const Reading& x : readings) {
        if (x.library != x.floor) {
            return std::string(x.name) + " library " + std::to_string(x.library) + " floor " + std::to_string(x.floor);
        }
    }
    return "";
}

// The parameter is an index into the parameter sets. Each test passes the same index to the
// library's init and to the kernel's table, so that both sides run with matching settings.
class FloorKernel : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FloorKernel, ZorviReportsTheLibrarysBits) {
    // Has to stand before allSeries(), which throws when a file is absent.
    SKIP_WITHOUT_REAL_SERIES();
    for (const Series& series : allSeries()) {
        floorkernel::zorviInit(GetParam(), kId);
        floorkernel::ZorviFloor kernel(floorkernel::kZorviSets[GetParam()], kFirstCapacity);
        const std::string diff = firstDifference(series.bars, [&](std::size_t i) -> std::string {
            const host::PriceBar& p = series.bars[i];
            const auto b = static_cast<std::int32_t>(i + 1);
            // DATA stores the bar before CALC computes it, while the kernel takes the bar in a
            // single add(). The readings are compared only after both sides have processed bar b.
            Zorvi_DATA(p.open, p.high, p.low, p.close, b, kId);
            Zorvi_CALC(b, kId);
            kernel.add(p.open, p.high, p.low, p.close);
            const floorkernel::ZorviReadings& r = kernel.readings();
            // Two rows are adapted to the getters' types: peakOutAge is truncated to an integer,
            // and PPeak is expected to be exactly 1.0f or 0.0f according to the kernel's hPeak.
            const Reading readings[] = {
                {"PeakOut", Zorvi_PeakOut(kId), r.peakOut},
                {"ZorviP", Zorvi_ZorviP(kId), truncated(r.peakOutAge)},
                {"PosD", Zorvi_PosD(kId), r.posD},
                {"NegD", Zorvi_NegD(kId), r.negD},
                {"IsBridging", Zorvi_IsBridging(kId), r.isBridging},
                {"Alert", Zorvi_Alert(kId), r.alert},
                {"KXZorvival", bits(Zorvi_KXZorvival(kId)), bits(r.lastHistogram)},
                {"DivergeStart", bits(Zorvi_DivergeStart(kId)), bits(r.divergeStart)},
                {"DivergeEnd", bits(Zorvi_DivergeEnd(kId)), bits(r.divergeEnd)},
                {"HPeak", Zorvi_HPeak(kId), r.hPeak},
                {"PPeak", bits(Zorvi_PPeak(kId)), bits(r.hPeak ? 1.0f : 0.0f)},
                {"DeleteLastTL", Zorvi_DeleteLastTL(kId), r.deleteLastTL},
                {"Newbar", bits(Zorvi_Newbar(kId)), bits(r.newbar)},
                {"DivConfirmBar", Zorvi_DivConfirmBar(kId), r.divConfirmBar},
            };
            return firstMismatch(readings);
        });
        // Comparing with "" puts the bar and reading into the failure message, and EXPECT lets the
        // remaining series run.
        EXPECT_EQ(diff, "") << series.name;
    }
}

TEST_P(FloorKernel, MertaReportsTheLibrarysBits) {
    SKIP_WITHOUT_REAL_SERIES();
    for (const Series& series : allSeries()) {
        floorkernel::mertaInit(GetParam(), kId);
        floorkernel::MertaFloor kernel(floorkernel::kMertaSets[GetParam()], kFirstCapacity);
        const std::string diff = firstDifference(series.bars, [&](std::size_t i) -> std::string {
            const host::PriceBar& p = series.bars[i];
            const auto b = static_cast<std::int32_t>(i + 1);
            Merta_DATA(p.open, p.high, p.low, p.close, b, kId);
            Merta_CALC(b, kId);
            kernel.add(p.open, p.high, p.low, p.close);
            const floorkernel::MertaReadings& r = kernel.readings();
            // Unlike in the Zorvi table, PPeak has a kernel field of its own here and is compared
            // bit for bit, not derived from hPeak.
            const Reading readings[] = {
                {"PeakOutHisto", bits(Merta_PeakOutHisto(kId)), bits(r.peakOutHisto)},
                {"PeakOutPrice", bits(Merta_PeakOutPrice(kId)), bits(r.peakOutPrice)},
                {"PosD", Merta_PosD(kId), r.posD},
                {"NegD", Merta_NegD(kId), r.negD},
                {"IsBridging", Merta_IsBridging(kId), r.isBridging},
                {"Alert", Merta_Alert(kId), r.alert},
                {"KXMertaval", bits(Merta_KXMertaval(kId)), bits(r.lastOscillator)},
                {"LocalVal", bits(Merta_LocalVal(kId)), bits(r.localVal)},
                {"GlobalVal", bits(Merta_GlobalVal(kId)), bits(r.globalVal)},
                {"DivergeStart", bits(Merta_DivergeStart(kId)), bits(r.divergeStart)},
                {"DivergeEnd", bits(Merta_DivergeEnd(kId)), bits(r.divergeEnd)},
                {"HPeak", Merta_HPeak(kId), r.hPeak},
                {"PPeak", bits(Merta_PPeak(kId)), bits(r.pPeak)},
                {"DeleteLastTL", Merta_DeleteLastTL(kId), r.deleteLastTL},
                {"Newbar", bits(Merta_Newbar(kId)), bits(r.newbar)},
                {"DivConfirmBar", Merta_DivConfirmBar(kId), r.divConfirmBar},
            };
            return firstMismatch(readings);
        });
        EXPECT_EQ(diff, "") << series.name;
    }
}

TEST_P(FloorKernel, TalvoReportsTheLibrarysBits) {
    SKIP_WITHOUT_REAL_SERIES();
    for (const Series& series : allSeries()) {
        floorkernel::talvoInit(GetParam(), kId);
        floorkernel::TalvoFloor kernel(floorkernel::kTalvoSets[GetParam()], kFirstCapacity);
        const std::string diff = firstDifference(series.bars, [&](std::size_t i) -> std::string {
            const host::PriceBar& p = series.bars[i];
            const auto b = static_cast<std::int32_t>(i + 1);
            Talvo_DATA(p.open, p.high, p.low, p.close, b, kId);
            Talvo_CALC(b, kId);
            kernel.add(p.open, p.high, p.low, p.close);
            const floorkernel::TalvoReadings& r = kernel.readings();
            // Lperm3, Sperm3, IsInitSig, TBSret and FxRet are checked against constant zero, not
            // against a kernel reading. FxRet must be positive zero, since -0.0f has another
            // pattern. HPeak and LPeak are floats here, so they go through bits().
            const Reading readings[] = {
                {"UpC", Talvo_UpC(kId), r.upC},
                {"DownC", Talvo_DownC(kId), r.downC},
                {"Lperm1", Talvo_Lperm1(kId), r.lperm1},
                {"Lperm2", Talvo_Lperm2(kId), r.lperm2},
                {"Lperm3", Talvo_Lperm3(kId), 0},
                {"Lbuy", Talvo_Lbuy(kId), r.lbuy},
                {"HPeak", bits(Talvo_HPeak(kId)), bits(r.hPeak)},
                {"V81_Lenter", Talvo_V81_Lenter(kId), r.lenter},
                {"Sperm1", Talvo_Sperm1(kId), r.sperm1},
                {"Sperm2", Talvo_Sperm2(kId), r.sperm2},
                {"Sperm3", Talvo_Sperm3(kId), 0},
                {"Sbuy", Talvo_Sbuy(kId), r.sbuy},
                {"LPeak", bits(Talvo_LPeak(kId)), bits(r.lPeak)},
                {"V81_Senter", Talvo_V81_Senter(kId), r.senter},
                {"FxRet", bits(Talvo_FxRet(kId)), bits(0.0f)},
                {"IsInitSig", Talvo_IsInitSig(kId), 0},
                {"TBSret", Talvo_TBSret(kId), 0},
                {"Newbar", Talvo_Newbar(kId), r.newbar},
                {"OutsideReversal", Talvo_OutsideReversal(kId), r.outsideReversal},
                {"OutsideSame", Talvo_OutsideSame(kId), r.outsideSame},
                {"FirstSignal", Talvo_FirstSignal(kId), r.firstSignal},
            };
            return firstMismatch(readings);
        });
        EXPECT_EQ(diff, "") << series.name;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSets, FloorKernel, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // Every index other than 0 is named SecondSet. A third value needs
                             // its own name, because GoogleTest rejects duplicate parameter names.
                             return info.param == 0 ? "FirstSet" : "SecondSet";
                         });

}  // namespace
