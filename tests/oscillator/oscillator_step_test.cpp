// The oscillator step: a worked fixture bar by bar in both modes, an
// independent computation over the bundled sample series, the window of
// every stage probed position by position (aligned and shifted), the edge
// cases of the strengths and the levels, and the calls that must not run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/bar_series.h"
#include "oscillator/oscillator_step.h"
#include "tests/oscillator/records.h"
#include "tests/oscillator/reference.h"
#include "tests/support/fixture.h"

namespace {

using oscillator::OscillatorMode;
using oscillator::OscillatorParameters;
using oscillator::OscillatorResult;
using oscillator::StepPositions;
using oscillator_test::HistogramBar;
using oscillator_test::LevelBar;
using oscillator_test::PlainBar;

std::uint32_t bitsOf(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Bit equality: tells 0.0 from -0.0 and compares not-a-numbers by their bits.
#define EXPECT_SAME_FLOAT(actual, expected) EXPECT_EQ(bitsOf(actual), bitsOf(expected)) << (actual) << " vs " << (expected)

// Feeds the bars one by one and computes each as a full run of an aligned
// series would: the step for stage n = its bar number, its results stored.
template <OscillatorMode Mode, class Record>
frame::BarSeries<Record> runAligned(const std::vector<host::PriceBar>& bars, const OscillatorParameters& params) {
    frame::BarSeries<Record> series;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto n = static_cast<std::int32_t>(i + 1);
        series.store(Record(bars[i].open, bars[i].high, bars[i].low, bars[i].close, n));
        const auto result = oscillator::oscillatorStep<Mode>(series, params, StepPositions::aligned(n));
        EXPECT_TRUE(result.has_value()) << "bar " << n;
        if (result) oscillator::storeResult(series[i], *result);
    }
    return series;
}

const OscillatorParameters kFixtureParameters{5, 20, 10.0f, 1.5f, 29.0f};

TEST(OscillatorStep, WorkedFixtureHistogramMode) {
    const auto bars = fixture::bars("fixtures/oscillator/bars.csv");
    const auto expected = fixture::table("fixtures/oscillator/expected.csv");
    ASSERT_EQ(bars.size(), expected.size());
    const auto series = runAligned<OscillatorMode::Histogram, HistogramBar>(bars, kFixtureParameters);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& row = expected[i];
        const HistogramBar& r = series[i];
        SCOPED_TRACE("bar " + row.at("bar"));
        EXPECT_SAME_FLOAT(r.logReturn, fixture::number(row, "logReturn"));
        EXPECT_SAME_FLOAT(r.volatility, fixture::number(row, "volatility"));
        EXPECT_SAME_FLOAT(r.upStrength, fixture::number(row, "upStrength"));
        EXPECT_SAME_FLOAT(r.downStrength, fixture::number(row, "downStrength"));
        EXPECT_SAME_FLOAT(r.oscillator, fixture::number(row, "oscillator"));
        EXPECT_SAME_FLOAT(r.histogram, fixture::number(row, "histogram"));
        EXPECT_SAME_FLOAT(r.histogramAbs, fixture::number(row, "histogramAbs"));
        EXPECT_SAME_FLOAT(r.peakOutLevel, fixture::number(row, "peakOutLevel"));
    }
}

TEST(OscillatorStep, WorkedFixtureLevelsMode) {
    const auto bars = fixture::bars("fixtures/oscillator/bars.csv");
    const auto expected = fixture::table("fixtures/oscillator/expected.csv");
    ASSERT_EQ(bars.size(), expected.size());
    const auto series = runAligned<OscillatorMode::Levels, LevelBar>(bars, kFixtureParameters);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& row = expected[i];
        const LevelBar& r = series[i];
        SCOPED_TRACE("bar " + row.at("bar"));
        EXPECT_SAME_FLOAT(r.logReturn, fixture::number(row, "logReturn"));
        EXPECT_SAME_FLOAT(r.volatility, fixture::number(row, "volatility"));
        EXPECT_SAME_FLOAT(r.upStrength, fixture::number(row, "upStrength"));
        EXPECT_SAME_FLOAT(r.downStrength, fixture::number(row, "downStrength"));
        EXPECT_SAME_FLOAT(r.oscillator, fixture::number(row, "oscillator"));
        // The fixture prints 0 for "0.0 or -0.0"; the step gives -0.0 for a zero oscillator.
        EXPECT_EQ(r.oscillatorAbs, fixture::number(row, "oscillatorAbs"));
        EXPECT_SAME_FLOAT(r.upperLevel, fixture::number(row, "upperLevel"));
        EXPECT_SAME_FLOAT(r.lowerLevel, fixture::number(row, "lowerLevel"));
    }
}

