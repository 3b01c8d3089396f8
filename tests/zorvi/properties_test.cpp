// End-to-end properties of long series: the bundled sample and random walks,
// each under several parameter sets, fed through the exports and, side by
// side, through an instance whose records and working fields the checks read.
//
// After every CALC the getters must equal the instance's fields, and at every
// confirmed divergence the two trend lines are drawn again from the stored
// records: both pivot pairs in order, the price line's slope and the
// histogram line's slope and start of the required signs, and no bar in
// between beyond either line by more than the tolerance. The confirming
// setup, the bar at which the divergence counts as confirmed and the
// trend-line replacement are checked against their rules, and the peak-out,
// peak and flag getters against the records they come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/zorvi/zorvi_support.h"

namespace {

using zorvi::Zorvi;
using zorvi::ZorviBar;

// A set that reaches every outcome often: one-bar swings, short strengths, a
// wide tolerance, one bridging pivot and a low peak-out level, with the
// oscillator's scale of the defaults, so that many peaks stand above their
// level while only some exceed the absolute 20 a reported peak-out needs.
const zt::Init kEager{"eager", 1, 1, 0, 0, 3, 20, 2, 80, 0.0f, 10.0f, 20.0f, 0.5f, 5.0f, 1, 0.0};

// How the host feeds the bars: DATA for bar b then CALC for b, or CALC for
// b + 1 right after DATA for b (so the bar just fed is computed as complete,
// and the series holds exactly the bars up to the one computed).
enum class Feed { DataThenCalc, CalcAhead };

struct Seen {
    int posD = 0, negD = 0, isBridging = 0, peakOutAge = 0, deleteLastTL = 0, peakOut = 0, hPeak = 0,
        confirmReduced = 0;
};

std::string describe(const Seen& s) {
    return "posD " + std::to_string(s.posD) + ", negD " + std::to_string(s.negD) + ", isBridging " +
           std::to_string(s.isBridging) + ", peak-out age " + std::to_string(s.peakOutAge) + ", deleteLastTL " +
           std::to_string(s.deleteLastTL) + ", peakOut " + std::to_string(s.peakOut) + ", hPeak " +
           std::to_string(s.hPeak) + ", divConfirmBar reduced " + std::to_string(s.confirmReduced);
}

bool integral(float x) { return std::floor(x) == x; }

// The record of bar X in an aligned series.
const ZorviBar& barOf(const Zorvi& z, std::int64_t X) { return z.bars()[static_cast<std::size_t>(X - 1)]; }

// The two trend lines of a divergence confirmed in the run of stage n,
// drawn again from the records: "" when they hold, else what breaks.
std::string checkLines(const Zorvi& z, bool atHighs, std::int64_t E, std::int64_t F, std::int64_t Po,
                       std::int64_t Pn) {
    const float tolerance = z.params.trendLineTolerance;
    const float priceShare = tolerance / 100.0f;
    const float peakShare = tolerance * 10.0f / 100.0f;
    if (!(E < F)) return "price pivots out of order";
    if (!(Po < Pn)) return "histogram peaks out of order";
    const float a = atHighs ? barOf(z, E).high : barOf(z, E).low;
    const float b = atHighs ? barOf(z, F).high : barOf(z, F).low;
    const float slope = (b - a) / static_cast<float>(F - E);
    if (atHighs ? slope < 0.0f : slope > 0.0f) return "price line slope";
    for (std::int64_t t = 1; t < F - E; ++t) {
        const ZorviBar& r = barOf(z, E + t);
        const float line = a + static_cast<float>(t) * slope;
        const float margin = (r.high - r.low) * priceShare;
        const bool breaks = atHighs ? r.high > margin + line || r.high > std::max(a, b)
                                    : line - margin > r.low || std::min(a, b) > r.low;
        if (breaks) return "price line broken at bar " + std::to_string(E + t);
    }
    const float u = barOf(z, Po).histogram;
    const float v = barOf(z, Pn).histogram;
    const float q = (v - u) / static_cast<float>(Pn - Po);
    if (atHighs ? !(q < 0.0f) : !(q > 0.0f)) return "histogram line slope";
    if (atHighs ? !(u > 0.0f) : !(u < 0.0f)) return "histogram line start";
    for (std::int64_t t = 1; t < Pn - Po; ++t) {
        const float x = barOf(z, Po + t).histogram;
        const float line = u + static_cast<float>(t) * q;
        const float margin = std::fabs(x) * peakShare;
        const bool breaks = atHighs ? x > margin + line || x > std::max(u, v) : line - margin > x || std::min(u, v) > x;
        if (breaks) return "histogram line broken at bar " + std::to_string(Po + t);
    }
    return "";
}

// The getters after a warm-up run: nothing reported, no peak-out age.
const zt::Getters kWarmUp{0, -1, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 1.0f, 0};

// Runs one series under one parameter set and checks every CALC; counts
// what was seen into `seen`.
void runAndCheck(const std::vector<host::PriceBar>& bars, const zt::Init& p, Feed feed, const std::string& label,
                 Seen& seen) {
    zt::Twin twin(p, 77);
    const Zorvi& z = twin.z;
    std::set<std::int64_t> reportedPeaks;
    const std::int32_t T = p.alignBars;
    const std::int64_t m = T > 2 ? T : 2;
    bool anyFullRun = false;

    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        twin.data(bars[i], b);
        const std::int32_t calcBar = feed == Feed::CalcAhead ? b + 1 : b;
        const oscillator::DivergenceState before = z.state();
        const std::int32_t confirmBefore = z.divConfirmBar();

        const std::int32_t result = twin.calc(calcBar);
        const zt::Getters g = twin.getters();

        const std::int32_t n = calcBar - 1;  // the stage computed
        if (calcBar <= 3) {
            ASSERT_EQ(result, -1);
            continue;
        }
        anyFullRun = true;
        const std::string at = label + " stage " + std::to_string(n);
        ASSERT_EQ(result, n >= 68 ? 1 : -1) << at;
        EXPECT_EQ(g.newbar, 1.0f) << at;
        EXPECT_EQ(g.pPeak, g.hPeak == 1 ? 1.0f : 0.0f) << at;
        EXPECT_TRUE(g.zorviP == -1 || g.zorviP >= 1) << at << ": ZorviP " << g.zorviP;
        EXPECT_EQ(g.alert, g.posD | g.negD) << at;
        EXPECT_FALSE(g.posD && g.negD) << at;
        EXPECT_TRUE(g.isBridging == 0 || g.alert == 1) << at;
        EXPECT_TRUE(g.deleteLastTL == 0 || g.alert == 1) << at;
        const ZorviBar& cur = barOf(z, n);
        if (n < 68) {
            EXPECT_EQ(g.str(), kWarmUp.str()) << at;
            continue;
        }

        // The histogram, the peak-out flag and the peak come from the record
        // just stored.
        EXPECT_EQ(g.kxZorvival, cur.histogram) << at;
        EXPECT_EQ(g.peakOut, cur.histogramAbs >= cur.peakOutLevel ? 1 : 0) << at;
        if (g.hPeak) {
            ++seen.hPeak;
            const bool positive = barOf(z, n - 1).histogram > 0.0f;
            EXPECT_EQ(positive ? z.state().posPeakBar : z.state().negPeakBar, n - 1) << at;
        }
        seen.peakOut += g.peakOut;

        // A peak-out is reported once per peak bar, for a peak of the side of
        // the bar's setup that stood above its level and above 20.
        if (g.zorviP >= 0) {
            ++seen.peakOutAge;
            const std::int64_t P = n - g.zorviP;
            ASSERT_TRUE(cur.divCode == 1 || cur.divCode == -1) << at;
            EXPECT_EQ(P, cur.divCode == 1 ? z.state().posPeakBar : z.state().negPeakBar) << at;
            const ZorviBar& peak = barOf(z, P);
            EXPECT_TRUE(peak.peakOutReported && peak.histogramAbs > 20.0f && peak.histogramAbs > peak.peakOutLevel)
                << at;
            EXPECT_TRUE(reportedPeaks.insert(P).second) << at << ": peak bar " << P << " reported twice";
        }

        if (!g.alert) {
            EXPECT_EQ(g.divergeStart, 0.0f) << at;
            EXPECT_EQ(g.divergeEnd, 0.0f) << at;
            EXPECT_EQ(g.divConfirmBar, confirmBefore) << at;
            continue;
        }

        // A confirmed divergence.
        const bool atHighs = g.posD == 1;
        (atHighs ? seen.posD : seen.negD) += 1;
        seen.isBridging += g.isBridging;
        seen.deleteLastTL += g.deleteLastTL;
        const oscillator::DivergenceState& st = z.state();
        const std::int64_t E = st.lastDivStartBar;
        const std::int64_t F = atHighs ? st.lastPosDEndBar : st.lastNegDEndBar;
        ASSERT_TRUE(integral(g.divergeStart) && integral(g.divergeEnd)) << at;
        const auto Po = static_cast<std::int64_t>(g.divergeStart);
        const auto Pn = static_cast<std::int64_t>(g.divergeEnd);
        ASSERT_TRUE(1 <= E && E < F && F <= n) << at << ": pivots " << E << " " << F;
        ASSERT_TRUE(1 <= Po && Po < Pn && Pn <= n) << at << ": peaks " << Po << " " << Pn;
        EXPECT_EQ(F, atHighs ? st.swingHighBar : st.swingLowBar) << at;
        EXPECT_EQ(Pn, atHighs ? st.posPeakBar : st.negPeakBar) << at;
        EXPECT_EQ(checkLines(z, atHighs, E, F, Po, Pn), "") << at;

        // The setup stored for the bar, and an earlier bar with the same
        // setup and these pivots between max(alignBars, 2) + 1 and
        // confirmLookback bars back.
        const std::int32_t s = atHighs ? 1 : -1;
        EXPECT_EQ(cur.divCode, s) << at;
        bool candidate = false;
        const std::int64_t w = n - 1;
        for (std::int64_t d = m + 1; d <= p.confirmLookback && w - d >= 0; ++d) {
            const ZorviBar& r = z.bars()[static_cast<std::size_t>(w - d)];
            if (r.divCode == s && (atHighs ? r.swingHighAt : r.swingLowAt) == E &&
                (atHighs ? r.posPeakAt : r.negPeakAt) == Po) {
                candidate = true;
            }
        }
        EXPECT_TRUE(candidate) << at << ": no earlier setup with pivots " << E << " and " << Po;
        EXPECT_GE(n - before.lastConfirmPos, T) << at << ": confirmed too soon after the last one";
        EXPECT_EQ(st.lastConfirmPos, n - 1) << at;

        // Confirmed at the later of the later pivot and the later peak, one
        // bar less when that is the last stored bar.
        const std::int64_t later = std::max(F, Pn);
        const bool reduced = later == static_cast<std::int64_t>(z.bars().size());
        seen.confirmReduced += reduced;
        EXPECT_EQ(g.divConfirmBar, reduced ? later - 1 : later) << at;

        // The previous line goes when this one starts at the same pivot or
        // before the end of the previous one of its side.
        const std::int64_t previousEnd = atHighs ? before.lastPosDEndBar : before.lastNegDEndBar;
        EXPECT_EQ(g.deleteLastTL, E == before.lastDivStartBar || E < previousEnd ? 1 : 0) << at;
    }
    EXPECT_TRUE(anyFullRun);
}

