// merta over long series: the library against a literal second merta
// (shadow.h) on the bundled sample, random walks, pathological shapes, odd
// prices and a chart's ways of feeding bars, reading for reading and record
// for record; each of zorvi's choices in the second merta shows on these
// series; and what must hold at every confirmed divergence, every peak and
// every peak-out, checked on the library alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "merta/merta.h"
#include "shadow.h"
#include "scenarios.h"
#include "tests/support/fixture.h"

namespace {

using merta::MertaParams;
using scenario::Calls;
using scenario::PriceBar;
using std::int32_t;
using std::int64_t;

// ---- The series.

struct Series {
    std::string name;
    std::vector<PriceBar> bars;
};

const std::vector<Series>& cleanSeries() {
    static const std::vector<Series> all = [] {
        std::vector<Series> s;
        s.push_back({"sample", scenario::sample()});
        s.push_back({"walk 1%", scenario::randomWalk(4000, 11, 0.01)});
        s.push_back({"walk 3% in cents", scenario::randomWalk(3000, 12, 0.03, true)});
        s.push_back({"walk 0.3% in cents", scenario::randomWalk(3000, 13, 0.003, true)});
        s.push_back({"fixture walk", fixture::walk(2500)});
        s.push_back({"flat stretch", scenario::withFlatStretch(scenario::randomWalk(1200, 14, 0.01), 500, 150)});
        s.push_back({"sawtooth of 40-bar legs", scenario::sawtooth(1500, 40)});
        s.push_back({"rise with a pull-back of 1 bar", scenario::riseWithPullback(400, 150, 1)});
        s.push_back({"rise with a pull-back of 5 bars", scenario::riseWithPullback(400, 150, 5)});
        s.push_back({"steady rise", scenario::riseWithPullback(600, 600, 0)});
        return s;
    }();
    return all;
}

struct ParamSet {
    std::string name;
    MertaParams params;
};

const std::vector<ParamSet>& paramSets() {
    static const std::vector<ParamSet> all = [] {
        std::vector<ParamSet> s;
        s.push_back({"defaults", scenario::defaults()});
        s.push_back({"alternative", scenario::alternative()});
        MertaParams p = scenario::defaults();
        p.alignBars = 2;
        p.minPeakHeight = 10;
        p.trendLineTolerance = 30.0f;
        s.push_back({"alignBars 2, height 10, tolerance 30", p});
        p = scenario::defaults();
        p.alignBars = 8;
        p.swingBars = 1;
        p.confirmLookback = 120;
        p.peakOutFloor = 5.0f;
        s.push_back({"alignBars 8, swingBars 1, look-back 120, floor 5", p});
        return s;
    }();
    return all;
}

// ---- The library against the second merta.

// What a run of the second merta reached, summed over a scenario.
struct Reached {
    long mainRuns = 0, posD = 0, negD = 0, bridging = 0, peakOuts = 0, peaks = 0, deleteTL = 0, outsideBars = 0,
         warmUpClearings = 0;
    void add(const shadow::Merta& s, int32_t result) {
        mainRuns += result == 1 && s.newbar == 1.0f;
        posD += s.posD;
        negD += s.negD;
        bridging += s.isBridging;
        peakOuts += s.reached.peakOut;
        peaks += s.hPeak && s.newbar == 1.0f;
        deleteTL += s.deleteLastTL;
        outsideBars += s.reached.outsideBar;
        warmUpClearings += s.reached.warmUpClearing;
    }
    void add(const Reached& r) {
        mainRuns += r.mainRuns, posD += r.posD, negD += r.negD, bridging += r.bridging, peakOuts += r.peakOuts;
        peaks += r.peaks, deleteTL += r.deleteTL, outsideBars += r.outsideBars, warmUpClearings += r.warmUpClearings;
    }
    std::string text() const {
        return "main runs " + std::to_string(mainRuns) + ", peaks " + std::to_string(peaks) + ", posD " +
               std::to_string(posD) + ", negD " + std::to_string(negD) + ", isBridging " + std::to_string(bridging) +
               ", peak-outs " + std::to_string(peakOuts) + ", deleteLastTL " + std::to_string(deleteTL) +
               ", outside bars " + std::to_string(outsideBars) + ", warm-up clearings " +
               std::to_string(warmUpClearings);
    }
};

// Runs the calls on the library and on the second merta with the given
// choices: "" when every reading, the working state and every record agree
// throughout, else where and what first differed. Records are compared every
// `recordEvery` CALCs and after the last call.
std::string runAgainstShadow(const Calls& calls, const MertaParams& params, const shadow::Choices& choices,
                             Reached* reached = nullptr, int recordEvery = 50) {
    merta::Merta lib(1, params);
    shadow::Merta twin(params, choices);
    int calcs = 0;
    const auto recordsDiffer = [&](std::size_t i) -> std::string {
        if (lib.bars().size() != twin.series.size()) return "call " + std::to_string(i) + ": series sizes differ";
        for (std::size_t p = 0; p < lib.bars().size(); ++p) {
            const std::string d = scenario::recordDifference(lib.bars()[p], twin.series[p]);
            if (!d.empty()) return "call " + std::to_string(i) + ", record at position " + std::to_string(p) + ":" + d;
        }
        return "";
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const scenario::Call& c = calls[i];
        if (c.data) {
            lib.store(c.prices.open, c.prices.high, c.prices.low, c.prices.close, c.bar);
            twin.store(c.prices.open, c.prices.high, c.prices.low, c.prices.close, c.bar);
            continue;
        }
        const int32_t x = lib.calc(c.bar);
        const int32_t y = twin.calc(c.bar);
        if (reached != nullptr) reached->add(twin, y);
        const std::string where = "call " + std::to_string(i) + ", CALC(" + std::to_string(c.bar) + "):";
        const std::string d = scenario::difference(scenario::read(lib, x, lib.divConfirmBar()),
                                                   scenario::read(twin, y, twin.st.divConfirmBar));
        if (!d.empty()) return where + d;
        const std::string s = scenario::stateDifference(lib.state(), twin.st);
        if (!s.empty()) return where + s;
        if (++calcs % recordEvery == 0) {
            const std::string r = recordsDiffer(i);
            if (!r.empty()) return r;
        }
    }
    return recordsDiffer(calls.size());
}

TEST(MertaSeries, EqualsTheLiteralDriverOnEverySeriesAndParameterSet) {
    Reached total;
    for (const ParamSet& ps : paramSets()) {
        for (const Series& s : cleanSeries()) {
            Reached r;
            EXPECT_EQ(runAgainstShadow(scenario::once(s.bars), ps.params, {}, &r), "") << s.name << ", " << ps.name;
            total.add(r);
        }
    }
    std::cout << "[ reached  ] fed once: " << total.text() << "\n";
    // The series reach every part of the driver.
    EXPECT_GT(total.posD, 0);
    EXPECT_GT(total.negD, 0);
    EXPECT_GT(total.bridging, 0);
    EXPECT_GT(total.peakOuts, 0);
    EXPECT_GT(total.deleteTL, 0);
    EXPECT_GT(total.outsideBars, 0);
    EXPECT_GT(total.warmUpClearings, 0);
}

TEST(MertaSeries, EqualsTheLiteralDriverThroughFormingBarsOlderCalcsSkipsAndRestarts) {
    Reached total;
    for (const ParamSet& ps : paramSets()) {
        for (const Series& s : cleanSeries()) {
            Reached r;
            EXPECT_EQ(runAgainstShadow(scenario::protocolMix(s.bars), ps.params, {}, &r), "") << s.name << ", " << ps.name;
            total.add(r);
        }
    }
    std::cout << "[ reached  ] chart mix: " << total.text() << "\n";
    EXPECT_GT(total.posD + total.negD, 0);
}

TEST(MertaSeries, EqualsTheLiteralDriverOnOddPrices) {
    // NaN, infinite, zero and negative prices on some bars: whatever they
    // make of the values, the library makes the same of them, record for
    // record (the address and undefined-behaviour checks of the sanitized
    // build run here too).
    for (const ParamSet& ps : paramSets()) {
        for (const Series& s : cleanSeries()) {
            const auto odd = scenario::withOddPrices(s.bars);
            EXPECT_EQ(runAgainstShadow(scenario::once(odd), ps.params, {}), "") << s.name << ", " << ps.name;
            EXPECT_EQ(runAgainstShadow(scenario::protocolMix(odd), ps.params, {}), "") << s.name << ", " << ps.name;
        }
    }
}

// ---- What holds at every confirmed divergence, peak and peak-out.

// The trend lines of a confirmed divergence, between bars E and F (prices)
// and Po and Pl (oscillator), as the confirmation draws them on an aligned
// series: bar X is the record at position X - 1.
std::string brokenLine(const merta::Merta& m, bool highs, int64_t E, int64_t F, int64_t Po, int64_t Pl) {
    const auto& bars = m.bars();
    const auto at = [&](int64_t X) -> const merta::MertaBar& { return bars[static_cast<std::size_t>(X - 1)]; };
    const float tolerance = m.params.trendLineTolerance;
    const float priceShare = tolerance / 100.0f;
    const float peakShare = tolerance * 10.0f / 100.0f;
    const float a = highs ? at(E).high : at(E).low;
    const float b = highs ? at(F).high : at(F).low;
    const float slope = (b - a) / static_cast<float>(F - E);
    if (highs ? slope < 0.0f : slope > 0.0f) return "the price line slopes the wrong way";
    for (int64_t t = 1; t < F - E; ++t) {
        const merta::MertaBar& r = at(E + t);
        const float line = a + static_cast<float>(t) * slope;
        const bool breaks = highs ? r.high > (r.high - r.low) * priceShare + line || r.high > std::max(a, b)
                                  : line - (r.high - r.low) * priceShare > r.low || std::min(a, b) > r.low;
        if (breaks) return "bar " + std::to_string(E + t) + " breaks the price line";
    }
    const float u = at(Po).oscillator;
    const float v = at(Pl).oscillator;
    const float q = (v - u) / static_cast<float>(Pl - Po);
    if (highs ? !(q < 0.0f && u > 0.0f) : !(q > 0.0f && u < 0.0f)) return "the oscillator line has the wrong slope or sign";
    for (int64_t t = 1; t < Pl - Po; ++t) {
        const float x = at(Po + t).oscillator;
        const float line = u + static_cast<float>(t) * q;
        const bool breaks = highs ? x > std::fabs(x) * peakShare + line || x > std::max(u, v)
                                  : line - std::fabs(x) * peakShare > x || std::min(u, v) > x;
        if (breaks) return "bar " + std::to_string(Po + t) + " breaks the oscillator line";
    }
    return "";
}

// The second engine's pivots strictly inside the turn of a divergence just
// confirmed between price pivots E and F: at lows the highest bar between
// them and the lowest bar before that, at highs the mirror; pivots counted
// newest first down to the first one before the turn.
long pivotsInsideTheTurn(const merta::Merta& m, int64_t E, int64_t F) {
    const auto& bars = m.bars();
    const auto at = [&](int64_t p) -> const merta::MertaBar& { return bars[static_cast<std::size_t>(p)]; };
    const int64_t S = E - 1, G = F - 1;
    const bool lows = m.negD;
    int64_t turn = G;
    for (int64_t p = S; p < G; ++p) {
        if (lows ? at(p).high > at(turn).high : at(p).low < at(turn).low) turn = p;
    }
    int64_t before = 0;
    bool found = false;
    for (int64_t p = turn - 1; p >= S; --p) {
        const bool beyond = lows ? at(p).low < (found ? at(before).low : 3.40282347e38f)
                                 : at(p).high > (found ? at(before).high : 1.17549435e-38f);
        if (beyond) {
            before = p;
            found = true;
        }
    }
    const int64_t from = before, to = turn;
    if (!(0 < from && from < to)) return 0;
    long count = 0;
    const auto& pivots = lows ? m.state().highPivots : m.state().lowPivots;
    for (auto it = pivots.rbegin(); it != pivots.rend(); ++it) {
        if (from < it->pivotBar - 1 && it->pivotBar - 1 < to) ++count;
        if (it->pivotBar < from) break;
    }
    return count;
}

struct Seen {
    long posD = 0, negD = 0, bridging = 0, bridgingByTwoInside = 0, peakOuts = 0, pPeakKept = 0;
    void add(const Seen& s) {
        posD += s.posD, negD += s.negD, bridging += s.bridging, bridgingByTwoInside += s.bridgingByTwoInside;
        peakOuts += s.peakOuts, pPeakKept += s.pPeakKept;
    }
    std::string text() const {
        return "posD " + std::to_string(posD) + ", negD " + std::to_string(negD) + ", isBridging " +
               std::to_string(bridging) + " (" + std::to_string(bridgingByTwoInside) +
               " by two pivots inside the turn), peak-outs " + std::to_string(peakOuts) +
               ", pPeak kept for want of an event " + std::to_string(pPeakKept);
    }
};

// Feeds the bars once each and checks every main run; returns what it saw.
Seen checkEveryRun(const std::vector<PriceBar>& bars, const MertaParams& params, const std::string& name) {
    merta::Merta m(1, params);
    Seen seen;
    const int64_t W = m.lastWarmUpStage();
    std::map<int32_t, int> reportedPeaks;
    bool pPeakSet = false;
    float pPeakBefore = 0.0f;
    oscillator::DivergenceState before;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<int32_t>(i + 1);
        const int32_t n = b - 1;
        m.store(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b);
        before = m.state();
        const int32_t result = m.calc(b);
        const std::string where = name + ", CALC(" + std::to_string(b) + ")";
        SCOPED_TRACE(where);
        if (result != 1) {
            EXPECT_FALSE(n > W) << "a main run returned " << result;
            continue;
        }
        const oscillator::DivergenceState& st = m.state();
        const merta::MertaBar& stored = m.bars()[static_cast<std::size_t>(n - 1)];

        // Flags.
        EXPECT_EQ(m.alert, m.posD || m.negD);
        EXPECT_FALSE(m.posD && m.negD);
        EXPECT_TRUE(!m.isBridging || m.alert) << "IsBridging without Alert";
        EXPECT_TRUE(!m.deleteLastTL || m.alert) << "DeleteLastTL without a divergence";
        EXPECT_EQ(m.newbar, 1.0f);

        // A confirmed divergence: pivots and peaks in order, both lines
        // drawn the right way and unbroken.
        if (m.alert) {
            const int64_t E = st.lastDivStartBar;
            const int64_t F = m.posD ? st.lastPosDEndBar : st.lastNegDEndBar;
            const int64_t Po = static_cast<int64_t>(m.divergeStart);
            const int64_t Pl = static_cast<int64_t>(m.divergeEnd);
            EXPECT_TRUE(1 <= E && E < F && F <= n) << E << " " << F;
            EXPECT_TRUE(1 <= Po && Po < Pl && Pl <= n - 1) << Po << " " << Pl;
            EXPECT_EQ(F, m.posD ? st.swingHighBar : st.swingLowBar);
            EXPECT_EQ(Pl, m.posD ? st.posPeakBar : st.negPeakBar);
            const int64_t confirmed = std::max(F, Pl);
            EXPECT_EQ(m.divConfirmBar(), confirmed == static_cast<int64_t>(m.bars().size()) ? confirmed - 1 : confirmed);
            EXPECT_EQ(brokenLine(m, m.posD, E, F, Po, Pl), "");
            // Both peaks were accepted peaks of the divergence's side: the
            // record after each carries it as the latest peak of that side.
            for (int64_t P : {Po, Pl}) {
                const merta::MertaBar& after = m.bars()[static_cast<std::size_t>(P)];
                EXPECT_EQ(m.posD ? after.posPeakAt : after.negPeakAt, P) << "peak " << P;
            }
            // Two pivots of the second engine strictly inside the turn
            // between the two price pivots make the divergence bridge.
            if (pivotsInsideTheTurn(m, E, F) >= 2) {
                EXPECT_TRUE(m.isBridging) << "two pivots inside the turn, no bridge";
                ++seen.bridgingByTwoInside;
            }
            seen.posD += m.posD;
            seen.negD += m.negD;
            seen.bridging += m.isBridging;
        } else {
            EXPECT_EQ(m.divergeStart, 0.0f);
            EXPECT_EQ(m.divergeEnd, 0.0f);
        }

        // A peak is the bar before the computed one, on the side of its
        // oscillator; without one neither peak bar moves.
        if (m.hPeak) {
            const bool positive = m.bars()[static_cast<std::size_t>(n - 2)].oscillator > 0.0f;
            EXPECT_EQ(positive ? st.posPeakBar : st.negPeakBar, n - 1);
            EXPECT_EQ(positive ? stored.posPeakAt : stored.negPeakAt, n - 1);
            EXPECT_EQ(positive ? st.negPeakBar : st.posPeakBar, positive ? before.negPeakBar : before.posPeakBar);
        } else {
            EXPECT_EQ(st.posPeakBar, before.posPeakBar);
            EXPECT_EQ(st.negPeakBar, before.negPeakBar);
        }

        // A peak-out: a peak of the setup's side above its lower level and
        // above 20, reported once; its distances to the peak and to the
        // side's swing extreme.
        EXPECT_EQ(m.peakOutHisto < 0.0f, m.peakOutPrice < 0.0f);
        if (m.peakOutHisto >= 0.0f) {
            EXPECT_TRUE(stored.divCode == 1 || stored.divCode == -1) << stored.divCode;
            const bool highs = stored.divCode == 1;
            const auto P = static_cast<int32_t>(static_cast<float>(n) - m.peakOutHisto);
            EXPECT_EQ(P, highs ? st.posPeakBar : st.negPeakBar);
            EXPECT_EQ(m.peakOutPrice, static_cast<float>(n - (highs ? st.swingHighBar : st.swingLowBar)));
            const merta::MertaBar& peak = m.bars()[static_cast<std::size_t>(P - 1)];
            EXPECT_GT(peak.oscillatorAbs, peak.lowerLevel);
            EXPECT_GT(peak.oscillatorAbs, 20.0f);
            EXPECT_TRUE(peak.peakOutReported);
            EXPECT_EQ(++reportedPeaks[P], 1) << "peak " << P << " reported again";
            ++seen.peakOuts;
        } else {
            EXPECT_EQ(m.peakOutHisto, -1.0f);
            EXPECT_EQ(m.peakOutPrice, -1.0f);
        }

        // pPeak: the distance to the latest record before the computed bar
        // whose first engine reported a swing, positive when the swing it
        // ended with is a high; kept when no record carries one. Never 0
        // again once set.
        int64_t latest = n - 2;
        while (latest >= 0 && !m.bars()[static_cast<std::size_t>(latest)].aEvent) --latest;
        if (latest >= 0) {
            const merta::MertaBar& r = m.bars()[static_cast<std::size_t>(latest)];
            const bool high = r.aSecondEvent ? r.aSecondEventHigh : r.aEventHigh;
            EXPECT_EQ(m.pPeak, static_cast<float>(high ? n - r.bar : r.bar - n));
        } else {
            EXPECT_EQ(m.pPeak, pPeakBefore);
            if (pPeakBefore != 0.0f) ++seen.pPeakKept;
        }
        pPeakBefore = m.pPeak;
        if (m.pPeak != 0.0f) pPeakSet = true;
        if (pPeakSet) {
            EXPECT_NE(m.pPeak, 0.0f);
            EXPECT_GE(std::fabs(m.pPeak), 1.0f);
            EXPECT_LE(std::fabs(m.pPeak), static_cast<float>(n));
            EXPECT_EQ(m.pPeak, std::trunc(m.pPeak));
        }

        // The levels of the bar just stored, on its oscillator's side.
        const bool positive = stored.oscillator > 0.0f;
        EXPECT_EQ(m.localVal, positive ? stored.lowerLevel : -stored.lowerLevel);
        EXPECT_EQ(m.globalVal, positive ? stored.upperLevel : -stored.upperLevel);
        EXPECT_LE(stored.lowerLevel, stored.upperLevel);
        EXPECT_TRUE(stored.lowerLevel == m.params.peakOutFloor || stored.upperLevel == m.params.peakOutFloor);
        EXPECT_EQ(m.lastOscillator, stored.oscillator);

        // A record a main run stores carries no swing mark.
        EXPECT_FALSE(stored.swingHighMark || stored.swingLowMark);
        if (::testing::Test::HasFailure()) break;
    }
    // Records stored in the warm-up carry the marks of the flags they still
    // hold (mark clearing takes a flag and its mark back together); records
    // stored by main runs none.
    for (std::size_t p = 0; p < m.bars().size(); ++p) {
        const merta::MertaBar& r = m.bars()[p];
        const bool mainRun = static_cast<int64_t>(p) + 1 > W;
        const bool high = !mainRun && ((r.aEvent && r.aEventHigh) || (r.aSecondEvent && r.aSecondEventHigh));
        const bool low = !mainRun && ((r.aEvent && !r.aEventHigh) || (r.aSecondEvent && !r.aSecondEventHigh));
        EXPECT_EQ(r.swingHighMark, high) << name << ", record at position " << p;
        EXPECT_EQ(r.swingLowMark, low) << name << ", record at position " << p;
    }
    return seen;
}