// The whole bundled sample (5,550 bars), every stored field against the
// independent computation, for the parameter sets the libraries use.
// Every result of every bar, in both modes, bit for bit against the
// independent computation, which tries every look-back length.
void expectMatchesIndependentComputation(const std::vector<host::PriceBar>& bars, const OscillatorParameters& p) {
    std::vector<oscillator_test::ReferenceBar> plain;
    for (const auto& b : bars) plain.push_back({b.high, b.low, b.close});
    SCOPED_TRACE("lengths " + std::to_string(p.strengthMinLength) + "-" + std::to_string(p.strengthMaxLength));
    const auto ref = oscillator_test::referenceOscillator(
        plain, {p.strengthMinLength, p.strengthMaxLength, p.oscillatorScale, p.peakOutDeviations, p.peakOutFloor, false});
    const auto histogram = runAligned<OscillatorMode::Histogram, PlainBar>(bars, p);
    const auto lev = oscillator_test::referenceOscillator(
        plain, {p.strengthMinLength, p.strengthMaxLength, p.oscillatorScale, p.peakOutDeviations, p.peakOutFloor, true});
    const auto levels = runAligned<OscillatorMode::Levels, LevelBar>(bars, p);
    // A step that forms no level leaves it 0.
    const auto formed = [&p](float level) { return p.formsPeakOutLevel ? level : 0.0f; };
    int mismatches = 0;
    for (std::size_t i = 0; i < bars.size() && mismatches < 5; ++i) {
        const PlainBar& h = histogram[i];
        const LevelBar& l = levels[i];
        const bool same =
            bitsOf(h.logReturn) == bitsOf(ref.logReturn[i]) && bitsOf(h.volatility) == bitsOf(ref.volatility[i]) &&
            bitsOf(h.upStrength) == bitsOf(ref.up[i]) && bitsOf(h.downStrength) == bitsOf(ref.down[i]) &&
            bitsOf(h.oscillator) == bitsOf(ref.oscillator[i]) && bitsOf(h.histogram) == bitsOf(ref.histogram[i]) &&
            bitsOf(h.histogramAbs) == bitsOf(ref.histogramAbs[i]) &&
            bitsOf(h.peakOutLevel) == bitsOf(formed(ref.peakOutLevel[i])) &&
            bitsOf(l.oscillator) == bitsOf(lev.oscillator[i]) && bitsOf(l.oscillatorAbs) == bitsOf(lev.oscillatorAbs[i]) &&
            bitsOf(l.upperLevel) == bitsOf(formed(lev.upperLevel[i])) &&
            bitsOf(l.lowerLevel) == bitsOf(formed(lev.lowerLevel[i]));
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "bar " << i + 1 << ": up " << h.upStrength << " vs " << ref.up[i] << ", down "
                          << h.downStrength << " vs " << ref.down[i] << ", oscillator " << h.oscillator << " vs "
                          << ref.oscillator[i] << ", histogram " << h.histogram << " vs " << ref.histogram[i]
                          << ", level " << h.peakOutLevel << " vs " << ref.peakOutLevel[i] << ", upper "
                          << l.upperLevel << " vs " << lev.upperLevel[i];
        }
    }
}

TEST(OscillatorStep, MatchesIndependentComputationOnTheSampleSeries) {
    const auto bars = fixture::bars("../data/sample-daily.csv");
    ASSERT_GT(bars.size(), 1000u);
    const OscillatorParameters sets[] = {
        {5, 30, 1.0f, 2.0f, 0.5f},
        oscillator::kTalvoOscillator,  // forms no level
        {12, 26, 50.0f, 1.75f, 90.0f},  // its lengths, with the levels
        {10, 100, 25.0f, 1.0f, 40.0f},
        {1, 1, 3.0f, 0.0f, 1e9f},   // one look-back length; the floor always wins
        {30, 5, 10.0f, 1.5f, 0.0f},  // no length: strengths stay 0 once the volatility runs
    };
    for (const OscillatorParameters& p : sets) {
        expectMatchesIndependentComputation(bars, p);
        // The later stages run on this series (not a comparison of zeros).
        if (p.strengthMinLength <= p.strengthMaxLength) {
            const auto histogram = runAligned<OscillatorMode::Histogram, PlainBar>(bars, p);
            const auto levels = runAligned<OscillatorMode::Levels, LevelBar>(bars, p);
            EXPECT_NE(histogram[200].histogram, 0.0f);
            EXPECT_NE(levels[200].oscillatorAbs, 0.0f);
        }
    }
}

