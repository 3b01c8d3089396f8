// The steps search their indexes where the record-by-record walks would run
// back to an old event or to position 0. Here both versions run side by side
// over long random and pathological series, in zorvi's and merta's shape, and
// must agree after every run on every output, every state field, both pivot
// lists and every record field the steps read or write.
//
// The scripts are built to make the literal walks long: trends with no swing
// for thousands of bars, withdrawals that leave no event behind, outside
// bars on a positive oscillator with nothing to stop the look-back or the
// clearing walk, withdrawals on a side no record carries, an unbounded
// confirmation look-back, NaN, infinite and zero prices, skipped bar numbers,
// a restart at bar 1 and stages computed again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "step_driver.h"

namespace {

using oscillator::EventFlags;
using steps::MBar;
using steps::Parameters;
using steps::RunInput;
using steps::ZBar;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A deterministic generator (the same numbers on every platform).
struct Random {
    std::uint64_t s;
    std::uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(s >> 33);
    }
    bool chance(std::uint32_t percent) { return next() % 100 < percent; }
    int below(int k) { return static_cast<int>(next() % static_cast<std::uint32_t>(k)); }
    float unit() { return static_cast<float>(next() % 10000) / 10000.0f; }
};

struct Action {
    enum Kind { Data, Run, Poke } kind = Run;
    frame::PriceBar bar;  // Data
    RunInput run;         // Run
    std::int32_t poke[4] = {0, 0, 0, 0};  // Poke: swingHighBar, swingLowBar, posPeakBar, negPeakBar
};

EventFlags flagsFor(bool found, int code, bool deleteLast) { return EventFlags::fromEngine(found, code, deleteLast); }

// Builds a script bar by bar: DATA for bar b, then the run for stage b - 1.
struct Script {
    std::vector<Action> actions;
    Random rng{12345};
    float level = 100.0f;
    std::int32_t lastBar = 0;

    void append(std::int32_t bar, float open, float high, float low, float close) {
        Action a;
        a.kind = Action::Data;
        a.bar = frame::PriceBar(open, high, low, close, bar);
        actions.push_back(a);
        lastBar = bar;
    }
    void run(const RunInput& in) {
        Action a;
        a.run = in;
        actions.push_back(a);
    }
    // A bar around `level` with a small random range.
    void walkBar(std::int32_t bar, float drift) {
        const float open = level;
        level = level + drift + (rng.unit() - 0.5f) * 2.0f;
        const float close = level;
        append(bar, open, std::max(open, close) + rng.unit(), std::min(open, close) - rng.unit(), close);
    }
};

// Random engine flags: any code, found or not, withdrawn or not.
EventFlags randomFlags(Random& r, std::uint32_t eventPercent, std::uint32_t withdrawPercent) {
    static const int codes[] = {-3, -2, -1, 1, 2, 3, 0};
    return flagsFor(r.chance(eventPercent), codes[r.below(7)], r.chance(withdrawPercent));
}

RunInput randomInput(Script& sc, std::int32_t n) {
    RunInput in;
    in.n = n;
    Random& r = sc.rng;
    in.oscillator = std::sin(static_cast<float>(n) / 7.0f) * 40.0f + (r.unit() - 0.5f) * 10.0f;
    in.matched = std::sin(static_cast<float>(n) / 5.0f) * 30.0f + (r.unit() - 0.5f) * 8.0f;
    if (r.chance(1)) in.matched = kNaN;
    if (r.chance(1)) in.oscillator = kNaN;
    in.a = randomFlags(r, 55, 30);
    in.b = randomFlags(r, 40, 20);
    in.startBarB = r.below(12);
    const int d = r.below(100);
    in.direction = d < 12 ? 1 : d < 24 ? -1 : 0;
    return in;
}

// ---- Running a script on both sides.

