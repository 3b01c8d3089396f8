// The series and call sequences merta's tests run: the bundled sample,
// reproducible random walks, the pathological shapes, and the ways a chart
// feeds bars (once each, forming with a CALC after each update, a CALC for an
// older bar, skipped bar numbers, a restart at bar 1). Also merta's INIT
// parameter sets and the sixteen getters read off an instance.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/price_bar.h"
#include "host/price_file.h"
#include "tests/support/fixture.h"
#include "host/simulation.h"
#include "merta/merta.h"

namespace scenario {

using host::PriceBar;
using std::int32_t;

// The host simulator's defaults.
inline merta::MertaParams defaults() {
    merta::MertaParams p;
    p.swingBars = 2;
    p.swingFlag = true;
    p.strengthMinLength = 5;
    p.strengthMaxLength = 30;
    p.alignBars = 5;
    p.confirmLookback = 40;
    p.minPeakDepth = 0.0f;
    p.oscillatorScale = 10.0f;
    p.trendLineTolerance = 10.0f;
    p.peakOutDeviations = 1.5f;
    p.peakOutFloor = 20.0f;
    p.minPeakHeight = 0;
    return p;
}

// Another set touching every option: longer lengths (a warm-up to stage 81),
// no inside bars, a depth and a height for the peaks.
inline merta::MertaParams alternative() {
    merta::MertaParams p = defaults();
    p.swingBars = 3;
    p.swingFlag = false;
    p.param3 = 7;
    p.param4 = 9;
    p.strengthMinLength = 10;
    p.strengthMaxLength = 100;
    p.alignBars = 3;
    p.confirmLookback = 80;
    p.minPeakDepth = 0.05f;
    p.oscillatorScale = 25.0f;
    p.trendLineTolerance = 5.0f;
    p.peakOutDeviations = 2.0f;
    p.param13 = 1.5f;
    p.peakOutFloor = 40.0f;
    p.minPeakHeight = 3;
    return p;
}

inline const std::vector<PriceBar>& sample() {
    return fixture::sampleBars();
}

// A deterministic generator (the same numbers on every platform).
struct Random {
    std::uint64_t s;
    double unit() {  // in [0, 1)
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
    double symmetric() { return unit() * 2.0 - 1.0; }
};

// n bars of a random walk of the log close from 100, each step up to
// `step` either way; highs and lows reach beyond the body by up to half a
// step. With `cents` every price is rounded to 0.01, which makes equal highs
// and lows (and so ties in every comparison) common.
inline std::vector<PriceBar> randomWalk(std::size_t n, std::uint64_t seed, double step, bool cents = false) {
    Random r{seed};
    std::vector<PriceBar> bars;
    double close = 100.0;
    const auto price = [&](double x) { return static_cast<float>(cents ? std::round(x * 100.0) / 100.0 : x); };
    for (std::size_t i = 0; i < n; ++i) {
        const double open = close;
        close = open * std::exp(r.symmetric() * step);
        const double high = std::fmax(open, close) * (1.0 + r.unit() * step * 0.5);
        const double low = std::fmin(open, close) * (1.0 - r.unit() * step * 0.5);
        bars.push_back({price(open), price(high), price(low), price(close)});
    }
    return bars;
}

// Legs of `leg` bars rising and falling by the same small step, every bar
// with the same range: no noise at all.
inline std::vector<PriceBar> sawtooth(std::size_t n, std::size_t leg, float step = 0.05f) {
    std::vector<PriceBar> bars;
    float close = 100.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float open = close;
        close = (i / leg) % 2 == 0 ? open + step : open - step;
        bars.push_back({open, std::fmax(open, close) + 0.02f, std::fmin(open, close) - 0.02f, close});
    }
    return bars;
}

// A steady rise of 0.2 a bar, with one pull-back of `pull` bars of 0.5 each
// from bar `at` on: the first swing engine reports the pull-back's high,
// then withdraws it as prices rise beyond it, which takes back the only
// swing any bar carried.
inline std::vector<PriceBar> riseWithPullback(std::size_t n, std::size_t at, std::size_t pull) {
    std::vector<PriceBar> bars;
    float close = 100.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float open = close;
        close = i >= at && i < at + pull ? close - 0.5f : close + 0.2f;
        bars.push_back({open, std::fmax(open, close) + 0.05f, std::fmin(open, close) - 0.05f, close});
    }
    return bars;
}