TEST(MertaSeries, PropertiesAtEveryConfirmedDivergencePeakAndPeakOut) {
    std::vector<std::pair<std::string, std::vector<PriceBar>>> groups;
    groups.push_back({"sample", scenario::sample()});
    for (std::uint64_t seed = 21; seed < 27; ++seed) {
        groups.push_back({"random walk " + std::to_string(seed),
                          scenario::randomWalk(3000, seed, 0.004 * static_cast<double>(seed - 20), seed % 2 == 0)});
    }
    groups.push_back({"fixture walk", fixture::walk(3000)});
    for (int pull = 1; pull <= 6; ++pull) {
        groups.push_back({"rise with a pull-back of " + std::to_string(pull), scenario::riseWithPullback(400, 150, pull)});
    }
    Seen sample, walks;
    for (const auto& [name, bars] : groups) {
        for (const ParamSet& ps : paramSets()) {
            const Seen s = checkEveryRun(bars, ps.params, name + ", " + ps.name);
            (name == "sample" ? sample : walks).add(s);
        }
    }
    std::cout << "[ seen     ] sample, " << paramSets().size() << " parameter sets: " << sample.text() << "\n";
    std::cout << "[ seen     ] random and fixture walks: " << walks.text() << "\n";
    // The checks above met every kind of result on both kinds of series.
    for (const Seen* s : {&sample, &walks}) {
        EXPECT_GT(s->posD, 0);
        EXPECT_GT(s->negD, 0);
        EXPECT_GT(s->bridging, 0);
        EXPECT_GT(s->peakOuts, 0);
    }
}