template <class Record>
void runBoth(const std::vector<Action>& actions, const steps::Library<Record>& lib, const Parameters& par,
             bool compareRecordsEveryRun) {
    steps::Side<Record> fast;
    steps::Side<Record> slow;
    slow.literalSteps = true;
    std::size_t runs = 0;
    const auto compareRecords = [&](std::size_t at) {
        ASSERT_EQ(fast.series.size(), slow.series.size());
        for (std::size_t p = 0; p < fast.series.size(); ++p) {
            const std::string d = steps::recordDifference(fast.series[p], slow.series[p], lib.matched);
            ASSERT_EQ(d, "") << "record at position " << p << " after action " << at;
        }
    };
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Action& a = actions[i];
        if (a.kind == Action::Data) {
            fast.append(a.bar);
            slow.append(a.bar);
            continue;
        }
        if (a.kind == Action::Poke) {
            for (oscillator::DivergenceState* st : {&fast.state, &slow.state}) {
                st->swingHighBar = a.poke[0];
                st->swingLowBar = a.poke[1];
                st->posPeakBar = a.poke[2];
                st->negPeakBar = a.poke[3];
            }
            continue;
        }
        const steps::RunOutput x = fast.run(lib, par, a.run);
        const steps::RunOutput y = slow.run(lib, par, a.run);
        ++runs;
        ASSERT_EQ(steps::outputDifference(x, y), "") << "run for stage " << a.run.n << " (action " << i << ")";
        ASSERT_EQ(steps::stateDifference(fast.state, slow.state), "") << "after stage " << a.run.n << " (action " << i << ")";
        if (compareRecordsEveryRun) compareRecords(i);
        if (::testing::Test::HasFatalFailure()) return;
    }
    compareRecords(actions.size());
}

// zorvi's and merta's shapes over several parameter sets.
void runAllShapes(const std::vector<Action>& actions, bool everyRun, std::int32_t mertaAlign = 0) {
    const Parameters sets[] = {
        {3, 40, 5.0f, 68}, {0, 12, 0.0f, 68}, {1, 3, 20.0f, 68}, {5, 2000000000, 2.0f, 68}, {2, 2, 5.0f, 68},
    };
    for (const Parameters& par : sets) {
        SCOPED_TRACE("alignBars " + std::to_string(par.alignBars) + ", confirmLookback " +
                     std::to_string(par.confirmLookback));
        runBoth(actions, steps::zorvi(2.0), par, everyRun);
        if (::testing::Test::HasFatalFailure()) return;
        runBoth(actions, steps::zorvi(0.0), par, false);
        if (::testing::Test::HasFatalFailure()) return;
        Parameters mpar = par;
        if (mertaAlign != 0) mpar.alignBars = mertaAlign;
        runBoth(actions, steps::merta(mpar.alignBars), mpar, everyRun);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// ---- Scripts.

// A random walk with random flags everywhere, NaN, infinite and zero prices
// here and there.
std::vector<Action> randomScript(std::uint64_t seed, std::int32_t bars) {
    Script sc;
    sc.rng.s = seed;
    for (std::int32_t b = 1; b <= bars; ++b) {
        sc.walkBar(b, std::sin(static_cast<float>(b) / 11.0f) * 1.5f);
        Action& last = sc.actions.back();
        const int odd = sc.rng.below(400);
        if (odd == 0) last.bar.high = kNaN;
        if (odd == 1) last.bar.low = kNaN;
        if (odd == 2) last.bar.high = kInf;
        if (odd == 3) last.bar = frame::PriceBar(0.0f, 0.0f, 0.0f, 0.0f, b);
        if (b >= 4) sc.run(randomInput(sc, b - 1));
    }
    return sc.actions;
}

TEST(BoundedScans, RandomSeriesMatchTheLiteralWalks) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runAllShapes(randomScript(seed, 1500), true);
        if (HasFatalFailure()) return;
    }
}