// The strengths take a logarithm only for the look-back lengths that can
// still raise the largest move; prices that make a quotient infinite, zero,
// negative, not a number, exactly 1 or just above 1, and a zero-length
// window, must give what trying every length gives.
TEST(OscillatorStep, StrengthsMatchEveryLengthTriedOnOddPrices) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto bars = fixture::bars("../data/sample-daily.csv");
    bars.resize(700);
    const struct {
        std::size_t bar;
        float high, low;
    } odd[] = {
        {40, nan, 20.0f},  {90, 30.0f, nan},  {130, inf, 10.0f},  {170, 12.0f, 0.0f},
        {210, 0.0f, 0.0f}, {250, -5.0f, -6.0f}, {300, 1e30f, 1e-30f}, {340, 40.0f, 40.0f},
    };
    for (const auto& o : odd) {
        bars[o.bar].high = o.high;
        bars[o.bar].low = o.low;
    }
    // A flat stretch: every quotient exactly 1, then one just above 1.
    for (std::size_t i = 400; i < 480; ++i) bars[i] = {25.0f, 25.0f, 25.0f, 25.0f};
    bars[480] = {25.0f, std::nextafter(25.0f, 26.0f), 25.0f, 25.0f};
    for (const OscillatorParameters& p : {OscillatorParameters{5, 30, 10.0f, 1.5f, 30.0f},
                                          OscillatorParameters{0, 12, 10.0f, 1.5f, 30.0f},
                                          OscillatorParameters{10, 100, 25.0f, 1.0f, 40.0f}}) {
        expectMatchesIndependentComputation(bars, p);
    }
}

// ---------------------------------------------------------------------------
// Windows: each stored value is changed at one position at a time, and the
// result that reads it must change exactly for the positions of its window.

enum class Field { LogReturn, Volatility, UpStrength, DownStrength, Oscillator, Absolute };

const char* fieldName(Field f) {
    switch (f) {
        case Field::LogReturn: return "logReturn";
        case Field::Volatility: return "volatility";
        case Field::UpStrength: return "upStrength";
        case Field::DownStrength: return "downStrength";
        case Field::Oscillator: return "oscillator";
        case Field::Absolute: return "absolute value";
    }
    return "";
}

template <class Record>
float& fieldOf(Record& r, Field f) {
    switch (f) {
        case Field::LogReturn: return r.logReturn;
        case Field::Volatility: return r.volatility;
        case Field::UpStrength: return r.upStrength;
        case Field::DownStrength: return r.downStrength;
        case Field::Oscillator: return r.oscillator;
        case Field::Absolute: break;
    }
    if constexpr (std::is_base_of_v<oscillator::HistogramFields, Record>) {
        return r.histogramAbs;
    } else {
        return r.oscillatorAbs;
    }
}

// The result a window feeds.
enum class Watch { Volatility, UpStrength, Oscillator, Histogram, Level };

float watched(const OscillatorResult& r, Watch w, OscillatorMode mode) {
    switch (w) {
        case Watch::Volatility: return r.core.volatility;
        case Watch::UpStrength: return r.core.upStrength;
        case Watch::Oscillator: return r.core.oscillator;
        case Watch::Histogram: return r.histogram.histogram;
        case Watch::Level: return mode == OscillatorMode::Histogram ? r.histogram.peakOutLevel : r.levels.upperLevel;
    }
    return 0.0f;
}

struct WindowCase {
    const char* window;
    OscillatorMode mode;
    std::int32_t n;
    bool shifted;
    Field field;
    Watch watch;
    std::int32_t first, last;  // the positions whose stored value the result reads
};