// A walk that stands still at one price for `flat` bars from bar `from` on:
// the oscillator falls to exactly 0.0 there and stays until prices move.
inline std::vector<PriceBar> withFlatStretch(std::vector<PriceBar> bars, std::size_t from, std::size_t flat) {
    const float price = bars[from - 1].close;
    for (std::size_t i = from; i < from + flat && i < bars.size(); ++i) bars[i] = {price, price, price, price};
    // The walk goes on from the flat price.
    if (from + flat < bars.size()) {
        const float shift = price - bars[from + flat].open;
        for (std::size_t i = from + flat; i < bars.size(); ++i) {
            bars[i] = {bars[i].open + shift, bars[i].high + shift, bars[i].low + shift, bars[i].close + shift};
        }
    }
    return bars;
}

// ---- How the bars reach an instance.

struct Call {
    bool data = false;  // DATA with `bar`'s prices, else CALC
    PriceBar prices;
    int32_t bar = 0;
};
using Calls = std::vector<Call>;

inline void data(Calls& calls, const PriceBar& p, int32_t bar) { calls.push_back({true, p, bar}); }
inline void calc(Calls& calls, int32_t bar) { calls.push_back({false, {}, bar}); }

// Every bar once: DATA, then CALC.
inline Calls once(const std::vector<PriceBar>& bars) {
    Calls calls;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<int32_t>(i + 1);
        data(calls, bars[i], b);
        calc(calls, b);
    }
    return calls;
}

// The chart's ways off the plain path, mixed into one long sequence: every
// bar from bar 2 forms in three updates with a CALC after each; after every
// 37th bar a CALC for the bar before it and one for the bar again (which
// computes the completed bar once more); bar number 101 is skipped (every
// later record then sits one position before its number); at two thirds the
// bars start again from bar 1 without a new INIT, and CALC reads the first
// run's records again.
inline Calls protocolMix(const std::vector<PriceBar>& bars) {
    Calls calls;
    int32_t b = 0;
    const std::size_t restart = bars.size() * 2 / 3;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        b = i == restart ? 1 : b + 1;
        if (b == 101 && i < restart) ++b;
        if (b > 1) {
            for (int k = 1; k <= 3; ++k) {
                data(calls, host::formingBar(bars[i], k, 3), b);
                calc(calls, b);
            }
        } else {
            data(calls, bars[i], b);
            calc(calls, b);
        }
        if (b % 37 == 0) {
            calc(calls, b - 1);
            calc(calls, b);
        }
    }
    return calls;
}

// NaN, infinite, zero and negative prices on a few bars of a clean series.
inline std::vector<PriceBar> withOddPrices(std::vector<PriceBar> bars) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] = {nan, inf, 0.0f, -5.0f, -inf};
    int k = 0;
    for (std::size_t i = 150; i < bars.size(); i += 233, ++k) {
        PriceBar& p = bars[i];
        switch (k % 4) {
            case 0: p.close = odd[k % 5]; break;
            case 1: p.low = odd[k % 5]; break;
            case 2: p.high = odd[k % 5]; break;
            default: p = {odd[k % 5], odd[k % 5], odd[k % 5], odd[k % 5]}; break;
        }
    }
    return bars;
}

// ---- What the host reads.

// CALC's result and the sixteen getters, as the fields behind them.
struct Reading {
    int32_t calc = 0;
    float peakOutHisto = 0, peakOutPrice = 0;
    bool posD = false, negD = false, isBridging = false, alert = false;
    float lastOscillator = 0, localVal = 0, globalVal = 0, divergeStart = 0, divergeEnd = 0;
    bool hPeak = false;
    float pPeak = 0;
    bool deleteLastTL = false;
    float newbar = 0;
    int32_t divConfirmBar = 0;
};

template <class Instance>
Reading read(const Instance& m, int32_t calcResult, int32_t divConfirmBar) {
    return {calcResult,       m.peakOutHisto, m.peakOutPrice, m.posD,   m.negD,         m.isBridging,
            m.alert,          m.lastOscillator, m.localVal,   m.globalVal, m.divergeStart, m.divergeEnd,
            m.hPeak,          m.pPeak,        m.deleteLastTL, m.newbar, divConfirmBar};
}

inline bool same(float x, float y) { return (x != x && y != y) || x == y; }

// The names of the readings that differ, "" when none.
inline std::string difference(const Reading& x, const Reading& y) {
    std::string d;
    const auto field = [&](const char* name, bool equal) {
        if (!equal) d += std::string(" ") + name;
    };
    field("CALC", x.calc == y.calc);
    field("PeakOutHisto", same(x.peakOutHisto, y.peakOutHisto));
    field("PeakOutPrice", same(x.peakOutPrice, y.peakOutPrice));
    field("PosD", x.posD == y.posD);
    field("NegD", x.negD == y.negD);
    field("IsBridging", x.isBridging == y.isBridging);
    field("Alert", x.alert == y.alert);
    field("KXMertaval", same(x.lastOscillator, y.lastOscillator));
    field("LocalVal", same(x.localVal, y.localVal));
    field("GlobalVal", same(x.globalVal, y.globalVal));
    field("DivergeStart", same(x.divergeStart, y.divergeStart));
    field("DivergeEnd", same(x.divergeEnd, y.divergeEnd));
    field("HPeak", x.hPeak == y.hPeak);
    field("PPeak", same(x.pPeak, y.pPeak));
    field("DeleteLastTL", x.deleteLastTL == y.deleteLastTL);
    field("Newbar", same(x.newbar, y.newbar));
    field("DivConfirmBar", x.divConfirmBar == y.divConfirmBar);
    return d;
}