// Waves: price swings of 16 to 24 bars on a rising then falling trend, the
// peaks of the matched series shrinking from one swing to the next, the
// first engine reporting a high-then-low at each top and a low-then-high at
// each bottom (with noise and withdrawals), the peak direction taken from
// the matched series as the peak test would: divergences at highs and at
// lows are confirmed, bridged, and their trend lines replaced.
std::vector<Action> waveScript(std::uint64_t seed, std::int32_t bars, float noise) {
    Script sc;
    sc.rng.s = seed;
    std::vector<float> highs, lows, matched;
    float phase = 0.0f;
    for (std::int32_t b = 1; b <= bars; ++b) {
        const float period = 16.0f + static_cast<float>((b / 200) % 3) * 4.0f;
        phase += 6.2831853f / period;
        const bool up = (b / 600) % 2 == 0;
        const float trend = up ? 0.15f : -0.15f;
        const float centre = 100.0f + trend * static_cast<float>(b % 600) + (up ? 0.0f : 90.0f);
        const float wave = 6.0f * std::sin(phase);
        const float open = centre + wave + (sc.rng.unit() - 0.5f) * noise;
        const float close = centre + 6.0f * std::sin(phase + 0.3f) + (sc.rng.unit() - 0.5f) * noise;
        const float high = std::max(open, close) + 0.2f + sc.rng.unit() * noise * 0.3f;
        const float low = std::min(open, close) - 0.2f - sc.rng.unit() * noise * 0.3f;
        sc.append(b, open, high, low, close);
        highs.push_back(high);
        lows.push_back(low);
        // The matched series leads the price a little and loses height along
        // each 600-bar trend.
        const float fade = 1.0f - static_cast<float>(b % 600) / 900.0f;
        matched.push_back(30.0f * fade * std::sin(phase + 0.4f) + (sc.rng.unit() - 0.5f) * noise);
        if (b < 4) continue;
        const std::int32_t n = b - 1;
        const std::size_t p = static_cast<std::size_t>(n - 1);  // the computed bar
        RunInput in;
        in.n = n;
        in.matched = matched[p];
        in.oscillator = in.matched + 5.0f;
        // The engine's event for the computed bar: a top or a bottom of the
        // bars around it, sometimes withdrawn, sometimes noise.
        const bool top = p >= 1 && highs[p] >= highs[p - 1] && highs[p] >= highs[p + 1];
        const bool bottom = p >= 1 && lows[p] <= lows[p - 1] && lows[p] <= lows[p + 1];
        if (top) in.a = flagsFor(true, -2, sc.rng.chance(20));
        if (bottom) in.a = flagsFor(true, 2, sc.rng.chance(20));
        if (!top && !bottom && sc.rng.chance(8)) in.a = randomFlags(sc.rng, 100, 30);
        in.b = top ? flagsFor(true, 1, false) : bottom ? flagsFor(true, -1, false) : EventFlags{};
        in.startBarB = 1 + sc.rng.below(3);
        // The peak test: the bar before the computed one is a peak of the
        // absolute matched series.
        if (p >= 2) {
            const float f = std::fabs(matched[p - 1]), g = std::fabs(matched[p - 2]), a = std::fabs(in.matched);
            if (f > g && f > a) in.direction = matched[p - 1] > 0.0f ? 1 : -1;
        }
        sc.run(in);
    }
    return sc.actions;
}

TEST(BoundedScans, WavesWithDivergencesMatchTheLiteralWalks) {
    runAllShapes(waveScript(11, 2400, 0.0f), true);
    if (HasFatalFailure()) return;
    runAllShapes(waveScript(12, 2400, 1.5f), false);
}

// Long monotone trends in which the first engine reports nothing, each ended
// by a few bars of events: the nearest event bar lies a whole trend back, and
// no swing mark stops the walks. NaN at the start and mid-trend, a zero bar
// after a pivot.
std::vector<Action> trendScript(std::int32_t bars, std::int32_t trend) {
    Script sc;
    for (std::int32_t b = 1; b <= bars; ++b) {
        const std::int32_t inTrend = b % trend;
        const bool rising = (b / trend) % 2 == 0;
        const float step = rising ? 0.5f : -0.5f;
        const float open = sc.level;
        sc.level += step;
        sc.append(b, open, std::max(open, sc.level) + 0.25f, std::min(open, sc.level) - 0.25f, sc.level);
        Action& last = sc.actions.back();
        if (b == 2 || b == trend / 2) last.bar.high = kNaN;
        if (inTrend == 3) last.bar = frame::PriceBar(0.0f, 0.0f, 0.0f, 0.0f, b);
        if (b < 4) continue;
        RunInput in;
        in.n = b - 1;
        in.oscillator = rising ? 25.0f : -25.0f;
        in.matched = (b % 9 < 4 ? 10.0f : -10.0f) * (rising ? 1.0f : -1.0f);
        if (inTrend > trend - 6) {
            in.a = randomFlags(sc.rng, 90, 50);
            in.b = randomFlags(sc.rng, 90, 20);
            in.direction = sc.rng.below(3) - 1;
        }
        in.startBarB = sc.rng.below(30);
        sc.run(in);
    }
    return sc.actions;
}

TEST(BoundedScans, LongTrendsWithoutEventsMatchTheLiteralWalks) {
    runAllShapes(trendScript(12000, 3000), false, 2000000000);
}

// Every second bar reports a low first; the bar after withdraws it without an
// event of its own, so no event flag survives near the end and the nearest
// event bar is the one before the stretch.
std::vector<Action> withdrawalScript(std::int32_t bars) {
    Script sc;
    for (std::int32_t b = 1; b <= bars; ++b) {
        sc.walkBar(b, -0.05f);
        if (b < 4) continue;
        RunInput in = randomInput(sc, b - 1);
        if (b > 200) {
            in.a = (b % 2 == 0) ? flagsFor(true, -1, false) : flagsFor(true, 0, true);
            in.direction = (b % 50 == 0) ? 1 : 0;
        }
        sc.run(in);
    }
    return sc.actions;
}

TEST(BoundedScans, WithdrawalsThatLeaveNoEventMatchTheLiteralWalks) { runAllShapes(withdrawalScript(8000), false); }

