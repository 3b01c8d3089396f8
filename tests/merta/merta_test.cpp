// merta's per-bar driver: the CALC regimes, the warm-up limit, the peak
// test and the two levels on values set by hand in the records (fixtures
// beside their working), a reported peak kept when its bar is computed
// again, the oscillator against an independent computation, the exports
// against the instance, and odd prices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "merta/exports.h"
#include "merta/merta.h"
#include "scenarios.h"
#include "tests/oscillator/reference.h"
#include "tests/support/fixture.h"

namespace {

using merta::Merta;
using merta::MertaBar;
using merta::MertaParams;
using scenario::PriceBar;
using scenario::Reading;
using std::int32_t;

const std::vector<PriceBar>& sample() { return scenario::sample(); }

std::vector<PriceBar> flat(std::size_t n) { return std::vector<PriceBar>(n, PriceBar{100.0f, 100.0f, 100.0f, 100.0f}); }

void store(Merta& m, const PriceBar& p, int32_t bar) { m.store(p.open, p.high, p.low, p.close, bar); }

// DATA and CALC for bars from ... to (1-based, bar b with bars[b - 1]);
// returns the last CALC's result.
int32_t feed(Merta& m, const std::vector<PriceBar>& bars, int32_t from, int32_t to) {
    int32_t result = 0;
    for (int32_t b = from; b <= to; ++b) {
        store(m, bars[static_cast<std::size_t>(b - 1)], b);
        result = m.calc(b);
    }
    return result;
}

Reading reading(const Merta& m, int32_t result) { return scenario::read(m, result, m.divConfirmBar()); }

std::vector<MertaBar> records(const Merta& m) {
    std::vector<MertaBar> out;
    for (std::size_t p = 0; p < m.bars().size(); ++p) out.push_back(m.bars()[p]);
    return out;
}

// "" when every record holds the derived fields it held before.
std::string recordsChanged(const std::vector<MertaBar>& before, const Merta& m) {
    if (before.size() != m.bars().size()) return "the series grew";
    for (std::size_t p = 0; p < before.size(); ++p) {
        const std::string d = scenario::recordDifference(before[p], m.bars()[p]);
        if (!d.empty()) return "record at position " + std::to_string(p) + ":" + d;
    }
    return "";
}

// The instance and its records as they stand, to compare after a call that
// should change nothing.
struct Snapshot {
    Reading readings;
    oscillator::DivergenceState state;
    std::vector<MertaBar> bars;
    Snapshot(const Merta& m, int32_t result) : readings(reading(m, result)), state(m.state()), bars(records(m)) {}
    std::string changes(const Merta& m, int32_t result) const {
        return scenario::difference(readings, reading(m, result)) + scenario::stateDifference(state, m.state()) +
               recordsChanged(bars, m);
    }
};

// ---- CALC regimes.

TEST(MertaCalc, TheFirstBarsComputeNothingAndWarmUpRunsPublishNothing) {
    Merta m(1, scenario::defaults());
    EXPECT_EQ(scenario::difference(reading(m, 0), Reading{}), "") << "a fresh instance";
    Reading nothing;
    nothing.calc = -1;
    for (int32_t b = 1; b <= 3; ++b) {
        store(m, sample()[static_cast<std::size_t>(b - 1)], b);
        EXPECT_EQ(scenario::difference(reading(m, m.calc(b)), nothing), "") << "CALC(" << b << ")";
    }
    const auto& s = sample();
    for (std::size_t p = 0; p < 3; ++p) {
        const MertaBar untouched(s[p].open, s[p].high, s[p].low, s[p].close, static_cast<int32_t>(p + 1));
        EXPECT_EQ(scenario::recordDifference(m.bars()[p], untouched), "") << "position " << p;
    }

    // CALC(4) computes bar 3 as a warm-up run: only the log return exists
    // yet; the run resets the peak-out distances and sets newbar, and
    // publishes no oscillator.
    store(m, s[3], 4);
    Reading warmUp = nothing;
    warmUp.peakOutHisto = warmUp.peakOutPrice = -1.0f;
    warmUp.newbar = 1.0f;
    EXPECT_EQ(scenario::difference(reading(m, m.calc(4)), warmUp), "");
    EXPECT_NE(m.bars()[2].logReturn, 0.0f);
    EXPECT_EQ(m.bars()[2].volatility, 0.0f);

    // Through CALC(68) (bar 67) every run is a warm-up run: the oscillator is
    // stored from bar 39 on, yet nothing is published.
    EXPECT_EQ(feed(m, s, 5, 68), -1);
    EXPECT_NE(m.bars()[66].oscillator, 0.0f);
    EXPECT_EQ(m.bars()[66].upperLevel, 0.0f);  // the levels start at stage 68
    EXPECT_EQ(scenario::difference(reading(m, -1), warmUp), "");
    for (std::size_t p = 0; p < 67; ++p) {
        // The second engine is computed in main runs only, and no warm-up
        // run has a setup.
        EXPECT_FALSE(m.bars()[p].pivotHighMark || m.bars()[p].pivotLowMark) << "position " << p;
        EXPECT_EQ(m.bars()[p].divCode, 0) << "position " << p;
    }

    // CALC(69) is the first main run: it publishes bar 68's oscillator and
    // levels.
    EXPECT_EQ(feed(m, s, 69, 69), 1);
    EXPECT_EQ(m.lastOscillator, m.bars()[67].oscillator);
    EXPECT_NE(m.bars()[67].upperLevel, 0.0f);
    EXPECT_NE(m.localVal, 0.0f);
    EXPECT_NE(m.globalVal, 0.0f);
}

TEST(MertaCalc, WarmUpLastsThroughTheLargestOf67TheLongestLengthAndTheLookBackPlusOne) {
    struct Case {
        int32_t strengthMaxLength, confirmLookback, firstMainCalc;
    };
    const Case cases[] = {
        {30, 40, 69},    // 67
        {30, 80, 83},    // confirmLookback + 1 = 81
        {100, 40, 102},  // strengthMaxLength = 100
        {68, 40, 70},    // 68
        {30, 67, 70},    // 68
        {10, 2, 69},     // 67
        {100, 120, 123}, // 121
    };
    for (const Case& c : cases) {
        MertaParams p = scenario::defaults();
        p.strengthMaxLength = c.strengthMaxLength;
        p.confirmLookback = c.confirmLookback;
        Merta m(1, p);
        SCOPED_TRACE("strengthMaxLength " + std::to_string(c.strengthMaxLength) + ", confirmLookback " +
                     std::to_string(c.confirmLookback));
        EXPECT_EQ(m.lastWarmUpStage(), c.firstMainCalc - 2);
        for (int32_t b = 1; b < c.firstMainCalc; ++b) ASSERT_EQ(feed(m, sample(), b, b), -1) << "CALC(" << b << ")";
        EXPECT_EQ(m.lastOscillator, 0.0f) << "a warm-up run published";
        // The last warm-up bar has its levels once stage 68 is reached, but
        // no setup and no pivot mark.
        const MertaBar& last = m.bars()[static_cast<std::size_t>(c.firstMainCalc - 3)];
        if (c.firstMainCalc - 2 >= 68) {
            EXPECT_NE(last.upperLevel, 0.0f);
        }
        EXPECT_FALSE(last.pivotHighMark || last.pivotLowMark);
        EXPECT_EQ(feed(m, sample(), c.firstMainCalc, c.firstMainCalc), 1);
        EXPECT_EQ(m.lastOscillator, m.bars()[static_cast<std::size_t>(c.firstMainCalc - 2)].oscillator);
    }
}

// The first bar of the sample at which the defaults confirm a divergence
// that also asks for the previous trend line to go.
int32_t firstBarDeletingATrendLine() {
    Merta m(1, scenario::defaults());
    for (int32_t b = 1; b <= static_cast<int32_t>(sample().size()); ++b) {
        feed(m, sample(), b, b);
        if (m.deleteLastTL && m.posD) return b;
    }
    return 0;
}

TEST(MertaCalc, ARepeatedCalcPublishesTheFormingBarsOscillatorOnly) {
    const int32_t b = firstBarDeletingATrendLine();
    ASSERT_GT(b, 0);
    Merta m(1, scenario::defaults());
    ASSERT_EQ(feed(m, sample(), 1, b), 1);
    ASSERT_TRUE(m.posD && m.deleteLastTL);
    const Snapshot first(m, 1);

    // The bar goes on forming: higher high, close at the high.
    PriceBar forming = sample()[static_cast<std::size_t>(b - 1)];
    forming.high = forming.high * 1.02f;
    forming.close = forming.high;
    store(m, forming, b);
    ASSERT_EQ(m.calc(b), 1);
    const float provisional = m.lastOscillator;
    Reading expected = first.readings;
    expected.lastOscillator = provisional;
    expected.deleteLastTL = false;
    expected.newbar = 0.0f;
    EXPECT_EQ(scenario::difference(reading(m, 1), expected), "") << "only the three readings change";
    EXPECT_EQ(scenario::stateDifference(first.state, m.state()), "");
    EXPECT_EQ(recordsChanged(first.bars, m), "") << "a repeated CALC stores nothing";
    EXPECT_NE(provisional, first.readings.lastOscillator);

    // Again: the same; and once the bar is complete, the run for it stores
    // the oscillator the repeated CALC showed.
    ASSERT_EQ(m.calc(b), 1);
    EXPECT_EQ(m.lastOscillator, provisional);
    store(m, sample()[static_cast<std::size_t>(b)], b + 1);
    ASSERT_EQ(m.calc(b + 1), 1);
    EXPECT_EQ(m.bars()[static_cast<std::size_t>(b - 1)].oscillator, provisional);
    EXPECT_EQ(m.newbar, 1.0f);
}

TEST(MertaCalc, ACalcForAnOlderBarChangesNothingAndTheNextNewBarIsComputedAgain) {
    Merta m(1, scenario::defaults());
    ASSERT_EQ(feed(m, sample(), 1, 200), 1);
    const Snapshot before(m, -1);
    EXPECT_EQ(m.calc(199), -1);
    EXPECT_EQ(before.changes(m, -1), "");
    // Bar 200 is new again: its first CALC computes bar 199 once more.
    EXPECT_EQ(m.calc(200), 1);
    EXPECT_EQ(m.newbar, 1.0f);
    EXPECT_EQ(m.calc(200), 1);
    EXPECT_EQ(m.newbar, 0.0f);
}

// The peak-out distances are n - the bar of the peak (PeakOutHisto) and of
// the side's fixed swing extreme (PeakOutPrice). After the host goes back,
// the peak can lie after the bar computed: the distance then reads below
// -1, -k naming a peak k bars later. On a 2 % walk, bars 1-160 fed in
// order, CALC(7) and then CALC(154) computes bar 153 and reports the peak
// of bar 157, found before going back: PeakOutHisto -4 (PeakOutPrice 1, the
// swing high fixed at bar 152).
TEST(MertaCalc, AfterGoingBackAPeakOutDistanceCountsToAPeakAfterTheComputedBar) {
    const auto bars = scenario::randomWalk(160, 15, 0.02);
    Merta m(1, scenario::defaults());
    feed(m, bars, 1, 160);
    EXPECT_EQ(m.calc(7), -1);
    EXPECT_EQ(m.calc(154), 1);
    // The positive peak of bar 157 and the swing high fixed at bar 152.
    EXPECT_EQ(m.state().posPeakBar, 157);
    EXPECT_EQ(m.state().swingHighBar, 152);
    EXPECT_EQ(m.peakOutHisto, -4.0f);
    EXPECT_EQ(m.peakOutPrice, 1.0f);
}

TEST(MertaCalc, BarNumbersBelowOneChangeNothing) {
    // A bar number below 1 names no bar: CALC returns -1 and nothing changes,
    // not even the bar of the latest CALC, so the next CALC for the same bar
    // is still a repeated one.
    Merta m(1, scenario::defaults());
    ASSERT_EQ(feed(m, sample(), 1, 150), 1);
    const Snapshot before(m, -1);
    for (int32_t b : {0, -1, -150, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(m.calc(b), -1) << b;
        EXPECT_EQ(before.changes(m, -1), "") << b;
    }
    EXPECT_EQ(m.calc(150), 1);
    EXPECT_EQ(m.newbar, 0.0f);
}

TEST(MertaCalc, SkippedBarNumbersReadNewbarZeroAndSkippedCalcsLeaveZeros) {
    // Bar 121 never arrives: bar 122 sits at position 120, where stage 121
    // expects bar 121. The run computes it one position further back.
    Merta m(1, scenario::defaults());
    ASSERT_EQ(feed(m, sample(), 1, 120), 1);
    store(m, sample()[120], 122);
    EXPECT_EQ(m.calc(122), 1);
    EXPECT_EQ(m.newbar, 0.0f);
    EXPECT_NE(m.bars()[120].oscillator, 0.0f);
    store(m, sample()[121], 123);
    EXPECT_EQ(m.calc(123), 1);
    EXPECT_EQ(m.newbar, 0.0f);

    // Bars 101 ... 130 all arrive but CALC skips from 100 to 130: only bar
    // 129 is computed, the bars in between keep zeros.
    Merta k(2, scenario::defaults());
    ASSERT_EQ(feed(k, sample(), 1, 100), 1);
    for (int32_t b = 101; b <= 130; ++b) store(k, sample()[static_cast<std::size_t>(b - 1)], b);
    EXPECT_EQ(k.calc(130), 1);
    EXPECT_EQ(k.newbar, 1.0f);
    for (std::size_t p = 99; p < 128; ++p) {
        EXPECT_EQ(k.bars()[p].oscillator, 0.0f) << p;
        EXPECT_EQ(k.bars()[p].logReturn, 0.0f) << p;
    }
    EXPECT_NE(k.bars()[128].logReturn, 0.0f);
}

// ---- The peak test and the levels on values set by hand.

// The records are reached through bars(), whose records are the instance's
// own: setting their fields stands in for an oscillator history that prices
// alone would hardly give.
MertaBar& record(Merta& m, std::size_t position) { return m.bars()[position]; }

TEST(MertaPeaks, MinimumHeightAndNoSignificanceTest) {
    const auto cases = fixture::table("fixtures/merta/peaks.csv");
    ASSERT_FALSE(cases.empty());
    for (const fixture::Row& c : cases) {
        SCOPED_TRACE(c.at("case"));
        MertaParams p = scenario::defaults();
        p.minPeakDepth = fixture::number(c, "minPeakDepth");
        p.minPeakHeight = fixture::integer(c, "minPeakHeight");
        Merta m(1, p);
        const auto bars = flat(100);
        ASSERT_EQ(feed(m, bars, 1, 90), 1);
        ASSERT_EQ(m.state().posPeakBar, 1);
        ASSERT_EQ(m.state().negPeakBar, 1);
        const auto set = [&](std::size_t position, float value) {
            record(m, position).oscillatorAbs = value;
            record(m, position).oscillator = value;
        };
        const float window = fixture::number(c, "window");
        for (std::size_t q = 59; q <= 84; ++q) set(q, window);
        set(85, fixture::number(c, "m"));
        set(86, fixture::number(c, "l"));
        set(87, fixture::number(c, "g"));
        const float f = fixture::number(c, "f");
        set(88, f);
        record(m, 88).oscillator = static_cast<float>(fixture::integer(c, "sign")) * f;

        ASSERT_EQ(feed(m, bars, 91, 91), 1);
        ASSERT_EQ(m.bars()[89].oscillatorAbs, 0.0f);  // a
        const std::string peak = c.at("peak");
        EXPECT_EQ(m.hPeak, peak != "none");
        EXPECT_EQ(m.state().posPeakBar, peak == "pos" ? 89 : 1);
        EXPECT_EQ(m.state().negPeakBar, peak == "neg" ? 89 : 1);
    }
}

TEST(MertaLevels, TwentyToFiftyBarsOnTheOscillatorsSide) {
    const auto cases = fixture::table("fixtures/merta/levels.csv");
    ASSERT_FALSE(cases.empty());
    for (const fixture::Row& c : cases) {
        SCOPED_TRACE(c.at("case"));
        MertaParams p = scenario::defaults();
        p.peakOutDeviations = fixture::number(c, "peakOutDeviations");
        p.peakOutFloor = fixture::number(c, "peakOutFloor");
        Merta m(1, p);
        const int32_t n = fixture::integer(c, "stage");
        const auto bars = flat(static_cast<std::size_t>(n) + 1);
        ASSERT_EQ(feed(m, bars, 1, n), n > 68 ? 1 : -1);
        const std::int64_t w = n - 1;
        const std::int64_t k = std::min<std::int64_t>(n - 49, 49);
        const std::int64_t twenties = fixture::integer(c, "twenties");
        for (std::int64_t q = w - k; q < w; ++q) record(m, static_cast<std::size_t>(q)).oscillatorAbs = q >= w - twenties ? 20.0f : 0.0f;
        record(m, static_cast<std::size_t>(w - k - 1)).oscillatorAbs = 1000.0f;

        ASSERT_EQ(feed(m, bars, n + 1, n + 1), 1);
        const MertaBar& stored = m.bars()[static_cast<std::size_t>(n - 1)];
        ASSERT_EQ(stored.oscillator, 0.0f);
        EXPECT_EQ(stored.upperLevel, fixture::number(c, "upperLevel"));
        EXPECT_EQ(stored.lowerLevel, fixture::number(c, "lowerLevel"));
        EXPECT_EQ(m.localVal, fixture::number(c, "LocalVal"));
        EXPECT_EQ(m.globalVal, fixture::number(c, "GlobalVal"));

        // Repeated CALCs of the forming bar leave both as they are.
        ASSERT_EQ(m.calc(n + 1), 1);
        EXPECT_EQ(m.localVal, fixture::number(c, "LocalVal"));
        EXPECT_EQ(m.globalVal, fixture::number(c, "GlobalVal"));
    }
}

TEST(MertaLevels, PositiveOnAPositiveOscillatorNegativeOtherwise) {
    Merta m(1, scenario::defaults());
    int positive = 0, negative = 0;
    for (int32_t b = 1; b <= 1500; ++b) {
        if (feed(m, sample(), b, b) != 1) continue;
        const MertaBar& stored = m.bars()[static_cast<std::size_t>(b - 2)];
        ASSERT_GT(stored.lowerLevel, 0.0f);
        const float side = stored.oscillator > 0.0f ? 1.0f : -1.0f;
        EXPECT_EQ(m.localVal, side * stored.lowerLevel) << "CALC(" << b << ")";
        EXPECT_EQ(m.globalVal, side * stored.upperLevel) << "CALC(" << b << ")";
        (side > 0.0f ? positive : negative) += 1;
        // And a repeated CALC keeps them.
        const float local = m.localVal, global = m.globalVal;
        m.calc(b);
        EXPECT_EQ(m.localVal, local);
        EXPECT_EQ(m.globalVal, global);
    }
    EXPECT_GT(positive, 0);
    EXPECT_GT(negative, 0);
}

// ---- Peak-outs.

TEST(MertaPeakOut, AReportedPeakStaysReportedWhenItsBarIsComputedAgain) {
    Merta m(1, scenario::defaults());
    int32_t reportedAt = 0, peak = 0;
    for (int32_t b = 1; b <= static_cast<int32_t>(sample().size()) && reportedAt == 0; ++b) {
        if (feed(m, sample(), b, b) == 1 && m.peakOutHisto >= 0.0f) {
            reportedAt = b;
            peak = (b - 1) - static_cast<int32_t>(m.peakOutHisto);
        }
    }
    ASSERT_GT(reportedAt, 0);
    ASSERT_GT(peak, 1);
    ASSERT_TRUE(m.bars()[static_cast<std::size_t>(peak - 1)].peakOutReported);

    // The host steps back to the peak bar: the next CALC for the bar after
    // it computes the peak bar again and stores its record anew, which
    // leaves its report in place; it is never reported a second time.
    EXPECT_EQ(m.calc(peak), -1);
    EXPECT_EQ(m.calc(peak + 1), 1);
    EXPECT_TRUE(m.bars()[static_cast<std::size_t>(peak - 1)].peakOutReported);
    for (int32_t b = peak + 2; b <= reportedAt + 200; ++b) {
        if (b > reportedAt) store(m, sample()[static_cast<std::size_t>(b - 1)], b);
        ASSERT_EQ(m.calc(b), 1);
        if (m.peakOutHisto >= 0.0f) {
            EXPECT_NE((b - 1) - static_cast<int32_t>(m.peakOutHisto), peak) << "CALC(" << b << ")";
        }
    }
}

// ---- The oscillator and the exports.

TEST(MertaOscillator, StoredValuesEqualAnIndependentComputationWithTheInitLengthsScaleAndLevels) {
    const std::size_t count = 3000;
    std::vector<oscillator_test::ReferenceBar> prices;
    for (std::size_t i = 0; i < count; ++i) prices.push_back({sample()[i].high, sample()[i].low, sample()[i].close});
    for (const MertaParams& p : {scenario::defaults(), scenario::alternative()}) {
        const auto expected = oscillator_test::referenceOscillator(
            prices, {p.strengthMinLength, p.strengthMaxLength, p.oscillatorScale, p.peakOutDeviations, p.peakOutFloor, true});
        Merta m(1, p);
        feed(m, sample(), 1, static_cast<int32_t>(count));
        // CALC(3000) computed bar 2999. Bar 2 is never computed (CALC(3)
        // computes nothing, CALC(4) bar 3), so its log return reads 0.0 in
        // the windows of the first ninety bars, where the independent
        // computation has it; from bar 100 on every value depends on the
        // prices alone.
        for (std::size_t q = 99; q + 1 < count; ++q) {
            const MertaBar& r = m.bars()[q];
            ASSERT_EQ(r.logReturn, expected.logReturn[q]) << q;
            ASSERT_EQ(r.volatility, expected.volatility[q]) << q;
            ASSERT_EQ(r.upStrength, expected.up[q]) << q;
            ASSERT_EQ(r.downStrength, expected.down[q]) << q;
            ASSERT_EQ(r.oscillator, expected.oscillator[q]) << q;
            ASSERT_EQ(r.oscillatorAbs, expected.oscillatorAbs[q]) << q;
            ASSERT_EQ(r.upperLevel, expected.upperLevel[q]) << q;
            ASSERT_EQ(r.lowerLevel, expected.lowerLevel[q]) << q;
        }
    }
}

Reading readExports(int32_t id, int32_t result) {
    Reading r;
    r.calc = result;
    r.peakOutHisto = Merta_PeakOutHisto(id);
    r.peakOutPrice = Merta_PeakOutPrice(id);
    r.posD = Merta_PosD(id) != 0;
    r.negD = Merta_NegD(id) != 0;
    r.isBridging = Merta_IsBridging(id) != 0;
    r.alert = Merta_Alert(id) != 0;
    r.lastOscillator = Merta_KXMertaval(id);
    r.localVal = Merta_LocalVal(id);
    r.globalVal = Merta_GlobalVal(id);
    r.divergeStart = Merta_DivergeStart(id);
    r.divergeEnd = Merta_DivergeEnd(id);
    r.hPeak = Merta_HPeak(id) != 0;
    r.pPeak = Merta_PPeak(id);
    r.deleteLastTL = Merta_DeleteLastTL(id) != 0;
    r.newbar = Merta_Newbar(id);
    r.divConfirmBar = Merta_DivConfirmBar(id);
    return r;
}

void initExports(const MertaParams& p, int32_t swingFlagSlot, int32_t id) {
    ASSERT_EQ(Merta_INIT(p.swingBars, swingFlagSlot, p.param3, p.param4, p.strengthMinLength, p.strengthMaxLength,
                         p.alignBars, p.confirmLookback, p.minPeakDepth, p.oscillatorScale, p.trendLineTolerance,
                         p.peakOutDeviations, p.param13, p.peakOutFloor, id, p.minPeakHeight),
              1);
}

TEST(MertaExports, EachGetterReadsItsFieldAndInitTakesItsArgumentsInOrder) {
    // Every parameter of these sets changes the results, and the two float
    // arguments next to each other (param13, peakOutFloor) differ, so an
    // argument taken for its neighbour shows. The boolean slot keeps only
    // its lowest byte: 256 is false, 257 true.
    struct Case {
        MertaParams params;
        int32_t slot;
        bool flag;
    };
    const Case cases[] = {{scenario::alternative(), 256, false}, {scenario::defaults(), 257, true}};
    int32_t id = 500;
    for (const Case& c : cases) {
        initExports(c.params, c.slot, ++id);
        MertaParams p = c.params;
        p.swingFlag = c.flag;
        Merta m(id, p);
        int confirmed = 0;
        for (int32_t b = 1; b <= 2500; ++b) {
            const PriceBar& bar = sample()[static_cast<std::size_t>(b - 1)];
            ASSERT_EQ(Merta_DATA(bar.open, bar.high, bar.low, bar.close, b, id), 1);
            store(m, bar, b);
            const int32_t viaExports = Merta_CALC(b, id);
            const int32_t viaInstance = m.calc(b);
            ASSERT_EQ(scenario::difference(readExports(id, viaExports), reading(m, viaInstance)), "") << "CALC(" << b << ")";
            confirmed += m.alert;
        }
        EXPECT_GT(confirmed, 0);
    }
}

// ---- Odd prices.

TEST(MertaOddPrices, OnlyTheValuesWhoseWindowsHoldTheBarAreOddAndCalcReportsReadiness) {
    // One odd bar at bar 200 (position 199). The log of a zero, negative or
    // not-a-number quotient is infinite or not a number, and so is every
    // value whose window holds it: the volatility for 9 bars, the mean
    // volatility and the strengths for 30 more, the oscillator for 2 more
    // (through bar 240), a high or low for the look-back lengths after it
    // (30 bars), and the levels for the 49 bars after the last odd
    // oscillator (through bar 289). From there on every value is finite
    // again. CALC reports readiness as on clean prices, nothing stored
    // before the odd bar changes, and every reading stays a flag, a bar
    // number or a distance within the series.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        void (*spoil)(PriceBar&, float nan, float inf);
        bool oddOscillator;  // the odd bar's own oscillator is infinite or not a number
    };
    const Case cases[] = {
        {"close not a number", [](PriceBar& p, float n, float) { p.close = n; }, true},
        {"close zero", [](PriceBar& p, float, float) { p.close = 0.0f; }, true},
        {"close negative", [](PriceBar& p, float, float) { p.close = -p.close; }, true},
        {"close infinite", [](PriceBar& p, float, float i) { p.close = i; }, true},
        {"high infinite", [](PriceBar& p, float, float i) { p.high = i; }, true},
        {"low zero", [](PriceBar& p, float, float) { p.low = 0.0f; }, true},
        {"every price not a number", [](PriceBar& p, float n, float) { p = {n, n, n, n}; }, true},
        {"every price zero", [](PriceBar& p, float, float) { p = {0.0f, 0.0f, 0.0f, 0.0f}; }, true},
    };
    const int32_t count = 600;
    const std::size_t odd = 199;
    Merta clean(1, scenario::defaults());
    std::vector<int32_t> cleanResults;
    for (int32_t b = 1; b <= count; ++b) cleanResults.push_back(feed(clean, sample(), b, b));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PriceBar> bars(sample().begin(), sample().begin() + count);
        c.spoil(bars[odd], nan, inf);
        Merta m(1, scenario::defaults());
        for (int32_t b = 1; b <= count; ++b) {
            const int32_t result = feed(m, bars, b, b);
            ASSERT_EQ(result, cleanResults[static_cast<std::size_t>(b - 1)]) << "CALC(" << b << ")";
            const float n = static_cast<float>(b - 1);
            EXPECT_TRUE(m.divergeStart == 0.0f || (m.divergeStart >= 1.0f && m.divergeStart <= n)) << b;
            EXPECT_TRUE(m.divergeEnd == 0.0f || (m.divergeEnd >= 1.0f && m.divergeEnd <= n)) << b;
            EXPECT_TRUE(m.peakOutHisto == -1.0f || (m.peakOutHisto >= 0.0f && m.peakOutHisto <= n)) << b;
            EXPECT_TRUE(m.peakOutPrice == -1.0f || (m.peakOutPrice >= 0.0f && m.peakOutPrice <= n)) << b;
            EXPECT_TRUE(std::fabs(m.pPeak) <= n && m.pPeak == std::trunc(m.pPeak)) << b;
            EXPECT_TRUE(m.divConfirmBar() >= 0 && m.divConfirmBar() <= b) << b;
            EXPECT_TRUE(m.newbar == 0.0f || m.newbar == 1.0f) << b;
        }
        for (std::size_t q = 0; q < odd; ++q) {
            const MertaBar& x = m.bars()[q];
            const MertaBar& y = clean.bars()[q];
            ASSERT_TRUE(scenario::same(x.oscillator, y.oscillator) && scenario::same(x.upperLevel, y.upperLevel) &&
                        scenario::same(x.lowerLevel, y.lowerLevel) && scenario::same(x.volatility, y.volatility))
                << "position " << q;
        }
        EXPECT_EQ(std::isfinite(m.bars()[odd].oscillator), !c.oddOscillator);
        for (std::size_t q = odd + 41; q + 1 < static_cast<std::size_t>(count); ++q) {
            const MertaBar& r = m.bars()[q];
            ASSERT_TRUE(std::isfinite(r.oscillator) && std::isfinite(r.upStrength) && std::isfinite(r.downStrength))
                << "position " << q;
            if (q >= odd + 90) {
                ASSERT_TRUE(std::isfinite(r.upperLevel) && std::isfinite(r.lowerLevel)) << "position " << q;
            }
        }
    }
}

}  // namespace