// A flat series of 130 bars (every return, move and volatility 0) with the
// previous bar's strengths stored as 1.0 and 0.5: a mean volatility of 0
// repeats them, any stored volatility in the window divides 0 moves by it.
template <class Record>
std::vector<float> probeWindow(const WindowCase& c) {
    auto series = oscillator_test::flatSeries<Record>(130);
    const StepPositions at = c.shifted ? StepPositions::shifted(c.n) : StepPositions::aligned(c.n);
    const OscillatorParameters params{5, 20, 1.0f, 1.0f, -1.0f};
    series[static_cast<std::size_t>(at.p1)].upStrength = 1.0f;
    series[static_cast<std::size_t>(at.p1)].downStrength = 0.5f;
    std::vector<float> out;
    auto result = [&]() -> float {
        std::optional<OscillatorResult> r;
        if constexpr (std::is_base_of_v<oscillator::HistogramFields, Record>) {
            r = oscillator::oscillatorStep<OscillatorMode::Histogram>(series, params, at);
        } else {
            r = oscillator::oscillatorStep<OscillatorMode::Levels>(series, params, at);
        }
        EXPECT_TRUE(r.has_value());
        return r ? watched(*r, c.watch, c.mode) : std::numeric_limits<float>::quiet_NaN();
    };
    const float base = result();
    for (std::int32_t p = c.first - 1; p <= c.last + 1; ++p) {
        if (p < 0) {
            out.push_back(base);
            continue;
        }
        float& slot = fieldOf(series[static_cast<std::size_t>(p)], c.field);
        const float kept = slot;
        slot = 0.25f;
        out.push_back(result());
        slot = kept;
    }
    out.push_back(base);
    return out;
}