// Every bar an outside bar closing down (or, in the second half, up), with a
// swing high then low (low then high) withdrawn at once, on an oscillator
// that never changes sign: the look-back finds no stop (merta with a huge
// alignBars) and the clearing walk no record that both engines marked.
std::vector<Action> outsideScript(std::int32_t bars) {
    Script sc;
    float high = 100.0f, low = 99.0f;
    for (std::int32_t b = 1; b <= bars; ++b) {
        high += 0.5f;
        low -= 0.5f;
        const bool falling = b < bars / 2;
        sc.append(b, falling ? high - 0.1f : low + 0.1f, high, low, falling ? low + 0.1f : high - 0.1f);
        if (b < 4) continue;
        RunInput in;
        in.n = b - 1;
        // merta stores its matched series as the oscillator: it keeps one
        // sign through each half, as the oscillator does.
        in.oscillator = falling ? 5.0f : -5.0f;
        in.matched = (std::fabs(std::sin(static_cast<float>(b) / 3.0f)) * 20.0f + 1.0f) * (falling ? 1.0f : -1.0f);
        in.a = flagsFor(true, falling ? -2 : 2, sc.rng.chance(70));
        in.b = sc.rng.chance(5) ? flagsFor(true, falling ? -1 : 1, false) : EventFlags{};
        in.startBarB = 1;
        in.direction = sc.rng.below(5) == 0 ? (sc.rng.chance(50) ? 1 : -1) : 0;
        sc.run(in);
    }
    return sc.actions;
}

TEST(BoundedScans, OutsideBarsWithNothingToStopTheWalksMatchTheLiteralWalks) {
    runAllShapes(outsideScript(4000), false, 2000000000);
}

// Withdrawals of swing highs while the records only carry swing lows: the
// mark-clearing walk finds nothing to clear and would run to position 0.
std::vector<Action> oneSidedScript(std::int32_t bars) {
    Script sc;
    for (std::int32_t b = 1; b <= bars; ++b) {
        sc.walkBar(b, 0.0f);
        if (b < 4) continue;
        RunInput in = randomInput(sc, b - 1);
        in.a = (b % 3 == 0) ? flagsFor(true, 1, true) : flagsFor(b % 3 == 1, -1, false);
        if (b > 100 && b % 3 == 0) in.a = flagsFor(true, 1, true);
        sc.run(in);
    }
    return sc.actions;
}

TEST(BoundedScans, WithdrawalsOnASideNoRecordCarriesMatchTheLiteralWalks) { runAllShapes(oneSidedScript(8000), false); }

// Out of the protocol: a restart at bar 1 without a new instance (records
// then carry bar numbers below their stage), skipped bar numbers (which
// bring them back in line, then past it, so stages run beyond the series),
// stages computed again (a CALC for an older bar, then the new one again)
// and far back, and swing and peak fields pointing anywhere.
std::vector<Action> outOfProtocolScript(std::uint64_t seed) {
    Script sc;
    sc.rng.s = seed;
    std::int32_t bar = 0;
    std::int32_t stage = 3;
    for (int step = 0; step < 2500; ++step) {
        if (step == 300 || step == 1500) {
            bar = 0;
        } else if (sc.rng.chance(2)) {
            bar += 2 + sc.rng.below(4);
        }
        bar += 1;
        sc.walkBar(bar, 0.2f * std::sin(static_cast<float>(step) / 13.0f));
        const int calc = sc.rng.below(100);
        if (calc < 4) {
            stage = std::max(3, stage - 1 - sc.rng.below(30));  // an older stage again
        } else if (calc < 10) {
            // the same stage again (a CALC for the bar before, then this one)
        } else {
            stage = std::max(3, step - 1);  // the stage the host names: positions, whatever the numbers
            if (sc.rng.chance(30)) stage = std::max(3, bar - 1);
        }
        if (sc.rng.chance(2)) {
            // Swing and peak fields pointing anywhere, near or far.
            Action poke;
            poke.kind = Action::Poke;
            const std::int32_t anywhere[] = {std::numeric_limits<std::int32_t>::min(), -5, 0, 1, step - 3, step, step + 2,
                                             std::numeric_limits<std::int32_t>::max()};
            for (std::int32_t& v : poke.poke) v = anywhere[sc.rng.below(8)];
            sc.actions.push_back(poke);
        }
        sc.run(randomInput(sc, stage));
    }
    return sc.actions;
}

TEST(BoundedScans, OutOfProtocolCallsMatchTheLiteralWalks) {
    for (std::uint64_t seed : {7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runAllShapes(outOfProtocolScript(seed), true);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