struct Series {
    std::string name;
    std::vector<host::PriceBar> bars;
};

std::vector<Series> longSeries() {
    return {{"sample", fixture::bars("../data/sample-daily.csv")},
            {"walk-1", zt::randomWalk(6000, 1)},
            {"walk-2", zt::randomWalk(6000, 2)}};
}

TEST(ZorviProperties, EveryConfirmedDivergenceHoldsItsLinesOnLongSeries) {
    const std::vector<Series> series = longSeries();
    // Each parameter set with DATA then CALC; the eager one also computing
    // ahead, where a later pivot on the last stored bar confirms one bar
    // earlier.
    struct Run {
        const zt::Init* params;
        Feed feed;
    };
    const Run runs[] = {{&zt::kDefaults, Feed::DataThenCalc},
                        {&zt::kLong, Feed::DataThenCalc},
                        {&kEager, Feed::DataThenCalc},
                        {&kEager, Feed::CalcAhead}};
    std::map<std::string, int> total;
    for (const Run& run : runs) {
        for (const Series& s : series) {
            const std::string label = std::string(run.params->name) + "/" + s.name +
                                      (run.feed == Feed::CalcAhead ? "/calc-ahead" : "");
            Seen seen;
            runAndCheck(s.bars, *run.params, run.feed, label, seen);
            std::cout << label << ": " << describe(seen) << "\n";
            total["posD"] += seen.posD;
            total["negD"] += seen.negD;
            total["isBridging"] += seen.isBridging;
            total["peak-out age"] += seen.peakOutAge;
            total["deleteLastTL"] += seen.deleteLastTL;
            total["divConfirmBar reduced"] += seen.confirmReduced;
        }
    }
    // The checks above ran on every kind of outcome.
    for (const auto& [outcome, count] : total) EXPECT_GT(count, 0) << outcome << " never seen";
}

}  // namespace