// ---- Each of zorvi's choices shows on these series.

struct ZorviChoice {
    const char* name;
    std::function<void(shadow::Choices&)> set;
    std::function<void(MertaParams&)> needs;  // parameters under which the choice can matter
    bool chartMix;                            // needs bars computed again (fed once they never are)
};

const ZorviChoice kZorviChoices[] = {
    {"peaks and lines on the histogram", [](shadow::Choices& c) { c.histogramMatched = true; }, nullptr, false},
    {"levels over 21 to 55 bars", [](shadow::Choices& c) { c.zorviLevelWindow = true; }, nullptr, false},
    {"the significance test", [](shadow::Choices& c) { c.significanceTest = true; }, nullptr, false},
    {"no minimum height", [](shadow::Choices& c) { c.heightRule = false; },
     [](MertaParams& p) { p.minPeakHeight = 10; }, false},
    {"main runs from stage 68", [](shadow::Choices& c) { c.fixedWarmUp = true; },
     [](MertaParams& p) { p.confirmLookback = 90; }, false},
    {"outside-bar look-back to F = 7", [](shadow::Choices& c) { c.sevenBarLookBack = true; },
     [](MertaParams& p) { p.alignBars = 3; }, false},
    {"the outside-bar clearing walk", [](shadow::Choices& c) { c.clearingWalk = true; }, nullptr, false},
    {"no mark clearing in warm-up runs", [](shadow::Choices& c) { c.warmUpClearing = false; }, nullptr, false},
    {"swing marks stored in main runs", [](shadow::Choices& c) { c.mainRunMarks = true; }, nullptr, false},
    {"peakOutReported cleared when a bar is stored again", [](shadow::Choices& c) { c.resetReported = true; },
     nullptr, true},
    {"a pivot count of 3", [](shadow::Choices& c) { c.bridgePivotCount = 3.0; }, nullptr, false},
    {"a pivot count of 1", [](shadow::Choices& c) { c.bridgePivotCount = 1.0; }, nullptr, false},
    {"levels positive for an oscillator of 0.0", [](shadow::Choices& c) { c.zeroIsPositive = true; }, nullptr, false},
    {"pPeak from the first swing of two", [](shadow::Choices& c) { c.firstSwingSide = true; }, nullptr, false},
    {"pPeak 0 when no bar carries an event", [](shadow::Choices& c) { c.pPeakResets = true; }, nullptr, false},
};

TEST(MertaSeries, EachOfZorvisChoicesChangesWhatTheHostReads) {
    for (const ZorviChoice& z : kZorviChoices) {
        shadow::Choices choices;
        z.set(choices);
        int differing = 0;
        std::string first;
        for (const ParamSet& ps : paramSets()) {
            MertaParams p = ps.params;
            if (z.needs) z.needs(p);
            for (const Series& s : cleanSeries()) {
                const Calls calls = z.chartMix ? scenario::protocolMix(s.bars) : scenario::once(s.bars);
                const std::string d = runAgainstShadow(calls, p, choices);
                if (d.empty()) continue;
                ++differing;
                if (first.empty()) first = s.name + ", " + ps.name + ", " + d;
            }
        }
        std::cout << "[ zorvi's  ] " << z.name << ": differs on " << differing << " of "
                  << paramSets().size() * cleanSeries().size() << " runs; first: " << first << "\n";
        EXPECT_GT(differing, 0) << z.name << " makes no difference on any series";
    }
}

}  // namespace