TEST(OscillatorStep, EachWindowCoversExactlyItsPositions) {
    using M = OscillatorMode;
    const WindowCase cases[] = {
        // n = 20, aligned: w = 19, the 8 stored returns of positions 11-18.
        {"volatility", M::Histogram, 20, false, Field::LogReturn, Watch::Volatility, 11, 18},
        {"volatility, shifted", M::Histogram, 20, true, Field::LogReturn, Watch::Volatility, 10, 17},
        // n = 60: w = 59, the 29 stored volatilities of positions 30-58.
        {"mean volatility", M::Histogram, 60, false, Field::Volatility, Watch::UpStrength, 30, 58},
        {"mean volatility, shifted", M::Histogram, 60, true, Field::Volatility, Watch::UpStrength, 29, 57},
        // the smoothing reads the strengths of p1 and p2 only.
        {"smoothing", M::Histogram, 60, false, Field::DownStrength, Watch::Oscillator, 57, 58},
        {"smoothing, shifted", M::Levels, 60, true, Field::DownStrength, Watch::Oscillator, 56, 57},
        // n = 60: the 8 stored oscillators of positions 51-58.
        {"histogram mean", M::Histogram, 60, false, Field::Oscillator, Watch::Histogram, 51, 58},
        {"histogram mean, shifted", M::Histogram, 60, true, Field::Oscillator, Watch::Histogram, 50, 57},
        // peak-out level: k = n - 48 stored values, capped at 54.
        {"level at its start, 21 values", M::Histogram, 68, false, Field::Absolute, Watch::Level, 47, 66},
        {"level, shifted", M::Histogram, 68, true, Field::Absolute, Watch::Level, 46, 65},
        {"level one short of its cap", M::Histogram, 101, false, Field::Absolute, Watch::Level, 47, 99},
        {"level at its cap, 55 values", M::Histogram, 102, false, Field::Absolute, Watch::Level, 47, 100},
        {"level past its cap", M::Histogram, 120, false, Field::Absolute, Watch::Level, 65, 118},
        // merta's levels: k = n - 49 stored values, capped at 49.
        {"levels at their start, 20 values", M::Levels, 68, false, Field::Absolute, Watch::Level, 48, 66},
        {"levels one short of their cap", M::Levels, 97, false, Field::Absolute, Watch::Level, 48, 95},
        {"levels at their cap, 50 values", M::Levels, 98, false, Field::Absolute, Watch::Level, 48, 96},
        {"levels past their cap, shifted", M::Levels, 120, true, Field::Absolute, Watch::Level, 69, 117},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " (" + fieldName(c.field) + ")");
        const std::vector<float> results = c.mode == OscillatorMode::Histogram ? probeWindow<HistogramBar>(c)
                                                                               : probeWindow<LevelBar>(c);
        const float base = results.back();
        for (std::int32_t p = c.first - 1; p <= c.last + 1; ++p) {
            const float r = results[static_cast<std::size_t>(p - (c.first - 1))];
            const bool inside = p >= c.first && p <= c.last;
            if (p < 0) continue;
            if (inside) {
                EXPECT_NE(bitsOf(r), bitsOf(base)) << "position " << p << " is read";
            } else {
                EXPECT_EQ(bitsOf(r), bitsOf(base)) << "position " << p << " is not read";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Stages, strengths and levels.

TEST(OscillatorStep, StagesSwitchOnAtTheirThresholds) {
    // The first 70 bars of the sample: every close differs from the one
    // before, so each stage's results are not 0.0 once it runs.
    auto bars = fixture::bars("../data/sample-daily.csv");
    bars.resize(70);
    const auto series = runAligned<OscillatorMode::Histogram, HistogramBar>(bars, {5, 20, 1.0f, 1.0f, 0.0f});
    for (std::int32_t n = 1; n <= 70; ++n) {
        const HistogramBar& r = series[static_cast<std::size_t>(n - 1)];
        SCOPED_TRACE("bar " + std::to_string(n));
        EXPECT_EQ(r.logReturn != 0.0f, n >= 2);
        EXPECT_EQ(r.volatility != 0.0f, n >= 9);
        EXPECT_EQ(r.oscillator != 0.0f, n >= 39);
        EXPECT_EQ(r.histogram != 0.0f, n >= 48);
        EXPECT_EQ(r.peakOutLevel != 0.0f, n >= 68);
    }
}

// Prices for the strengths: the current bar (position 49 of 50) with high
// 121 and low 99, the bar L back with its own high and low; every other bar
// 100 / 100, and a stored volatility of 1 everywhere so the mean is 1.
struct StrengthCase {
    const char* name;
    std::int32_t minLength, maxLength;
    float up, down;  // expected upStrength and downStrength at n = 50
};

TEST(OscillatorStep, StrengthsTakeTheLargestScaledMove) {
    const float ln121 = frame::floatLog(121.0f / 100.0f);     // up to 121 from a low of 100
    const float ln100of99 = frame::floatLog(100.0f / 99.0f);  // down from a high of 100 to 99
    const float ln110of99 = frame::floatLog(110.0f / 99.0f);  // down from the high of 110
    const StrengthCase cases[] = {
        // Bar 16 back (position 33) has a high of 110: the down move from it
        // over sqrt(16) = 4 beats 100 -> 99 over sqrt(5).
        {"longest lengths win when the move is larger", 5, 20, ln121 / std::sqrt(5.0f), ln110of99 / 4.0f},
        {"a length range that stops before the high", 5, 15, ln121 / std::sqrt(5.0f), ln100of99 / std::sqrt(5.0f)},
        {"a single length", 16, 16, ln121 / 4.0f, ln110of99 / 4.0f},
        {"minimum above maximum: no length", 21, 20, 0.0f, 0.0f},
        {"the maximum is bounded by the window end", 5, 1000, ln121 / std::sqrt(5.0f), ln110of99 / 4.0f},
    };
    for (const StrengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = oscillator_test::flatSeries<HistogramBar>(50);
        for (std::size_t i = 0; i < series.size(); ++i) series[i].volatility = 1.0f;
        series[49].high = 121.0f;
        series[49].low = 99.0f;
        series[49 - 16].high = 110.0f;
        const auto r = oscillator::oscillatorStep<OscillatorMode::Histogram>(
            series, {c.minLength, c.maxLength, 1.0f, 1.0f, 0.0f}, StepPositions::aligned(50));
        ASSERT_TRUE(r.has_value());
        // mean volatility: (v + 29 x 1) / 30 with v = 0 (flat returns): 29/30.
        const float meanVolatility = 29.0f / 30.0f;
        EXPECT_SAME_FLOAT(r->core.upStrength, c.up / meanVolatility);
        EXPECT_SAME_FLOAT(r->core.downStrength, c.down / meanVolatility);
    }
}

TEST(OscillatorStep, ZeroMeanVolatilityRepeatsThePreviousStrengths) {
    // A flat series: every volatility 0. The previous bar (position 58)
    // stored 1.5 and 0.25, the bar before it 0.75 and 1.0.
    auto series = oscillator_test::flatSeries<HistogramBar>(60);
    series[58].upStrength = 1.5f;
    series[58].downStrength = 0.25f;
    series[57].upStrength = 0.75f;
    series[57].downStrength = 1.0f;
    const auto r = oscillator::oscillatorStep<OscillatorMode::Histogram>(series, {5, 20, 2.0f, 1.0f, 0.0f},
                                                                        StepPositions::aligned(60));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->core.volatility, 0.0f);
    EXPECT_EQ(r->core.upStrength, 1.5f);
    EXPECT_EQ(r->core.downStrength, 0.25f);
    // ((1.5 + 1.5 + 0.75)/3 - (0.25 + 0.25 + 1.0)/3) x 2 = (1.25 - 0.5) x 2
    EXPECT_EQ(r->core.oscillator, 1.5f);
}

TEST(OscillatorStep, LengthsBelowOneAtTheWindowEnd) {
    // Length 0 divides the move to the window end's own low by sqrt(0) = 0:
    // an up move gives +infinity. Negative lengths have no square root and
    // never count; they read nothing beyond the window end (the series ends
    // at the current bar).
    auto series = oscillator_test::flatSeries<HistogramBar>(50);
    for (std::size_t i = 0; i < series.size(); ++i) series[i].volatility = 1.0f;
    series[49].high = 101.0f;
    const OscillatorParameters fromZero{0, 10, 1.0f, 1.0f, 0.0f};
    const OscillatorParameters fromNegative{-40, 10, 1.0f, 1.0f, 0.0f};
    const auto zero = oscillator::oscillatorStep<OscillatorMode::Histogram>(series, fromZero, StepPositions::aligned(50));
    const auto negative =
        oscillator::oscillatorStep<OscillatorMode::Histogram>(series, fromNegative, StepPositions::aligned(50));
    ASSERT_TRUE(zero.has_value());
    ASSERT_TRUE(negative.has_value());
    EXPECT_EQ(zero->core.upStrength, std::numeric_limits<float>::infinity());
    EXPECT_SAME_FLOAT(negative->core.upStrength, zero->core.upStrength);
    EXPECT_SAME_FLOAT(negative->core.oscillator, zero->core.oscillator);
}

// Levels: 21 stored absolute values (the current one and 20 before it at
// n = 68 in Histogram mode, 20 at n = 68 in Levels mode), all equal to 4:
// mean 4, deviation 0, so mean + deviations x sigma = 4 against the floor.
struct FloorCase {
    const char* name;
    OscillatorMode mode;
    float floor;
    float level, upper, lower;
};

TEST(OscillatorStep, FloorBoundsTheLevels) {
    const FloorCase cases[] = {
        {"floor above: the level is the floor", OscillatorMode::Histogram, 5.0f, 5.0f, 0, 0},
        {"floor below: the computed level", OscillatorMode::Histogram, 3.0f, 4.0f, 0, 0},
        {"floor equal", OscillatorMode::Histogram, 4.0f, 4.0f, 0, 0},
        {"floor above: upper is the floor, lower the computed value", OscillatorMode::Levels, 5.0f, 0, 5.0f, 4.0f},
        {"floor below: upper the computed value, lower the floor", OscillatorMode::Levels, 3.0f, 0, 4.0f, 3.0f},
        {"floor equal", OscillatorMode::Levels, 4.0f, 0, 4.0f, 4.0f},
    };
    for (const FloorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Strengths that give an oscillator of exactly +4 (or histogram +4):
        // previous strengths stored so the smoothing yields 4 with scale 1.
        // The histogram needs o - mean(o, 8 stored) = 4: stored oscillators 0,
        // o = 4.5 gives 4.5 - 4.5/9 = 4.
        std::optional<OscillatorResult> r;
        if (c.mode == OscillatorMode::Histogram) {
            auto series = oscillator_test::flatSeries<HistogramBar>(68);
            for (std::size_t i = 0; i < 67; ++i) series[i].histogramAbs = 4.0f;
            series[66].upStrength = 4.5f;  // U repeats it (zero mean volatility): (4.5 x 3)/3 = 4.5
            series[65].upStrength = 4.5f;
            r = oscillator::oscillatorStep<OscillatorMode::Histogram>(series, {5, 20, 1.0f, 1.0f, c.floor},
                                                                     StepPositions::aligned(68));
            ASSERT_TRUE(r.has_value());
            ASSERT_EQ(r->core.oscillator, 4.5f);
            ASSERT_EQ(r->histogram.histogramAbs, 4.0f);
            EXPECT_EQ(r->histogram.peakOutLevel, c.level);
        } else {
            auto series = oscillator_test::flatSeries<LevelBar>(68);
            for (std::size_t i = 0; i < 67; ++i) series[i].oscillatorAbs = 4.0f;
            series[66].upStrength = 4.0f;
            series[65].upStrength = 4.0f;
            r = oscillator::oscillatorStep<OscillatorMode::Levels>(series, {5, 20, 1.0f, 1.0f, c.floor},
                                                                  StepPositions::aligned(68));
            ASSERT_TRUE(r.has_value());
            ASSERT_EQ(r->levels.oscillatorAbs, 4.0f);
            EXPECT_EQ(r->levels.upperLevel, c.upper);
            EXPECT_EQ(r->levels.lowerLevel, c.lower);
        }
    }
}

// The histogram's peak-out level is the floor, without the level computed,
// where a bound shows the level below the floor. Over random windows of every
// kind (spread and calm values, equal ones, ones a few float32 steps apart,
// zeros under a spike, values too small for relative roundings, values whose
// squares overflow, and some no finite number or negative) and deviations
// from 0 to 10^6, the bound never shows the level below a floor at or below
// it, whether a float32 step or a little further down, nor below one a
// float32 step above it, and it does show it below a floor well above.
TEST(OscillatorStep, PeakOutFloorIsTakenOnlyWhereTheLevelLiesBelowIt) {
    enum class Shape { Spread, Calm, Equal, Steps, Spike, Tiny, Huge, Odd };
    const Shape shapes[] = {Shape::Spread, Shape::Calm, Shape::Equal, Shape::Steps,
                            Shape::Spike,  Shape::Tiny, Shape::Huge,  Shape::Odd};
    const float deviations[] = {0.0f, 1.5f, 2.0f, 0.3f, 1e6f};
    const std::size_t lengths[] = {20, 21, 37, 49, 54};
    std::mt19937 rng(515);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    int shownBelow = 0, wellAbove = 0;
    for (int t = 0; t < 200000; ++t) {
        const Shape shape = shapes[static_cast<std::size_t>(t) % std::size(shapes)];
        const std::size_t k = lengths[static_cast<std::size_t>(t / 8) % std::size(lengths)];
        const float d = deviations[static_cast<std::size_t>(t / 40) % std::size(deviations)];
        const float scale = std::pow(10.0f, unit(rng) * 6.0f - 3.0f);
        const float c = 1.0f + unit(rng) * 100.0f;
        std::vector<float> v(k + 1);  // v[0] is the current bar's value
        for (std::size_t i = 0; i <= k; ++i) {
            switch (shape) {
                case Shape::Spread: v[i] = std::fabs(normal(rng)) * scale; break;
                case Shape::Calm: v[i] = scale * (1.0f + 0.01f * unit(rng)); break;
                case Shape::Equal: v[i] = c; break;
                case Shape::Steps: v[i] = c + static_cast<float>(rng() % 4) * std::nextafter(c, 1e9f) - c; break;
                case Shape::Spike: v[i] = i == k / 2 ? scale : 0.0f; break;
                case Shape::Tiny: v[i] = unit(rng) * 1e-39f; break;
                case Shape::Huge: v[i] = std::pow(10.0f, 14.0f + unit(rng) * 6.0f); break;
                case Shape::Odd: v[i] = std::fabs(normal(rng)) * scale; break;
            }
        }
        if (shape == Shape::Odd) {
            const float odd[] = {-1.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), -1e-30f};
            v[rng() % (k + 1)] = odd[rng() % std::size(odd)];
        }
        float total = v[0];
        for (std::size_t i = 1; i <= k; ++i) total += v[i];
        const float level = oscillator::detail::peakOutLevel(v[0], total, v.data() + 1, k, d);
        const auto shows = [&](float floor) {
            return oscillator::detail::levelSurelyBelow(floor, v[0], v.data() + 1, k, d);
        };
        const float atOrBelow[] = {level, std::nextafter(level, -1e30f), level * (1.0f - 1e-6f),
                                   level * (1.0f - 1e-4f), level * 0.5f};
        for (const float floor : atOrBelow) {
            ASSERT_FALSE(shows(floor)) << "window " << t << ", level " << level << ", floor " << floor;
        }
        shownBelow += shows(std::nextafter(level, 1e30f)) ? 1 : 0;
        // Well above: 1% for ordinary values and deviations (the bound's
        // margins are a fraction of that).
        if (shape != Shape::Tiny && shape != Shape::Huge && shape != Shape::Odd && d <= 2.0f) {
            ++wellAbove;
            EXPECT_TRUE(shows(level * 1.01f)) << "window " << t << ", level " << level;
        }
    }
    EXPECT_GT(wellAbove, 50000);
    EXPECT_EQ(shownBelow, 0);  // a float32 step above the level is too close for the bound
}

TEST(OscillatorStep, AbsoluteOfAZeroOscillatorIsNegativeZero) {
    auto series = oscillator_test::flatSeries<LevelBar>(50);
    const auto r = oscillator::oscillatorStep<OscillatorMode::Levels>(series, {5, 20, 1.0f, 1.0f, 0.0f},
                                                                     StepPositions::aligned(50));
    ASSERT_TRUE(r.has_value());
    EXPECT_SAME_FLOAT(r->core.oscillator, 0.0f);
    EXPECT_SAME_FLOAT(r->levels.oscillatorAbs, -0.0f);
    auto zorvi = oscillator_test::flatSeries<HistogramBar>(50);
    const auto h = oscillator::oscillatorStep<OscillatorMode::Histogram>(zorvi, {5, 20, 1.0f, 1.0f, 0.0f},
                                                                        StepPositions::aligned(50));
    ASSERT_TRUE(h.has_value());
    EXPECT_SAME_FLOAT(h->histogram.histogramAbs, 0.0f);  // h >= 0.0 keeps h itself
}

// ---------------------------------------------------------------------------
// Calls that cannot run: a position they would read holds no record.

struct MissingCase {
    const char* name;
    std::int32_t seriesSize;
    StepPositions at;
    bool runs;
};

TEST(OscillatorStep, RunsOnlyWhenEveryPositionReadIsStored) {
    const MissingCase cases[] = {
        {"below stage 2 nothing is read, even from an empty series", 0, StepPositions::aligned(1), true},
        {"the current bar has no record", 4, StepPositions::aligned(5), false},
        {"the current bar is the last record", 5, StepPositions::aligned(5), true},
        {"shifted at stage 2: the previous bar would be position -1", 5, StepPositions::shifted(2), false},
        {"shifted at stage 3", 5, StepPositions::shifted(3), true},
        {"shifted at stage 9: the volatility window starts at -1", 20, StepPositions::shifted(9), false},
        {"shifted at stage 10", 20, StepPositions::shifted(10), true},
        {"aligned at stage 9", 20, StepPositions::aligned(9), true},
        {"a window end beyond the series", 70, {60, 58, 57, 75}, false},
        {"a second previous bar before the series", 70, {60, 58, -1, 59}, false},
        {"stage 102, the longest window", 102, StepPositions::aligned(102), true},
        {"stage 102 shifted", 102, StepPositions::shifted(102), true},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = oscillator_test::flatSeries<HistogramBar>(c.seriesSize);
        const auto h = oscillator::oscillatorStep<OscillatorMode::Histogram>(series, {5, 20, 1.0f, 1.0f, 0.0f}, c.at);
        EXPECT_EQ(h.has_value(), c.runs);
        auto levels = oscillator_test::flatSeries<LevelBar>(c.seriesSize);
        const auto l = oscillator::oscillatorStep<OscillatorMode::Levels>(levels, {5, 20, 1.0f, 1.0f, 0.0f}, c.at);
        EXPECT_EQ(l.has_value(), c.runs);
    }
}

TEST(OscillatorStep, ShiftedPositionsReadTheBarTwoBackAsPrevious) {
    // Bars 1, 2, 4 stored (bar 3 skipped): stage 3 has the record of bar 4 at
    // position 2, and its previous bar is position 0 (p1 = n - 3).
    frame::BarSeries<HistogramBar> series;
    series.store(HistogramBar(100, 100, 100, 100, 1));
    series.store(HistogramBar(110, 110, 110, 110, 2));
    series.store(HistogramBar(125, 125, 125, 125, 4));
    const auto shifted = oscillator::oscillatorStep<OscillatorMode::Histogram>(series, {5, 20, 1.0f, 1.0f, 0.0f},
                                                                              StepPositions::shifted(3));
    ASSERT_TRUE(shifted.has_value());
    EXPECT_SAME_FLOAT(shifted->core.logReturn, frame::floatLog(1.25f));
    const auto aligned = oscillator::oscillatorStep<OscillatorMode::Histogram>(series, {5, 20, 1.0f, 1.0f, 0.0f},
                                                                              StepPositions::aligned(3));
    ASSERT_TRUE(aligned.has_value());
    EXPECT_SAME_FLOAT(aligned->core.logReturn, frame::floatLog(125.0f / 110.0f));
}

TEST(OscillatorStep, StoreResultWritesTheGroupsTheRecordCarries) {
    OscillatorResult r;
    r.core = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    r.histogram = {6.0f, 7.0f, 8.0f};
    r.levels = {9.0f, 10.0f, 11.0f};
    HistogramBar h;
    oscillator::storeResult(h, r);
    EXPECT_EQ(h.logReturn, 1.0f);
    EXPECT_EQ(h.oscillator, 5.0f);
    EXPECT_EQ(h.histogram, 6.0f);
    EXPECT_EQ(h.peakOutLevel, 8.0f);
    LevelBar l;
    oscillator::storeResult(l, r);
    EXPECT_EQ(l.volatility, 2.0f);
    EXPECT_EQ(l.oscillatorAbs, 9.0f);
    EXPECT_EQ(l.lowerLevel, 11.0f);
}

}  // namespace
