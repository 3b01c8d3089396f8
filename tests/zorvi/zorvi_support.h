// Test support for zorvi: INIT argument lists, every getter read at once,
// feeding a series through the exports and through an instance side by side,
// and reproducible random-walk series.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/price_bar.h"
#include "zorvi/exports.h"
#include "zorvi/zorvi.h"

namespace zt {

// INIT's arguments in INIT's order (the identifier apart).
struct Init {
    const char* name;
    std::int32_t swingBars;
    std::int32_t swingFlag;
    std::int32_t param3;
    std::int32_t param4;
    std::int32_t strengthMinLength;
    std::int32_t strengthMaxLength;
    std::int32_t alignBars;
    std::int32_t confirmLookback;
    float minPeakDepth;
    float oscillatorScale;
    float trendLineTolerance;
    float peakOutDeviations;
    float peakOutFloor;
    std::int32_t bridgePivotCount;
    double minPeakHistogram;
};

// The host simulator's defaults, and its alternative set.
inline const Init kDefaults{"defaults", 2, 1, 0, 0, 5, 30, 5, 40, 0.0f, 10.0f, 10.0f, 1.5f, 20.0f, 2, 0.0};
inline const Init kLong{"long", 3, 0, 7, 9, 10, 100, 3, 60, 0.05f, 25.0f, 5.0f, 2.0f, 40.0f, 0, 0.0};

inline std::int32_t init(const Init& p, std::int32_t id) {
    return Zorvi_INIT(p.swingBars, p.swingFlag, p.param3, p.param4, p.strengthMinLength, p.strengthMaxLength,
                      p.alignBars, p.confirmLookback, p.minPeakDepth, p.oscillatorScale, p.trendLineTolerance,
                      p.peakOutDeviations, p.peakOutFloor, p.bridgePivotCount, id, p.minPeakHistogram);
}

// The parameters Zorvi_INIT hands the instance.
inline zorvi::ZorviParams params(const Init& p) {
    zorvi::ZorviParams z;
    z.swingBars = p.swingBars;
    z.swingFlag = (p.swingFlag & 0xFF) != 0;
    z.param3 = p.param3;
    z.param4 = p.param4;
    z.strengthMinLength = p.strengthMinLength;
    z.strengthMaxLength = p.strengthMaxLength;
    z.alignBars = p.alignBars;
    z.confirmLookback = p.confirmLookback;
    z.minPeakDepth = p.minPeakDepth;
    z.oscillatorScale = p.oscillatorScale;
    z.trendLineTolerance = p.trendLineTolerance;
    z.peakOutDeviations = p.peakOutDeviations;
    z.peakOutFloor = p.peakOutFloor;
    z.bridgePivotCount = static_cast<double>(p.bridgePivotCount);
    z.minPeakHistogram = p.minPeakHistogram;
    return z;
}

// The fourteen getters of one instance, in export order.
struct Getters {
    std::int32_t peakOut, zorviP, posD, negD, isBridging, alert;
    float kxZorvival, divergeStart, divergeEnd;
    std::int32_t hPeak;
    float pPeak;
    std::int32_t deleteLastTL;
    float newbar;
    std::int32_t divConfirmBar;

    static Getters read(std::int32_t id) {
        return {Zorvi_PeakOut(id),      Zorvi_ZorviP(id),     Zorvi_PosD(id),         Zorvi_NegD(id),
                Zorvi_IsBridging(id),   Zorvi_Alert(id),      Zorvi_KXZorvival(id),   Zorvi_DivergeStart(id),
                Zorvi_DivergeEnd(id),   Zorvi_HPeak(id),      Zorvi_PPeak(id),        Zorvi_DeleteLastTL(id),
                Zorvi_Newbar(id),       Zorvi_DivConfirmBar(id)};
    }

    // What the getters return for the instance's fields.
    static Getters of(const zorvi::Zorvi& z) {
        const float age = z.peakOutAge;
        return {z.peakOut ? 1 : 0,
                age == age ? static_cast<std::int32_t>(age) : 0,
                z.posD ? 1 : 0,
                z.negD ? 1 : 0,
                z.isBridging ? 1 : 0,
                z.alert ? 1 : 0,
                z.lastHistogram,
                z.divergeStart,
                z.divergeEnd,
                z.hPeak ? 1 : 0,
                z.hPeak ? 1.0f : 0.0f,
                z.deleteLastTL ? 1 : 0,
                z.newbar,
                z.divConfirmBar()};
    }

