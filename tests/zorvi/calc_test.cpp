// What one CALC computes, stores and publishes, through the exports and, side
// by side, on an instance whose records the checks read: the three regimes
// from the first bar, the repeated CALC of a forming bar, CALCs of older bars
// and of bar numbers below 1, skipped bar numbers, CALCs that skip bars, and
// the outside-bar look-back over a record that no CALC computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/simulation.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/peak_test.h"
#include "tests/support/fixture.h"
#include "tests/zorvi/zorvi_support.h"

namespace {

using oscillator::OscillatorMode;
using zorvi::Zorvi;
using zorvi::ZorviBar;
using zt::Twin;

// The getters right after INIT, and after CALCs that computed nothing.
const zt::Getters kStart{0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 0.0f, 0};

// 64-bit FNV-1a, for pinning a long run of stored records in one value.
std::uint64_t fnv1a(std::uint64_t hash, const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3u;
    return hash;
}
constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325u;

// The peak direction a fresh peak test (no significance level yet, as before
// an instance's first test) finds at stage n, the candidate at position n - 2.
std::int32_t freshPeakTest(const Zorvi& z, const zt::Init& p, std::int32_t n) {
    oscillator::PeakTest test(oscillator::histogramPeakOptions(p.minPeakDepth, p.strengthMaxLength, p.minPeakHistogram));
    oscillator::DivergenceState scratch;
    const float a = z.bars()[static_cast<std::size_t>(n - 1)].histogramAbs;
    return test.run<OscillatorMode::Histogram>(z.bars(), a, n - 2, n, scratch);
}

// Bars 1-3 compute nothing; bars 4-68 store the warm-up of the bar before,
// each stage switching on at its threshold, and return -1; CALC(69) is the
// first main run; the peak test starts with CALC(70).
//
// The two walks are chosen for their histograms: in walk 27 the histogram of
// bar 67 is a top that a peak test at stage 68 would accept, in walk 8 bar 68
// is a positive peak that the test at stage 69 accepts.
TEST(ZorviCalc, RegimesFromTheFirstBar) {
    struct Case {
        std::uint64_t seed;
        std::int32_t peakWouldBeAt68;  // what a test at stage 68 would find
        std::int32_t peakAt69;
    };
    for (const Case c : {Case{27, 1, 0}, Case{8, 0, 1}}) {
        SCOPED_TRACE("walk " + std::to_string(c.seed));
        const auto bars = zt::randomWalk(72, c.seed);
        Twin t(zt::kDefaults, 5);
        for (std::int32_t b = 1; b <= 70; ++b) {
            SCOPED_TRACE("CALC(" + std::to_string(b) + ")");
            t.data(bars[static_cast<std::size_t>(b - 1)], b);
            const std::int32_t result = t.calc(b);
            if (b <= 3) {
                EXPECT_EQ(result, -1);
                EXPECT_EQ(t.getters().str(), kStart.str());
                for (std::size_t p = 0; p < t.z.bars().size(); ++p) EXPECT_EQ(zt::derived(t.record(p)), zt::fresh());
                continue;
            }
            const std::int32_t n = b - 1;
            EXPECT_EQ(result, n <= 67 ? -1 : 1);
            EXPECT_EQ(t.getters().newbar, 1.0f);
            EXPECT_EQ(t.getters().zorviP, -1);
            // The stored stages of bar n: each result is 0.0 until its stage
            // switches on, and then holds a value.
            const ZorviBar& r = t.record(n - 1);
            EXPECT_NE(r.logReturn, 0.0f);
            EXPECT_EQ(r.volatility != 0.0f, n >= 9);
            EXPECT_EQ((r.upStrength != 0.0f || r.downStrength != 0.0f) && r.oscillator != 0.0f, n >= 39);
            EXPECT_EQ(r.histogram != 0.0f && r.histogramAbs != 0.0f, n >= 48);
            EXPECT_EQ(r.peakOutLevel != 0.0f, n >= 68);
            // The bar just fed is not touched.
            EXPECT_EQ(zt::derived(t.record(n)), zt::fresh());
            // Warm-up publishes no histogram.
            if (n <= 67) {
                EXPECT_EQ(t.getters().kxZorvival, 0.0f);
            }
            // Stage 68 runs no peak test, though in walk 27 one would find a
            // peak there; stage 69 runs the instance's first.
            if (n == 68) {
                EXPECT_EQ(freshPeakTest(t.z, zt::kDefaults, 68), c.peakWouldBeAt68);
                EXPECT_EQ(t.getters().hPeak, 0);
                EXPECT_EQ(t.z.state().posPeakBar, 1);
                EXPECT_EQ(t.z.state().negPeakBar, 1);
            }
            if (n == 69) {
                EXPECT_EQ(freshPeakTest(t.z, zt::kDefaults, 69), c.peakAt69);
                EXPECT_EQ(t.getters().hPeak, c.peakAt69 != 0 ? 1 : 0);
                EXPECT_EQ(t.z.state().posPeakBar, c.peakAt69 == 1 ? 68 : 1);
                EXPECT_EQ(t.z.state().negPeakBar, c.peakAt69 == -1 ? 68 : 1);
            }
        }
    }
}

// A repeated CALC of a bar still forming returns 1, publishes the forming
// bar's histogram, clears deleteLastTL and newbar, keeps every other result
// and stores nothing. The histogram it publishes is the one the next bar's
// CALC stores for the bar once it is complete. Run over the whole sample, so
// that the repeats follow bars with divergences, peak-outs and deleted lines.
// Bar 1 is fed once (every DATA for bar 1 appends a record).
TEST(ZorviCalc, RepeatedCalcOfTheFormingBar) {
    const auto bars = fixture::bars("../data/sample-daily.csv");
    Twin t(zt::kDefaults, 6);
    t.feed(bars, 1, 1);
    EXPECT_EQ(t.calc(1), -1);
    float formingHistogram = 0.0f;
    int followedDeletedLine = 0, followedDivergence = 0, followedPeakOut = 0;
    for (std::int32_t b = 2; b <= static_cast<std::int32_t>(bars.size()); ++b) {
        SCOPED_TRACE("bar " + std::to_string(b));
        const host::PriceBar& complete = bars[static_cast<std::size_t>(b - 1)];
        t.data(host::formingBar(complete, 1, 3), b);
        EXPECT_EQ(t.calc(b), b >= 69 ? 1 : -1);
        if (b >= 4) {
            // The bar before, now complete, as the repeat published it.
            EXPECT_EQ(t.record(b - 2).histogram, formingHistogram);
        }
        const zt::Getters before = t.getters();
        // Records that a repeat might touch: every one on a few bars, the
        // recent ones on every bar.
        const std::size_t from = b % 500 == 0 ? 0 : static_cast<std::size_t>(std::max(0, b - 12));
        const std::string records = zt::derived(t.z, from, t.z.bars().size());

        t.data(complete, b);
        EXPECT_EQ(t.calc(b), 1);
        zt::Getters expected = before;
        expected.kxZorvival = t.getters().kxZorvival;
        expected.deleteLastTL = 0;
        expected.newbar = 0.0f;
        EXPECT_EQ(t.getters().str(), expected.str());
        EXPECT_EQ(zt::derived(t.z, from, t.z.bars().size()), records);
        formingHistogram = t.getters().kxZorvival;
        followedDeletedLine += before.deleteLastTL;
        followedDivergence += before.alert;
        followedPeakOut += before.zorviP >= 0;
    }
    EXPECT_GT(followedDeletedLine, 0);
    EXPECT_GT(followedDivergence, 0);
    EXPECT_GT(followedPeakOut, 0);
}

// CALC of an older bar returns -1 and changes nothing but the bar of the
// latest CALC, so the next CALC of the newer bar computes its previous bar
// in full again. A bar number below 1 names no bar: nothing changes at all,
// and the next CALC of the newer bar is a repeat.
TEST(ZorviCalc, OlderBarsAndBarNumbersBelowOne) {
    struct Case {
        const char* name;
        std::int32_t stray;  // the CALC between two CALCs of bar 150
        bool nextIsFull;
    };
    const auto bars = fixture::bars("../data/sample-daily.csv");
    for (const Case c : {Case{"previous bar", 149, true}, Case{"five bars back", 145, true}, Case{"bar 1", 1, true},
                         Case{"bar 0", 0, false}, Case{"bar -7", -7, false},
                         Case{"lowest bar number", std::numeric_limits<std::int32_t>::min(), false}}) {
        SCOPED_TRACE(c.name);
        Twin t(zt::kDefaults, 7);
        t.feed(bars, 1, 150);
        const zt::Getters before = t.getters();
        const std::string records = zt::derived(t.z, 0, t.z.bars().size());

        EXPECT_EQ(t.calc(c.stray), -1);
        EXPECT_EQ(t.getters().str(), before.str());
        EXPECT_EQ(zt::derived(t.z, 0, t.z.bars().size()), records);

        EXPECT_EQ(t.calc(150), 1);
        if (c.nextIsFull) {
            // Bar 149 computed again: its histogram, published as new.
            EXPECT_EQ(t.getters().newbar, 1.0f);
            EXPECT_EQ(t.getters().kxZorvival, before.kxZorvival);
            EXPECT_EQ(t.record(148).histogram, before.kxZorvival);
        } else {
            // The forming bar 150.
            EXPECT_EQ(t.getters().newbar, 0.0f);
            EXPECT_EQ(zt::derived(t.z, 0, t.z.bars().size()), records);
        }
    }
}

// ZorviP is n - P, P the bar of the peak it reports. After the host goes
// back, the latest peak can lie after the bar computed: the distance then
// reads below -1, -k naming a peak k bars later. On walk 8, bars 1-142 fed
// in order, CALC(7) and then CALC(122) computes bar 121 and reports the
// positive peak of bar 125, found before going back: -4.
TEST(ZorviCalc, AfterGoingBackZorviPCountsToAPeakAfterTheComputedBar) {
    const auto bars = zt::randomWalk(300, 8);
    Twin t(zt::kDefaults, 7);
    t.feed(bars, 1, 142);
    EXPECT_EQ(t.calc(7), -1);
    EXPECT_EQ(t.calc(122), 1);
    EXPECT_EQ(t.z.state().posPeakBar, 125);
    EXPECT_EQ(t.getters().zorviP, -4);
}

// A bar number skipped by DATA leaves the record at position n - 1 with a
// bar number other than n: from there on newbar is 0.0, the step reads the
// bars before and the windows one position further back, the change flags
// are never cleared and no trend line is deleted. The record of the last bar
// before the skip is never computed. The stored stages are pinned: a few in
// the clear, the 2880 records in one hash of their text.
TEST(ZorviCalc, SkippedBarNumberShiftsThePositions) {
    const std::map<std::int32_t, std::string> pinned = {
        {120, "0.025604561 0.0232747421 0.687124193 2.8872242 -34.299118 -29.1518307 29.1518307 20.1485329"},
        {121, "0.0325113796 0.0234312508 0.417654306 2.87647176 -21.6009541 -16.5294399 16.5294399 20"},
        {1000, "-0.026994599 0.0171364881 1.59111059 1.0211519 6.08207512 2.93664455 2.93664455 20"},
        {2999, "0.00487413304 0.00720478687 1.45693254 1.72827315 6.63182259 -16.9815197 16.9815197 20"},
    };
    const auto bars = fixture::bars("../data/sample-daily.csv");
    Twin t(zt::kDefaults, 8);
    t.feed(bars, 1, 119);
    int confirmed = 0;
    std::uint64_t hash = kFnvStart;
    for (std::int32_t b = 121; b <= 3000; ++b) {
        SCOPED_TRACE("CALC(" + std::to_string(b) + ")");
        t.data(bars[static_cast<std::size_t>(b - 1)], b);
        const std::int32_t n = b - 1;
        ASSERT_EQ(t.record(n - 1).bar, n + 1);
        const oscillator::DivergenceState before = t.z.state();
        EXPECT_EQ(t.calc(b), 1);
        const std::string stored = zt::stepFields(t.z, n - 1);
        // The record keeps the level where its absolute histogram reaches
        // the floor, and the floor where it does not.
        const ZorviBar& r = t.record(n - 1);
        const float floor = zt::kDefaults.peakOutFloor;
        EXPECT_EQ(r.peakOutLevel, r.histogramAbs < floor ? floor : zt::formedPeakOutLevel(t.z, n - 1));
        hash = fnv1a(hash, stored + "\n");
        if (pinned.count(n) != 0) {
            EXPECT_EQ(stored, pinned.at(n));
        }
        EXPECT_EQ(t.getters().newbar, 0.0f);
        EXPECT_EQ(t.getters().deleteLastTL, 0);
        EXPECT_TRUE(!before.swingHighChanged || t.z.state().swingHighChanged);
        EXPECT_TRUE(!before.swingLowChanged || t.z.state().swingLowChanged);
        confirmed += t.getters().alert;
    }
    EXPECT_EQ(zt::derived(t.record(118)), zt::fresh());  // bar 119
    EXPECT_EQ(hash, 0x74d20855d5255e54u);
    EXPECT_GT(confirmed, 0);
}

// A CALC that skips a bar computes only the bar before it; the skipped bar's
// record keeps its zeros (its engine fields too), and the step of the next
// bar reads them.
TEST(ZorviCalc, ACalcThatSkipsBarsComputesOnlyTheBarBefore) {
    const auto bars = fixture::bars("../data/sample-daily.csv");
    Twin t(zt::kDefaults, 9);
    t.feed(bars, 1, 150);
    t.data(bars[150], 151);
    t.data(bars[151], 152);
    EXPECT_EQ(t.calc(152), 1);
    EXPECT_EQ(t.getters().newbar, 1.0f);
    // Bar 151's stages, pinned, from the zeros of bar 150 as the bar before.
    EXPECT_EQ(zt::stepFields(t.z, 150),
              "-0.00333967549 0.0209208392 2.77237606 0 13.0172577 7.77343464 7.77343464 20.1907902");
    t.feed(bars, 153, 400);
    EXPECT_EQ(zt::derived(t.record(149)), zt::fresh());  // bar 150
}

// The outside-bar look-back of swing tracking walks back over the bars
// before a rising (falling) outside bar while their oscillator is below
// (above) 0.0 and they carry no swing-low (swing-high) mark, at most five
// bars. A record no CALC computed holds oscillator 0.0 and so stops the walk.
//
// The fixture is stage 275 of the bundled sample under the default
// parameters, with every CALC made up to bar 100 and then only the CALCs of
// even bars, and no histogram peak accepted (minPeakHistogram 1e30), so that
// no divergence setup moves the swing low afterwards. The notes in the
// fixture give the walk bar by bar.
TEST(ZorviCalc, OutsideBarLookBackStopsAtARecordNoCalcComputed) {
    const auto bars = fixture::bars("../data/sample-daily.csv");
    zt::Init p = zt::kDefaults;
    p.minPeakHistogram = 1e30;
    Twin t(p, 10);
    for (std::int32_t b = 1; b <= 276; ++b) {
        t.data(bars[static_cast<std::size_t>(b - 1)], b);
        if (b <= 100 || b % 2 == 0) t.calc(b);
    }
    const auto rows = fixture::table("fixtures/zorvi/outside-lookback.csv");
    ASSERT_FALSE(rows.empty());
    for (const fixture::Row& row : rows) {
        const ZorviBar& r = t.record(fixture::integer(row, "position"));
        SCOPED_TRACE("bar " + std::to_string(r.bar));
        EXPECT_EQ(r.bar, fixture::integer(row, "bar"));
        EXPECT_EQ(r.open, fixture::number(row, "open"));
        EXPECT_EQ(r.high, fixture::number(row, "high"));
        EXPECT_EQ(r.low, fixture::number(row, "low"));
        EXPECT_EQ(r.close, fixture::number(row, "close"));
        const std::string sign = row.at("oscillator");
        EXPECT_EQ(sign, r.oscillator < 0.0f ? "negative" : r.oscillator > 0.0f ? "positive" : "zero");
        EXPECT_EQ(r.swingLowMark, fixture::integer(row, "swingLowMark") == 1);
    }
    const ZorviBar& outside = t.record(274);
    EXPECT_TRUE(outside.aEvent && !outside.aEventHigh && outside.aSecondEvent && outside.aSecondEventHigh);
    EXPECT_EQ(t.z.state().swingLowBar, 275);
    EXPECT_EQ(outside.swingLowAt, 275);
}

// The same look-back, walked record by record at every outside bar that
// swing tracking fixes as a swing (a falling one with event -2, a rising one
// with event 2), over long series with every CALC made and with only every
// second or third CALC made from bar 100 on. No histogram peak is accepted,
// so the swing tracking's result is what the instance keeps.
TEST(ZorviCalc, OutsideBarLookBackWalksTheRecordsOnLongSeries) {
    zt::Init p = zt::kDefaults;
    p.minPeakHistogram = 1e30;
    struct Series {
        const char* name;
        std::vector<host::PriceBar> bars;
    };
    const Series series[] = {{"sample", fixture::bars("../data/sample-daily.csv")}, {"walk-1", zt::randomWalk(6000, 1)}};
    int outsideBars = 0;
    for (const Series& s : series) {
        for (const std::int32_t every : {1, 2, 3}) {
            Twin t(p, 11);
            for (std::int32_t b = 1; b <= static_cast<std::int32_t>(s.bars.size()); ++b) {
                t.data(s.bars[static_cast<std::size_t>(b - 1)], b);
                if (b > 100 && b % every != 0) continue;
                // Where the walks of stage n would stop, read before the run:
                // positions n - 2 ... n - 6.
                const std::int32_t n = b - 1;
                bool riseStop[5] = {}, fallStop[5] = {};
                for (int k = 0; k < 5 && n - 2 - k >= 0; ++k) {
                    const ZorviBar& r = t.record(n - 2 - k);
                    riseStop[k] = !(r.oscillator > 0.0f) || r.swingHighMark;
                    fallStop[k] = !(r.oscillator < 0.0f) || r.swingLowMark;
                }
                const auto walk = [n](const bool* stop) {
                    std::int64_t position = n - 2;
                    for (int F = 2; F < 7 && position >= 0 && !stop[n - 2 - position]; ++F) --position;
                    return position;
                };
                const oscillator::DivergenceState before = t.z.state();
                t.calc(b);
                if (n < 68) continue;
                SCOPED_TRACE(std::string(s.name) + " every " + std::to_string(every) + " stage " + std::to_string(n));
                const ZorviBar& cur = t.record(n - 1);
                const ZorviBar& prev = t.record(n - 2);
                const bool outside = cur.high >= prev.high && cur.low <= prev.low;
                const bool twoSwings = cur.aEvent && cur.aSecondEvent;
                if (twoSwings && cur.aEventHigh && !cur.aSecondEventHigh && outside && cur.open > cur.close) {
                    ++outsideBars;
                    const std::int64_t stop = walk(riseStop);
                    const bool higher = stop >= 1 && t.record(stop).high > cur.high;
                    EXPECT_EQ(t.z.state().swingHighBar, higher ? before.swingHighBar : n) << "stopped at " << stop;
                }
                if (twoSwings && !cur.aEventHigh && cur.aSecondEventHigh && outside && cur.open < cur.close) {
                    ++outsideBars;
                    const std::int64_t stop = walk(fallStop);
                    const bool lower = stop >= 0 && t.record(stop).low < cur.low;
                    EXPECT_EQ(t.z.state().swingLowBar, lower ? before.swingLowBar : n) << "stopped at " << stop;
                }
            }
        }
    }
    EXPECT_GT(outsideBars, 0);
}

// A flat series: every log return is 0, so the volatilities and their mean
// are 0, the strengths repeat the stored 0.0 of the bar before, and the
// oscillator, the histogram, its mean and its deviation are all 0. The
// peak-out level is then the floor when the floor is above 0, else 0; the
// histogram (0) reaches it when the floor is not above 0.
TEST(ZorviCalc, AFlatSeriesReachesAPeakOutLevelOfZero) {
    struct Case {
        float floor;
        std::int32_t peakOut;
    };
    for (const Case c : {Case{20.0f, 0}, Case{0.0f, 1}, Case{-1.0f, 1}}) {
        SCOPED_TRACE("floor " + std::to_string(c.floor));
        zt::Init p = zt::kDefaults;
        p.peakOutFloor = c.floor;
        Twin t(p, 12);
        const std::vector<host::PriceBar> flat(120, host::PriceBar{50.0f, 50.0f, 50.0f, 50.0f});
        t.feed(flat, 1, 120);
        EXPECT_EQ(t.getters().peakOut, c.peakOut);
        EXPECT_EQ(t.getters().kxZorvival, 0.0f);
        EXPECT_EQ(t.record(118).peakOutLevel, c.floor > 0.0f ? c.floor : 0.0f);
    }
}

}  // namespace
