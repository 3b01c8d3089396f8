// The divergence step: the setup rules as a table, pruning and cancelling,
// the trend-line checks with their tolerance, the gate, m = max(T, 2), the
// candidate window, divConfirmBar's minus-one rule, the trend-line
// replacement, and the matched series as the one difference of merta.
//
// Bar numbers are those of an aligned series (bar X at position X - 1)
// unless a case says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "step_driver.h"

namespace {

using oscillator::Divergence;
using oscillator::DivergenceSettings;
using oscillator::FixedSwings;
using steps::Bars;
using steps::ZBar;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

DivergenceSettings<ZBar> zorviSettings(std::int32_t alignBars, std::int32_t lookback = 30, float tolerance = 0.0f) {
    return {&ZBar::histogram, alignBars, lookback, tolerance};
}

// ---------------------------------------------------------------------------
// Classification: stage n = 20, the computed bar 20 has high 10 and low 9.

struct SetupRow {
    const char* name;
    std::int32_t D;
    bool fixedHigh, fixedLow;
    std::int32_t T;
    std::int32_t H;
    float hiH;
    std::int32_t Pp;
    float peakPp;  // histogram stored on bar Pp (unless Pp is the computed bar)
    std::int32_t L;
    float loL;
    std::int32_t Pn;
    float peakPn;
    float h;  // the computed bar's histogram
    std::int32_t expected;
};

class SetupRules : public ::testing::TestWithParam<SetupRow> {};

TEST_P(SetupRules, TheFirstRuleThatHoldsGivesTheCode) {
    const SetupRow& r = GetParam();
    Bars<ZBar> f(20);
    if (r.H >= 1 && r.H <= 20) f.bar(r.H).high = r.hiH;
    if (r.L >= 1 && r.L <= 20) f.bar(r.L).low = r.loL;
    if (r.Pp >= 1 && r.Pp < 20) f.bar(r.Pp).histogram = r.peakPp;
    if (r.Pn >= 1 && r.Pn < 20) f.bar(r.Pn).histogram = r.peakPn;
    f.state.swingHighBar = r.H;
    f.state.posPeakBar = r.Pp;
    f.state.swingLowBar = r.L;
    f.state.negPeakBar = r.Pn;
    const std::int32_t c =
        oscillator::classifySetup(f.series, f.state, zorviSettings(r.T), FixedSwings{r.fixedHigh, r.fixedLow}, r.D, r.h, 20);
    EXPECT_EQ(c, r.expected);
}

// Unused sides sit at bar 1 with peak bar 1 and read nothing that matches:
// L = 1, Pn = 1 with D != -1 and no fixed low never give a code at lows.
INSTANTIATE_TEST_SUITE_P(
    Classification, SetupRules,
    ::testing::Values(
        // Rule 1: a fresh positive peak at or up to T bars after the swing high.
        SetupRow{"PeakAlignBarsAfterHigh", 1, false, false, 5, 10, 12, 15, 0, 1, 0, 1, 0, 5, 2},
        SetupRow{"PeakOneBarTooLate", 1, false, false, 5, 10, 12, 16, 0, 1, 0, 1, 0, 5, 0},
        SetupRow{"PeakBeforeTheHigh", 1, false, false, 5, 12, 12, 11, 0, 1, 0, 1, 0, 5, 0},
        SetupRow{"HighBelowTheComputedBar", 1, false, false, 5, 10, 9.5f, 12, 0, 1, 0, 1, 0, 5, 0},
        SetupRow{"HighEqualToTheComputedBar", 1, false, false, 5, 10, 10, 12, 0, 1, 0, 1, 0, 5, 2},
        // Rule 2: a fixed high with the older peak at least as high as h.
        SetupRow{"FixedHighThenPeak", 0, true, false, 3, 10, 12, 12, 8, 1, 0, 1, 0, 5, 2},
        SetupRow{"FixedHighThenLowerPeakFallsThrough", 0, true, false, 3, 10, 12, 12, 4, 1, 0, 1, 0, 5, 0},
        SetupRow{"FixedHighAfterPeak", 0, true, false, 3, 12, 9, 10, 8, 1, 0, 1, 0, 5, 3},
        SetupRow{"FixedHighTooLongAfterPeak", 0, true, false, 3, 14, 9, 10, 8, 1, 0, 1, 0, 5, 0},
        SetupRow{"FixedHighWithNaNPeak", 0, true, false, 3, 10, 12, 12, kNaN, 1, 0, 1, 0, 5, 0},
        SetupRow{"FixedHighWithTheComputedBarAsPeak", 0, true, false, 3, 18, 12, 20, 0, 1, 0, 1, 0, 5, 2},
        // Rule 2 holds only through a sub-rule; failing both, rule 3 is tried.
        SetupRow{"FailingRuleTwoGivesRuleThree", -1, true, false, 3, 10, 12, 12, 4, 15, 8, 17, 0, 5, -2},
        SetupRow{"RuleTwoBeforeRuleThree", -1, true, false, 3, 10, 12, 12, 8, 15, 8, 17, 0, 5, 2},
        // Rules 3 and 4, the mirror at lows.
        SetupRow{"TroughShortlyAfterLow", -1, false, false, 3, 1, 0, 1, 0, 15, 8, 17, 0, -5, -2},
        SetupRow{"LowAboveTheComputedBar", -1, false, false, 3, 1, 0, 1, 0, 15, 9.5f, 17, 0, -5, 0},
        SetupRow{"FixedLowThenTrough", 0, false, true, 3, 1, 0, 1, 0, 15, 8, 17, -8, -5, -2},
        SetupRow{"FixedLowThenDeeperCurrentFallsThrough", 0, false, true, 3, 1, 0, 1, 0, 15, 8, 17, -8, -9, 0},
        SetupRow{"FixedLowAfterTrough", 0, false, true, 3, 1, 0, 1, 0, 16, 8, 14, -8, -5, -3},
        // Bars with no record: every comparison with them fails.
        SetupRow{"SwingHighBeyondTheSeries", 1, false, false, 3, 25, 0, 26, 0, 1, 0, 1, 0, 5, 0},
        SetupRow{"NegativeAlignBarsMatchesNothing", 1, false, false, -1, 10, 12, 10, 0, 1, 0, 1, 0, 5, 0}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Pruning: stage n = 20, the scan covers positions start ... 18. Records are
// set by position i (bar i + 1); Hs(i) and Ps(i) are the bar numbers they
// carry.

struct Copies {
    std::int32_t div, Hs, Ps;
};

void setHigh(Bars<ZBar>& f, std::int64_t i, Copies c) {
    f.at(i).divCode = c.div;
    f.at(i).swingHighAt = c.Hs;
    f.at(i).posPeakAt = c.Ps;
}

// Bar 15 (the current swing high) has high 13; the positive peak is bar 16.
Bars<ZBar> pruningAtHighs() {
    Bars<ZBar> f(20);
    f.state.swingHighBar = 15;
    f.state.posPeakBar = 16;
    f.bar(15).high = 13.0f;
    f.bar(16).histogram = 9.0f;
    return f;
}

std::int32_t prune(Bars<ZBar>& f, std::int32_t code, std::int32_t T = 3, float h = 5.0f) {
    f.index();
    return oscillator::pruneSetups(f.series, f.state, zorviSettings(T), code, h, 20);
}

TEST(Pruning, ALowerOlderSwingHighCancelsTheFirstLaterDuplicateOfTheSetup) {
    // start = H - T = 12. Position 12 is near (Hs = 12, bar 12 with high 11,
    // below bar 15's 13): cancel from 12 walks to the first setup that
    // carries H = 15 and Pp = 16: position 14 carries Hs = 9 (passed),
    // position 16 matches (cancelled), position 17 matches too (kept: one
    // per cancel). Position 16 is near itself (Hs = 15 = 16 - 1) but its
    // high equals the current one: nothing.
    Bars<ZBar> f = pruningAtHighs();
    f.bar(12).high = 11.0f;
    setHigh(f, 12, {0, 12, 0});
    setHigh(f, 14, {1, 9, 16});
    setHigh(f, 16, {1, 15, 16});
    setHigh(f, 17, {1, 15, 16});
    EXPECT_EQ(prune(f, 2), 1);
    EXPECT_EQ(f.at(14).divCode, 1);
    EXPECT_EQ(f.at(16).divCode, 0);
    EXPECT_EQ(f.at(17).divCode, 1);
    EXPECT_EQ(f.state.swingHighBar, 15);
    // The index follows: position 16 is no longer a setup candidate.
    EXPECT_EQ(f.state.marks.highSetup.atOrBelow(16), 14);
}

TEST(Pruning, ARecordOfTheBarAfterALowerPeakCancelsToo) {
    // Position 14 carries Ps = 14: it was stored when the peak at bar 14 was
    // found. The current peak (bar 16, 9.0) is above bar 14's stored 6.0:
    // cancel from 14 clears the setup at position 17. With bar 14 at 10.0,
    // nothing is cancelled.
    for (const float older : {6.0f, 10.0f}) {
        Bars<ZBar> f = pruningAtHighs();
        setHigh(f, 14, {0, 0, 14});
        f.bar(14).histogram = older;
        setHigh(f, 17, {1, 15, 16});
        EXPECT_EQ(prune(f, 2), 1);
        EXPECT_EQ(f.at(17).divCode, older < 9.0f ? 0 : 1) << older;
    }
}

struct TakeBackRow {
    const char* name;
    std::int32_t code;
    std::int32_t H;
    Copies first;        // at position 13 (bars 12 and 13 high 14, above the current 13)
    Copies second;       // at position 14 (bar 14 high 13.5)
    std::int32_t setupAtPeakPosition;  // divCode of the record at position Pp = 16
    std::int32_t s;
    std::int32_t swingHighBar;
};

class TakingBack : public ::testing::TestWithParam<TakeBackRow> {};

TEST_P(TakingBack, AnOlderHigherSwingHighWithinTOfThePeakIsTakenBack) {
    const TakeBackRow& r = GetParam();
    Bars<ZBar> f = pruningAtHighs();
    f.state.swingHighBar = r.H;
    f.bar(r.H).high = 13.0f;
    f.bar(12).high = 14.0f;  // bar 12 is higher too, but 4 bars from the peak
    f.bar(13).high = 14.0f;
    f.bar(14).high = 13.5f;
    setHigh(f, 13, r.first);
    setHigh(f, 14, r.second);
    f.at(16).divCode = r.setupAtPeakPosition;
    EXPECT_EQ(prune(f, r.code), r.s);
    EXPECT_EQ(f.state.swingHighBar, r.swingHighBar);
}

// Code 2 scans from H - 3, code 3 from Pp - 3 = 13. |Pp - 13| = 3 <= T.
INSTANTIATE_TEST_SUITE_P(
    Pruning, TakingBack,
    ::testing::Values(
        TakeBackRow{"NearAndFree", 2, 15, {0, 13, 0}, {0, 0, 0}, 0, 1, 13},
        // Bar 14 (13.5) is then below the new H = 13 (14): cancel from 14, s stays 1.
        TakeBackRow{"NearAndFreeThenLower", 2, 15, {0, 13, 0}, {0, 14, 0}, 0, 1, 13},
        TakeBackRow{"TooFarFromThePeak", 2, 15, {0, 12, 0}, {0, 0, 0}, 0, 1, 15},
        // A setup on the older bar gives s = 0; code 2 goes on scanning and
        // the next older, higher swing (bar 14) is taken back: s = 1 again.
        TakeBackRow{"BlockedThenFreeAtCodeTwo", 2, 15, {1, 13, 0}, {0, 14, 0}, 0, 1, 14},
        TakeBackRow{"BlockedAtCodeTwo", 2, 15, {1, 13, 0}, {0, 0, 0}, 0, 0, 15},
        // Code 3 ends the pruning at s = 0.
        TakeBackRow{"BlockedEndsCodeThree", 3, 17, {1, 13, 0}, {0, 14, 0}, 0, 0, 17},
        // Code 3 also needs no setup on the record at position Pp (bar 17).
        TakeBackRow{"SetupAtThePeakPositionBlocksCodeThree", 3, 17, {0, 13, 0}, {0, 0, 0}, 1, 0, 17},
        TakeBackRow{"FreeAtCodeThree", 3, 17, {0, 13, 0}, {0, 0, 0}, 0, 1, 13},
        // Code 3 also looks at swings close to the peak that are not near
        // their record: position 13 carries bar 14 (neither 13 nor 12), which
        // lies in the window Pp - T < 14 < Pp + T and is taken back.
        TakeBackRow{"WindowAroundThePeakAtCodeThree", 3, 17, {0, 14, 0}, {0, 0, 0}, 0, 1, 14},
        TakeBackRow{"NoWindowAtCodeTwo", 2, 15, {0, 14, 0}, {0, 0, 0}, 0, 1, 15}),
    [](const auto& info) { return info.param.name; });

TEST(Pruning, ThePeakPositionIsReadAsAPositionNotABar) {
    // Code 3 with Pp = 16: the record at position 16 (bar 17) decides; a
    // setup on bar 16 (position 15) does not block.
    Bars<ZBar> f = pruningAtHighs();
    f.state.swingHighBar = 17;
    f.bar(17).high = 13.0f;
    f.bar(13).high = 14.0f;
    setHigh(f, 13, {0, 13, 0});
    f.at(15).divCode = 1;
    EXPECT_EQ(prune(f, 3), 1);
    EXPECT_EQ(f.state.swingHighBar, 13);
}

TEST(Pruning, AtLowsAnOlderLowerSwingNeedsANonZeroPeakValueOnItsRecord) {
    // Code -2, L = 15 (low 8), Pn = 16: position 13 is near (Ls = 13), bar
    // 13's low 7 is below: taken back unless the histogram stored at
    // position 13 is exactly 0.0.
    for (const float value : {0.0f, -2.0f, kNaN}) {
        Bars<ZBar> f(20);
        f.state.swingLowBar = 15;
        f.state.negPeakBar = 16;
        f.bar(15).low = 8.0f;
        f.bar(13).low = 7.0f;
        f.at(13).swingLowAt = 13;
        f.at(13).histogram = value;
        const std::int32_t s = prune(f, -2, 3, -5.0f);
        const bool zero = value == 0.0f;
        EXPECT_EQ(s, zero ? 0 : -1) << value;
        EXPECT_EQ(f.state.swingLowBar, zero ? 15 : 13) << value;
    }
}

TEST(Pruning, AStartBeforeTheFirstBarPrunesNothing) {
    // H = 2, T = 3: start = -1; the near lower swing at position 1 would
    // cancel the setup at position 3, but nothing is scanned.
    Bars<ZBar> f = pruningAtHighs();
    f.state.swingHighBar = 2;
    f.state.posPeakBar = 3;
    f.bar(2).high = 13.0f;
    setHigh(f, 1, {0, 1, 0});
    setHigh(f, 3, {1, 2, 3});
    EXPECT_EQ(prune(f, 2), 1);
    EXPECT_EQ(f.at(3).divCode, 1);
    EXPECT_EQ(prune(f, 0), 0);
}

// ---------------------------------------------------------------------------
// Confirmation. Stage n = 40 with window end w = 39; bars 1 ... 41 (41 is
// the bar still forming). The candidate record sits d bars back from w.

struct Lines {
    Bars<ZBar> f;
    DivergenceSettings<ZBar> settings;
    std::int32_t n = 40;
    std::int32_t w = 39;
    float h = 0.0f;

    // firstBar 2 makes the series unaligned: the record at position 39
    // carries bar 41, bar X sits at position X - 2 = w - (n - X).
    explicit Lines(std::int32_t firstBar = 1, std::int32_t records = 41)
        : f(records, firstBar), settings(zorviSettings(3, 30, 0.0f)) {
        if (firstBar != 1) w = n - 2;
        for (std::size_t p = 0; p < f.series.size(); ++p) {
            f.series[p].high = 12.0f;
            f.series[p].low = 11.0f;
            f.series[p].histogram = 0.0f;
        }
    }
    void candidate(std::int32_t d, std::int32_t s, std::int32_t earlierExtreme, std::int32_t earlierPeak) {
        ZBar& r = f.at(w - d);
        r.divCode = s;
        (s == 1 ? r.swingHighAt : r.swingLowAt) = earlierExtreme;
        (s == 1 ? r.posPeakAt : r.negPeakAt) = earlierPeak;
    }
    // At highs: price extremes Ho and H, peaks Po (10.0) and Pp (6.0).
    void highs(std::int32_t Ho, float a, std::int32_t H, float b, std::int32_t Po = 21, std::int32_t Pp = 31) {
        f.bar(Ho).high = a;
        f.bar(H).high = b;
        f.bar(Po).histogram = 10.0f;
        f.bar(Pp).histogram = 6.0f;
        f.state.swingHighBar = H;
        f.state.posPeakBar = Pp;
        candidate(10, 1, Ho, Po);
    }
    // At lows: extremes Lo and L, troughs Po (-10.0) and Pn (-6.0); every
    // other bar lies well above.
    void lows(std::int32_t Lo, float a, std::int32_t L, float b, std::int32_t Po = 21, std::int32_t Pn = 31) {
        for (std::size_t p = 0; p < f.series.size(); ++p) {
            f.series[p].high = 96.0f;
            f.series[p].low = 95.0f;
        }
        f.bar(Lo).low = a;
        f.bar(L).low = b;
        f.bar(Po).histogram = -10.0f;
        f.bar(Pn).histogram = -6.0f;
        f.state.swingLowBar = L;
        f.state.negPeakBar = Pn;
        candidate(10, -1, Lo, Po);
    }
    Divergence confirm(std::int32_t s) {
        f.index();
        return oscillator::confirmDivergence(f.series, f.state, settings, s, h, n, w);
    }
};

TEST(Confirmation, EqualSwingHighsWithALowerSecondPeakConfirmAtHighs) {
    // Bars 20 and 30 both reach 15 (slope 0); the bars between stay at 12;
    // the peak line falls from 10.0 (bar 21) to 6.0 (bar 31), the bars
    // between at 0.0.
    Lines x;
    x.highs(20, 15.0f, 30, 15.0f);
    const Divergence d = x.confirm(1);
    EXPECT_TRUE(d.posD);
    EXPECT_FALSE(d.negD);
    EXPECT_EQ(d.earlierPivot, 20);
    EXPECT_EQ(d.laterPivot, 30);
    EXPECT_EQ(d.earlierPeak, 21);
    EXPECT_EQ(d.laterPeak, 31);
    EXPECT_EQ(x.f.state.lastConfirmPos, 39);
    EXPECT_EQ(x.f.state.divConfirmBar, 31);  // max(30, 31), the series holds 41 records

    // A falling price line (lower second high) is no divergence at highs.
    Lines y;
    y.highs(20, 15.0f, 30, 14.9f);
    EXPECT_FALSE(y.confirm(1).posD);
    // Nor is a rising peak line, or a first peak that is not positive.
    Lines z;
    z.highs(20, 15.0f, 30, 15.0f);
    z.f.bar(31).histogram = 11.0f;
    EXPECT_FALSE(z.confirm(1).posD);
    Lines v;
    v.highs(20, 15.0f, 30, 15.0f);
    v.f.bar(21).histogram = 0.0f;
    v.f.bar(31).histogram = -4.0f;
    EXPECT_FALSE(v.confirm(1).posD);
    // The earlier extreme must be earlier: Ho = H gives nothing.
    Lines u;
    u.highs(30, 15.0f, 30, 15.0f);
    EXPECT_FALSE(u.confirm(1).posD);
    // A line through a high that is not a number has no slope: nothing is
    // confirmed (every later comparison with it would pass).
    Lines nan;
    nan.highs(20, std::numeric_limits<float>::quiet_NaN(), 30, 15.0f);
    EXPECT_FALSE(nan.confirm(1).posD);
}

TEST(Confirmation, EqualSwingLowsWithAHigherSecondTroughConfirmAtLows) {
    Lines x;
    x.lows(20, 8.0f, 30, 8.0f);
    const Divergence d = x.confirm(-1);
    EXPECT_TRUE(d.negD);
    EXPECT_EQ(d.earlierPivot, 20);
    EXPECT_EQ(d.laterPivot, 30);
    EXPECT_EQ(d.earlierPeak, 21);
    EXPECT_EQ(d.laterPeak, 31);
    Lines y;
    y.lows(20, 8.0f, 30, 8.1f);  // a rising price line at lows
    EXPECT_FALSE(y.confirm(-1).negD);
    Lines z;
    z.lows(20, 8.0f, 30, 8.0f);
    z.f.bar(26).low = 7.9f;  // below both ends
    EXPECT_FALSE(z.confirm(-1).negD);
    Lines v;
    v.lows(20, 8.0f, 30, 8.0f);
    v.f.bar(26).histogram = -10.5f;  // below both troughs
    EXPECT_FALSE(v.confirm(-1).negD);
}

// The price line's tolerance at highs. a = 80 (bar 20), b = 87 (bar 31):
// slope = 7 / 11 in float32. Bar 30 (t = 10) has a range of exactly 1.0,
// tolerance 1 %: it breaks the line when its high exceeds
//     (range * (1 / 100) + a) + t * slope,
// summed left to right. For these numbers the sum the other way,
// range * k + (a + t * slope), is one unit in the last place lower, so a
// bar exactly at the edge tells the two orders apart.
TEST(Confirmation, APriceBarJustInsideTheToleranceKeepsTheLineAndJustOutsideBreaksIt) {
    const float k = 1.0f / 100.0f;
    const float slope = (87.0f - 80.0f) / 11.0f;
    const float edge = (1.0f * k + 80.0f) + 10.0f * slope;
    ASSERT_LT(1.0f * k + (80.0f + 10.0f * slope), edge);
    for (const bool inside : {true, false}) {
        Lines x;
        x.settings.trendLineTolerance = 1.0f;
        x.highs(20, 80.0f, 31, 87.0f, 21, 32);
        const float high = inside ? edge : std::nextafter(edge, 1000.0f);
        x.f.bar(30).high = high;
        x.f.bar(30).low = high - 1.0f;
        EXPECT_EQ(x.confirm(1).posD, inside) << (inside ? "at the edge" : "one step above");
    }
    // Above the higher end the bar breaks the line whatever the tolerance:
    // equal highs 15, a bar at 15.5 with range 1.5 and 50 % tolerance lies
    // within 0.75 of the line, yet above max(a, b).
    Lines y;
    y.settings.trendLineTolerance = 50.0f;
    y.highs(20, 15.0f, 30, 15.0f);
    y.f.bar(25).high = 15.5f;
    y.f.bar(25).low = 14.0f;
    EXPECT_FALSE(y.confirm(1).posD);
    y.f.bar(25).high = 15.0f;
    EXPECT_TRUE(y.confirm(1).posD);
}

// At lows: a = 80 (bar 20), b = 73.75 (bar 29), slope = -6.25 / 9; bar 27
// (t = 7) with range 1.0 and 1 % tolerance breaks the line when
//     (a + t * slope) - range * (1 / 100) > low.
// Summed as (a - range * k) + t * slope the edge would lie one unit higher.
TEST(Confirmation, ALowJustInsideTheToleranceKeepsTheLineAndJustOutsideBreaksIt) {
    const float k = 1.0f / 100.0f;
    const float slope = (73.75f - 80.0f) / 9.0f;
    const float edge = (80.0f + 7.0f * slope) - 1.0f * k;
    ASSERT_GT((80.0f - 1.0f * k) + 7.0f * slope, edge);
    for (const bool inside : {true, false}) {
        Lines x;
        x.settings.trendLineTolerance = 1.0f;
        x.lows(20, 80.0f, 29, 73.75f);
        const float low = inside ? edge : std::nextafter(edge, 0.0f);
        x.f.bar(27).low = low;
        x.f.bar(27).high = low + 1.0f;
        EXPECT_EQ(x.confirm(-1).negD, inside) << (inside ? "at the edge" : "one step below");
    }
}

// The peak line's tolerance is ten times the percentage, of the bar's own
// |value|. Peaks 10.0 (bar 21) and 6.0 (bar 31): q = -0.4; at bar 26
// (t = 5) the line is 8.0. With 1 % the allowance is 0.1 * |x|: 8.5 stays
// (8.5 <= 0.85 + 10 - 2), 9.0 breaks (9.0 > 0.9 + 8). Above 10.0, the
// higher end, it always breaks.
TEST(Confirmation, APeakValueBreaksThePeakLineBeyondTenTimesTheTolerance) {
    const struct {
        float tolerance, value;
        bool holds;
    } rows[] = {{1.0f, 8.5f, true}, {1.0f, 9.0f, false}, {0.0f, 8.0f, true}, {0.0f, 8.01f, false}, {50.0f, 10.5f, false}};
    for (const auto& r : rows) {
        Lines x;
        x.settings.trendLineTolerance = r.tolerance;
        x.highs(20, 15.0f, 30, 15.0f);
        x.f.bar(26).histogram = r.value;
        EXPECT_EQ(x.confirm(1).posD, r.holds) << r.tolerance << "% with " << r.value;
    }
    // At lows: troughs -10.0 and -6.0, the line at bar 26 is -8.0; -8.5
    // lies within 0.85, -9.0 does not.
    for (const float value : {-8.5f, -9.0f}) {
        Lines x;
        x.settings.trendLineTolerance = 1.0f;
        x.lows(20, 8.0f, 30, 8.0f);
        x.f.bar(26).histogram = value;
        EXPECT_EQ(x.confirm(-1).negD, value == -8.5f) << value;
    }
}

TEST(Confirmation, TheGateHoldsOffForAlignBarsAfterAConfirmationInAnAlignedSeries) {
    // T = 3: with lastConfirmPos 38 (a confirmation at stage 39), stage 40
    // has 40 - 38 = 2 < 3: nothing is confirmed; with 37 it is.
    for (const std::int32_t last : {38, 37}) {
        Lines x;
        x.highs(20, 15.0f, 30, 15.0f);
        x.f.state.lastConfirmPos = last;
        EXPECT_EQ(x.confirm(1).posD, last == 37) << last;
    }
    // Unaligned (the record at position 39 carries bar 41) the gate does
    // not apply; positions count back from w = 38.
    Lines y(2);
    y.highs(20, 15.0f, 30, 15.0f);
    y.f.state.lastConfirmPos = 38;
    const Divergence d = y.confirm(1);
    EXPECT_TRUE(d.posD);
    EXPECT_EQ(d.earlierPivot, 20);
    // No setup, no confirmation.
    Lines z;
    z.highs(20, 15.0f, 30, 15.0f);
    EXPECT_FALSE(z.confirm(0).posD);
}

struct WindowRow {
    std::int32_t T, lookback, d;
    bool confirmed;
};

TEST(Confirmation, CandidatesLieFromMaxOfTAndTwoPlusOneToConfirmLookbackBack) {
    const WindowRow rows[] = {
        {1, 30, 2, false}, {1, 30, 3, true},  // m = 2 for T 1 and 2: the earliest candidate is 3 back
        {2, 30, 2, false}, {2, 30, 3, true},  //
        {5, 30, 5, false}, {5, 30, 6, true},  // m = T above 2
        {3, 12, 12, true}, {3, 12, 13, false},  // the distance confirmLookback is examined, not beyond
        {2, 2, 3, false}, {1, 2, 3, false},    // confirmLookback <= 2 with T <= 2: never
        {3, 3, 4, false},                     // confirmLookback <= m: never
    };
    for (const WindowRow& r : rows) {
        Lines x;
        x.settings.alignBars = r.T;
        x.settings.confirmLookback = r.lookback;
        x.highs(20, 15.0f, 30, 15.0f);
        x.f.at(x.w - 10).divCode = 0;  // move the candidate to distance d
        x.candidate(r.d, 1, 20, 21);
        EXPECT_EQ(x.confirm(1).posD, r.confirmed) << "T " << r.T << ", lookback " << r.lookback << ", d " << r.d;
    }
}

TEST(Confirmation, TheNearestCandidateThatHoldsWinsAndFailuresAreSkipped) {
    // Candidates at highs: d = 5 draws a line from bar 27 that bar 28's
    // high breaks; d = 6 starts at bar 24 like d = 8 but its peak line
    // starts at bar 25, whose value 0.0 is no positive peak; d = 8 (from
    // bar 24, peak 22) holds; d = 10 and 12 (from bar 20) would hold too but
    // the walk stopped.
    Lines x;
    x.highs(20, 15.0f, 30, 15.0f);
    x.f.bar(24).high = 15.0f;
    x.f.bar(27).high = 14.0f;
    x.f.bar(28).high = 14.5f;  // above the line from 14 at bar 27 to 15 at bar 30 (14.333)
    x.f.bar(22).histogram = 9.0f;
    x.candidate(5, 1, 27, 21);
    x.candidate(6, 1, 24, 25);
    x.candidate(8, 1, 24, 22);
    x.candidate(12, 1, 20, 21);
    const Divergence d = x.confirm(1);
    EXPECT_TRUE(d.posD);
    EXPECT_EQ(d.earlierPivot, 24);
    EXPECT_EQ(d.earlierPeak, 22);
    // A candidate of the other side is not one.
    Lines y;
    y.highs(20, 15.0f, 30, 15.0f);
    y.f.at(y.w - 10).divCode = -1;
    EXPECT_FALSE(y.confirm(1).posD);
}

TEST(Confirmation, DivConfirmBarIsOneLessWhenItEqualsTheNumberOfRecords) {
    // The later price pivot is the computed bar 40 (its high read from the
    // record at position 39), the later peak bar 39: divConfirmBar is 40,
    // or 39 when the series holds exactly 40 records.
    for (const std::int32_t records : {40, 41}) {
        Lines x(1, records);
        x.highs(20, 15.0f, 40, 15.0f, 21, 39);
        const Divergence d = x.confirm(1);
        ASSERT_TRUE(d.posD) << records;
        EXPECT_EQ(d.laterPivot, 40);
        EXPECT_EQ(x.f.state.divConfirmBar, records == 40 ? 39 : 40) << records;
    }
    // The later peak being the computed bar: its value is h.
    Lines y(1, 40);
    y.highs(20, 15.0f, 30, 15.0f, 21, 39);
    y.f.state.posPeakBar = 40;
    y.h = 6.0f;
    EXPECT_TRUE(y.confirm(1).posD);
    EXPECT_EQ(y.f.state.divConfirmBar, 39);
    y.h = 11.0f;  // a higher later peak: no divergence
    y.f.state.lastConfirmPos = 1;
    EXPECT_FALSE(y.confirm(1).posD);
}

TEST(Confirmation, MertaMatchesTheOscillatorInsteadOfTheHistogram) {
    // The same records: the histogram draws a rising peak line (no
    // divergence), the oscillator a falling one.
    const auto build = [](float ZBar::*matched) {
        Lines x;
        x.settings.matched = matched;
        x.highs(20, 15.0f, 30, 15.0f);
        x.f.bar(31).histogram = 12.0f;
        for (std::size_t p = 0; p < x.f.series.size(); ++p) x.f.series[p].oscillator = 0.0f;
        x.f.bar(21).oscillator = 10.0f;
        x.f.bar(31).oscillator = 6.0f;
        return x.confirm(1).posD;
    };
    EXPECT_FALSE(build(&ZBar::histogram));
    EXPECT_TRUE(build(&ZBar::oscillator));
}

// ---------------------------------------------------------------------------
// The whole step and the trend-line replacement.

TEST(Divergence, NoFixedSwingAndNoPeakEndsTheStepAtOnce) {
    Lines x;
    x.highs(20, 15.0f, 30, 15.0f);
    x.f.index();
    const Divergence d =
        oscillator::findDivergence(x.f.series, x.f.state, x.settings, FixedSwings{}, 0, 6.0f, x.n, x.w);
    EXPECT_EQ(d.setup, 0);
    EXPECT_FALSE(d.posD);
}

TEST(Divergence, AFreshPeakAfterTheSwingHighSetsUpAndConfirms) {
    // Stage 32: the peak test found bar 31's peak (Pp = 31), the swing high
    // is bar 30 (15, reached again by nothing since), the candidate record
    // 10 bars back carries the earlier pivots 20 and 21.
    Lines x;
    x.n = 32;
    x.w = 31;
    x.highs(20, 15.0f, 30, 15.0f);
    x.f.bar(32).high = 12.0f;
    x.f.index();
    const Divergence d =
        oscillator::findDivergence(x.f.series, x.f.state, x.settings, FixedSwings{}, 1, 4.0f, x.n, x.w);
    EXPECT_EQ(d.setup, 1);
    EXPECT_TRUE(d.posD);
    EXPECT_EQ(d.earlierPivot, 20);
    EXPECT_EQ(d.laterPeak, 31);
}

struct ReplacementRow {
    const char* name;
    bool posD;
    std::int32_t E, F;
    std::int32_t lastStart, lastPosEnd, lastNegEnd;
    bool aligned;
    bool deleteLast;
};

class TrendLineReplacement : public ::testing::TestWithParam<ReplacementRow> {};

TEST_P(TrendLineReplacement, TheOldLineGoesWhenTheNewOneStartsAtOrBeforeItsPivots) {
    const ReplacementRow& r = GetParam();
    Bars<ZBar> f(40, r.aligned ? 1 : 2);
    f.state.lastDivStartBar = r.lastStart;
    f.state.lastPosDEndBar = r.lastPosEnd;
    f.state.lastNegDEndBar = r.lastNegEnd;
    Divergence d;
    (r.posD ? d.posD : d.negD) = true;
    d.earlierPivot = r.E;
    d.laterPivot = r.F;
    EXPECT_EQ(oscillator::replaceTrendLine(f.series, f.state, d, 40), r.deleteLast);
    EXPECT_EQ(f.state.lastDivStartBar, r.E);
    EXPECT_EQ(f.state.lastPosDEndBar, r.posD ? r.F : r.lastPosEnd);
    EXPECT_EQ(f.state.lastNegDEndBar, r.posD ? r.lastNegEnd : r.F);
}

INSTANTIATE_TEST_SUITE_P(
    Divergence, TrendLineReplacement,
    ::testing::Values(ReplacementRow{"SameStart", true, 20, 30, 20, 25, 35, true, true},
                      ReplacementRow{"StartsBeforeThePreviousEndAtHighs", true, 22, 30, 10, 25, 15, true, true},
                      ReplacementRow{"StartsAfterThePreviousEndAtHighs", true, 26, 30, 10, 25, 35, true, false},
                      // At lows the previous end at lows counts, not the one at highs.
                      ReplacementRow{"StartsBeforeThePreviousEndAtLows", false, 22, 30, 10, 15, 25, true, true},
                      ReplacementRow{"EndAtHighsDoesNotCountAtLows", false, 22, 30, 10, 25, 15, true, false},
                      ReplacementRow{"UnalignedNeverDeletes", true, 20, 30, 20, 25, 35, false, false}),
    [](const auto& info) { return info.param.name; });

TEST(Divergence, NoConfirmationLeavesTheTrendLineFieldsAlone) {
    Bars<ZBar> f(40);
    f.state.lastDivStartBar = 7;
    EXPECT_FALSE(oscillator::replaceTrendLine(f.series, f.state, Divergence{}, 40));
    EXPECT_EQ(f.state.lastDivStartBar, 7);
}

}  // namespace