    // Every field as text, floats with nine significant digits; a NaN reads
    // as nan, so two NaN results compare equal.
    // (The exports give every NaN as the positive quiet one, an instance's
    // field may hold either sign.)
    std::string str() const {
        const auto f = [](float x) { return x == x ? x : std::numeric_limits<float>::quiet_NaN(); };
        std::ostringstream o;
        o.precision(9);
        o << peakOut << ' ' << zorviP << ' ' << posD << ' ' << negD << ' ' << isBridging << ' ' << alert << ' '
          << f(kxZorvival) << ' ' << f(divergeStart) << ' ' << f(divergeEnd) << ' ' << hPeak << ' ' << f(pPeak) << ' '
          << deleteLastTL << ' ' << f(newbar) << ' ' << divConfirmBar;
        return o.str();
    }
};

// Every field of a record beyond its prices and bar number, as text (a NaN
// reads as nan, so equal records give equal text).
inline std::string derived(const zorvi::ZorviBar& r) {
    std::ostringstream o;
    o.precision(9);
    o << r.barCode << ' ' << r.eventCode << ' ' << r.highMark << r.lowMark << r.highFirst << ' ' << r.divCode << ' '
      << r.swingLowAt << ' ' << r.swingHighAt << ' ' << r.negPeakAt << ' ' << r.posPeakAt << ' ' << r.logReturn << ' '
      << r.volatility << ' ' << r.upStrength << ' ' << r.downStrength << ' ' << r.oscillator << ' ' << r.histogram
      << ' ' << r.histogramAbs << ' ' << r.peakOutLevel << ' ' << r.aEvent << r.aEventHigh << r.aSecondEvent
      << r.aSecondEventHigh << r.swingHighMark << r.swingLowMark << r.pivotHighMark << r.pivotLowMark
      << r.peakOutReported;
    return o.str();
}

// The derived fields of a record DATA has just created.
inline const std::string& fresh() {
    static const std::string text = derived(zorvi::ZorviBar(0.0f, 0.0f, 0.0f, 0.0f, 0));
    return text;
}

// The derived fields of the records at positions from ... to - 1.
inline std::string derived(const zorvi::Zorvi& z, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t p = from; p < to && p < z.bars().size(); ++p) text += derived(z.bars()[p]) + "\n";
    return text;
}

// The peak-out level of the record at `position` (stage position + 1) as
// the oscillator step forms it from the stored absolute histograms, also
// where the record keeps the floor in its place; 0 before the level's stage.
inline float formedPeakOutLevel(const zorvi::Zorvi& z, std::size_t position) {
    const auto n = static_cast<std::int32_t>(position + 1);
    if (n < oscillator::Stages::peakOutLevel) return 0.0f;
    const zorvi::ZorviBar& r = z.bars()[position];
    const auto at = r.bar == n ? oscillator::StepPositions::aligned(n) : oscillator::StepPositions::shifted(n);
    return oscillator::detail::histogramPeakOutLevel(z.bars(), z.oscillatorParameters(), n, at.w, r.histogramAbs);
}

// The oscillator step's eight results of the record at `position`, as text:
// the seven it stores, and the level it forms.
inline std::string stepFields(const zorvi::Zorvi& z, std::size_t position) {
    const zorvi::ZorviBar& r = z.bars()[position];
    std::ostringstream o;
    o.precision(9);
    o << r.logReturn << ' ' << r.volatility << ' ' << r.upStrength << ' ' << r.downStrength << ' ' << r.oscillator
      << ' ' << r.histogram << ' ' << r.histogramAbs << ' ' << formedPeakOutLevel(z, position);
    return o.str();
}

// The getters of an identifier that was never passed to INIT.
inline const Getters kNoInstance{0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 0.0f, 0};

// An instance fed through the exports under `id` and, side by side, as an
// instance; every CALC must give the same result and the same getters on
// both.
struct Twin {
    std::int32_t id;
    zorvi::Zorvi z;

    Twin(const zt::Init& p, std::int32_t id) : id(id), z(id, zt::params(p)) { zt::init(p, id); }

    void data(const host::PriceBar& x, std::int32_t bar) {
        EXPECT_EQ(Zorvi_DATA(x.open, x.high, x.low, x.close, bar, id), 1);
        z.store(x.open, x.high, x.low, x.close, bar);
    }
    std::int32_t calc(std::int32_t bar) {
        const std::int32_t result = Zorvi_CALC(bar, id);
        EXPECT_EQ(z.calc(bar), result) << "CALC(" << bar << ")";
        EXPECT_EQ(getters().str(), zt::Getters::of(z).str()) << "CALC(" << bar << ")";
        return result;
    }
    zt::Getters getters() const { return zt::Getters::read(id); }
    const zorvi::ZorviBar& record(std::int64_t position) const { return z.bars()[static_cast<std::size_t>(position)]; }

    // Bars first ... last of `bars` (1-based), DATA then CALC for each.
    void feed(const std::vector<host::PriceBar>& bars, std::int32_t first, std::int32_t last) {
        for (std::int32_t b = first; b <= last; ++b) {
            data(bars[static_cast<std::size_t>(b - 1)], b);
            calc(b);
        }
    }
};

// A reproducible random walk of n bars from 100, prices in cents: each close
// moves by up to about 2 % from the open (a sum of three uniform steps), the
// open gaps a little from the previous close, high and low reach beyond the
// body. The same numbers on every platform (a linear congruential
// generator; sums and products in double, rounded to cents).
inline std::vector<host::PriceBar> randomWalk(std::size_t n, std::uint64_t seed) {
    std::uint64_t s = seed * 2654435761u + 1;
    const auto unit = [&s] {  // uniform in [-1, 1)
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 4503599627370496.0 - 1.0;
    };
    const auto cents = [](double x) { return static_cast<float>(std::round(x * 100.0) / 100.0); };
    std::vector<host::PriceBar> bars;
    double close = 100.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double open = close * (1.0 + 0.002 * unit());
        close = open * (1.0 + 0.007 * (unit() + unit() + unit()));
        const double high = std::fmax(open, close) * (1.0 + 0.006 * std::fabs(unit()));
        const double low = std::fmin(open, close) * (1.0 - 0.006 * std::fabs(unit()));
        bars.push_back({cents(open), cents(high), cents(low), cents(close)});
    }
    return bars;
}

}  // namespace zt