// The names of the record fields that differ, "" when none.
inline std::string recordDifference(const merta::MertaBar& x, const merta::MertaBar& y) {
    std::string d;
    const auto field = [&](const char* name, bool equal) {
        if (!equal) d += std::string(" ") + name;
    };
    field("barCode", x.barCode == y.barCode);
    field("eventCode", x.eventCode == y.eventCode);
    field("highMark", x.highMark == y.highMark);
    field("lowMark", x.lowMark == y.lowMark);
    field("highFirst", x.highFirst == y.highFirst);
    field("logReturn", same(x.logReturn, y.logReturn));
    field("volatility", same(x.volatility, y.volatility));
    field("upStrength", same(x.upStrength, y.upStrength));
    field("downStrength", same(x.downStrength, y.downStrength));
    field("oscillator", same(x.oscillator, y.oscillator));
    field("oscillatorAbs", same(x.oscillatorAbs, y.oscillatorAbs));
    field("upperLevel", same(x.upperLevel, y.upperLevel));
    field("lowerLevel", same(x.lowerLevel, y.lowerLevel));
    field("divCode", x.divCode == y.divCode);
    field("swingLowAt", x.swingLowAt == y.swingLowAt);
    field("swingHighAt", x.swingHighAt == y.swingHighAt);
    field("negPeakAt", x.negPeakAt == y.negPeakAt);
    field("posPeakAt", x.posPeakAt == y.posPeakAt);
    field("aEvent", x.aEvent == y.aEvent);
    field("aEventHigh", x.aEventHigh == y.aEventHigh);
    field("aSecondEvent", x.aSecondEvent == y.aSecondEvent);
    field("aSecondEventHigh", x.aSecondEventHigh == y.aSecondEventHigh);
    field("swingHighMark", x.swingHighMark == y.swingHighMark);
    field("swingLowMark", x.swingLowMark == y.swingLowMark);
    field("pivotHighMark", x.pivotHighMark == y.pivotHighMark);
    field("pivotLowMark", x.pivotLowMark == y.pivotLowMark);
    field("peakOutReported", x.peakOutReported == y.peakOutReported);
    return d;
}

// The names of the working fields that differ.
inline std::string stateDifference(const oscillator::DivergenceState& x, const oscillator::DivergenceState& y) {
    std::string d;
    const auto field = [&](const char* name, bool equal) {
        if (!equal) d += std::string(" ") + name;
    };
    field("negPeakBar", x.negPeakBar == y.negPeakBar);
    field("posPeakBar", x.posPeakBar == y.posPeakBar);
    field("swingLowBar", x.swingLowBar == y.swingLowBar);
    field("swingHighBar", x.swingHighBar == y.swingHighBar);
    field("lastDivStartBar", x.lastDivStartBar == y.lastDivStartBar);
    field("lastConfirmPos", x.lastConfirmPos == y.lastConfirmPos);
    field("lastPosDEndBar", x.lastPosDEndBar == y.lastPosDEndBar);
    field("lastNegDEndBar", x.lastNegDEndBar == y.lastNegDEndBar);
    field("savedSwingLowBar", x.savedSwingLowBar == y.savedSwingLowBar);
    field("savedSwingHighBar", x.savedSwingHighBar == y.savedSwingHighBar);
    field("swingLowChanged", x.swingLowChanged == y.swingLowChanged);
    field("swingHighChanged", x.swingHighChanged == y.swingHighChanged);
    const auto samePivots = [](const std::vector<oscillator::PivotRecord>& u, const std::vector<oscillator::PivotRecord>& v) {
        if (u.size() != v.size()) return false;
        for (std::size_t i = 0; i < u.size(); ++i) {
            if (u[i].pivotBar != v[i].pivotBar || u[i].recordedAt != v[i].recordedAt) return false;
        }
        return true;
    };
    field("lowPivots", samePivots(x.lowPivots, y.lowPivots));
    field("highPivots", samePivots(x.highPivots, y.highPivots));
    return d;
}

}  // namespace scenario
