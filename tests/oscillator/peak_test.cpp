// The peak test of zorvi (absolute histogram, depth rule, significance
// test) and of merta (absolute oscillator, depth and height rule): the
// candidate shapes and the 0.1 % rejection, the depth rule's branches, the
// height rule's worked numbers, the int32 product of the height, the
// significance test on a worked window, and what it changes and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/bar_series.h"
#include "oscillator/peak_test.h"
#include "tests/oscillator/records.h"

namespace {

using oscillator::DivergenceState;
using oscillator::OscillatorMode;
using oscillator::PeakOptions;
using oscillator::PeakTest;
using oscillator_test::HistogramBar;
using oscillator_test::LevelBar;

constexpr std::int32_t kN = 100;        // stage number of every case: current bar at position 99
constexpr std::int32_t kP1 = kN - 2;    // the candidate, position 98 (aligned)

// The values around a candidate: a current (not stored), f at p1, g and l
// the two bars before it, m at position n - 5, and the signed value stored
// at the candidate (n - 2).
struct Shape {
    float a, f, g, l, m;
    float signedValue;
};

template <class Record>
frame::BarSeries<Record> seriesWith(const Shape& s) {
    auto series = oscillator_test::flatSeries<Record>(kN);
    auto put = [&](std::int32_t p, float value) {
        if constexpr (std::is_base_of_v<oscillator::HistogramFields, Record>) {
            series[static_cast<std::size_t>(p)].histogramAbs = value;
        } else {
            series[static_cast<std::size_t>(p)].oscillatorAbs = value;
        }
    };
    put(kP1, s.f);
    put(kP1 - 1, s.g);
    put(kP1 - 2, s.l);
    put(kN - 5, s.m);
    if constexpr (std::is_base_of_v<oscillator::HistogramFields, Record>) {
        series[static_cast<std::size_t>(kN - 2)].histogram = s.signedValue;
    } else {
        series[static_cast<std::size_t>(kN - 2)].oscillator = s.signedValue;
    }
    return series;
}

// zorvi's test with a significance window longer than the series (skipped).
std::int32_t zorviPeak(const Shape& s, float minPeakDepth, DivergenceState& state) {
    auto series = seriesWith<HistogramBar>(s);
    PeakTest test(oscillator::histogramPeakOptions(minPeakDepth, 500, 0.0));
    return test.run<OscillatorMode::Histogram>(series, s.a, kP1, kN, state);
}

std::int32_t mertaPeak(const Shape& s, float minPeakDepth, std::int32_t minPeakHeight, DivergenceState& state) {
    auto series = seriesWith<LevelBar>(s);
    PeakTest test(oscillator::oscillatorPeakOptions(minPeakDepth, minPeakHeight));
    return test.run<OscillatorMode::Levels>(series, s.a, kP1, kN, state);
}

struct ShapeCase {
    const char* name;
    Shape shape;
    float minPeakDepth;
    std::int32_t direction;  // with zorvi's depth rule, and merta's with minPeakHeight 0
};

TEST(PeakTest, CandidateShapesAndDepthRule) {
    const ShapeCase cases[] = {
        // Candidate shapes (minPeakDepth 0: every candidate is accepted).
        {"3, 5, 4: a single top", {4.0f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f}, 0.0f, 1},
        {"current within 0.1 %: 5 and 4.996", {4.996f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f}, 0.0f, 0},
        {"current 0.2 % below: a peak", {4.99f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f}, 0.0f, 1},
        {"rising into the current bar", {6.0f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f}, 0.0f, 0},
        {"the bar before is higher", {4.0f, 5.0f, 6.0f, 2.0f, 1.0f, 5.0f}, 0.0f, 0},
        {"flat top over two bars", {4.0f, 5.0f, 5.004f, 4.0f, 1.0f, 5.0f}, 0.0f, 1},
        {"two bars 0.2 % apart are no flat top", {4.0f, 5.0f, 5.01f, 4.0f, 1.0f, 5.0f}, 0.0f, 0},
        // f below both g and l: only the three-bar rule makes it a candidate;
        // its depth ratio is negative, so the flat-top rule decides (l above m).
        {"flat top over three bars", {4.5f, 5.0f, 5.002f, 5.003f, 4.0f, 5.0f}, 0.0f, 1},
        {"three bars, m not below them", {4.5f, 5.0f, 5.002f, 5.003f, 5.001f, 5.0f}, 0.0f, 0},
        {"three bars level with the current bar: within 0.1 %", {5.0025f, 5.0f, 5.002f, 5.003f, 4.0f, 5.0f}, 0.0f, 0},
        // Direction: the signed value at n - 2.
        {"negative signed value: a negative peak", {4.0f, 5.0f, 3.0f, 2.0f, 1.0f, -5.0f}, 0.0f, -1},
        {"signed value exactly 0.0: a negative peak", {4.0f, 5.0f, 3.0f, 2.0f, 1.0f, 0.0f}, 0.0f, -1},
        // Depth rule, minPeakDepth 0.1 (w = 0.12).
        {"deep enough: (10 - 5) / 20 = 0.25", {4.0f, 10.0f, 9.5f, 5.0f, 1.0f, 1.0f}, 0.1f, 1},
        {"shallow, relative drop 0.15 >= 0.12", {4.0f, 10.0f, 8.5f, 9.0f, 1.0f, 1.0f}, 0.1f, 1},
        {"shallow, relative drop 0.1 < 0.12", {4.0f, 10.0f, 9.0f, 9.5f, 1.0f, 1.0f}, 0.1f, 0},
        // minPeakDepth 0.01 (w = 0.02): (50 - 49) / 50 is 0.02 exactly as float32.
        {"shallow, drop exactly w", {4.0f, 50.0f, 49.0f, 49.9f, 1.0f, 1.0f}, 0.01f, 1},
        {"shallow, drop just below w", {4.0f, 50.0f, 49.0001f, 49.9f, 1.0f, 1.0f}, 0.01f, 0},
        // Shallow flat top (f 10, g 10.005, l 9.995; (f - l) / 2f = 0.00025
        // below minPeakDepth 0.0004): the flat-top rule decides.
        {"shallow flat top above m", {5.0f, 10.0f, 10.005f, 9.995f, 5.0f, 1.0f}, 0.0004f, 1},
        // (g - m) / 2f = 0.0005 is not below 0.0004: only l > m fails.
        {"shallow flat top, l not above m", {5.0f, 10.0f, 10.005f, 9.995f, 9.995f, 1.0f}, 0.0004f, 0},
        {"shallow flat top not deep over m: (10.005 - 5) / 20 < 0.3", {5.0f, 10.0f, 10.005f, 9.995f, 5.0f, 1.0f}, 0.3f, 0},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DivergenceState zorvi;
        EXPECT_EQ(zorviPeak(c.shape, c.minPeakDepth, zorvi), c.direction);
        DivergenceState merta;
        EXPECT_EQ(mertaPeak(c.shape, c.minPeakDepth, 0, merta), c.direction);
        // The peak's bar number is n - 1; the other side keeps its start value.
        for (const DivergenceState* s : {&zorvi, &merta}) {
            EXPECT_EQ(s->posPeakBar, c.direction == 1 ? kN - 1 : 1);
            EXPECT_EQ(s->negPeakBar, c.direction == -1 ? kN - 1 : 1);
        }
    }
}

struct HeightCase {
    const char* name;
    Shape shape;
    float minPeakDepth;
    std::int32_t minPeakHeight;
    std::int32_t direction;
};

TEST(PeakTest, MertaHeightRule) {
    const HeightCase cases[] = {
        // 3 x 10 = 30 exceeds f - l = 25: f - g = 5 < 10, the flat-top rule fails.
        {"f 30, g 25, l 5: no peak", {20.0f, 30.0f, 25.0f, 5.0f, 1.0f, 30.0f}, 0.0f, 10, 0},
        // f - l = 30 is not exceeded by 30: accepted at once.
        {"f 30, g 25, l 0: accepted", {20.0f, 30.0f, 25.0f, 0.0f, 1.0f, 30.0f}, 0.0f, 10, 1},
        {"shallow by height, drop of 11 >= 10", {20.0f, 30.0f, 19.0f, 5.0f, 1.0f, 30.0f}, 0.0f, 10, 1},
        {"shallow by height, drop of exactly 10", {15.0f, 30.0f, 20.0f, 5.0f, 1.0f, -30.0f}, 0.0f, 10, -1},
        // Shallow by depth (0.5 > 0.3, w = 0.6): relative drop 0.5 < 0.6 though the height is met.
        {"shallow by depth, height met, relative drop short", {4.0f, 10.0f, 5.0f, 4.0f, 1.0f, 10.0f}, 0.5f, 1, 0},
        // The int32 product wraps: 3 x 715827883 = 2^31 + 1 becomes -(2^31 - 1), which exceeds no fall.
        {"3 x height wraps to a negative number", {20.0f, 30.0f, 25.0f, 5.0f, 1.0f, 30.0f}, 0.0f, 715827883, 1},
        {"3 x height just below the wrap", {20.0f, 30.0f, 25.0f, 5.0f, 1.0f, 30.0f}, 0.0f, 715827882, 0},
        {"a negative height never makes a candidate shallow", {20.0f, 30.0f, 25.0f, 5.0f, 1.0f, 30.0f}, 0.0f, -10, 1},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        DivergenceState state;
        EXPECT_EQ(mertaPeak(c.shape, c.minPeakDepth, c.minPeakHeight, state), c.direction);
    }
}

TEST(PeakTest, TripleHeightIsTheWrappingInt32Product) {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t height;
        float product;
    };
    const Case cases[] = {
        {0, 0.0f},
        {10, 30.0f},
        {-10, -30.0f},
        {715827882, 2147483646.0f},    // the largest product that fits
        {715827883, -2147483647.0f},   // 2^31 + 1 - 2^32
        {-715827883, 2147483647.0f},   // -(2^31 + 1) + 2^32
        {max, 2147483645.0f},          // 3 x (2^31 - 1) - 2^32
        {min, -2147483648.0f},         // -3 x 2^31 + 2 x 2^32
    };
    for (const Case& c : cases) EXPECT_EQ(oscillator::tripleHeight(c.height), c.product) << c.height;
}

TEST(PeakTest, RelativeDifferenceDivisors) {
    // zorvi divides by the larger value, merta by the larger magnitude; on
    // the absolute values the peak test compares both agree.
    EXPECT_EQ(oscillator::relativeDifference(5.0f, 4.0f, false), 0.2f);
    EXPECT_EQ(oscillator::relativeDifference(5.0f, 4.0f, true), 0.2f);
    EXPECT_EQ(oscillator::relativeDifference(4.0f, 5.0f, false), 0.2f);
    EXPECT_EQ(oscillator::relativeDifference(-4.0f, 1.0f, false), 5.0f);
    EXPECT_EQ(oscillator::relativeDifference(-4.0f, 1.0f, true), 1.25f);
    EXPECT_TRUE(std::isnan(oscillator::relativeDifference(0.0f, 0.0f, false)));
}

TEST(PeakTest, PositionsOutsideTheSeriesGiveNoPeak) {
    const Shape peak{4.0f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f};
    auto series = seriesWith<HistogramBar>(peak);
    PeakTest test(oscillator::histogramPeakOptions(0.0f, 500, 0.0));
    DivergenceState state;
    ASSERT_EQ(test.run<OscillatorMode::Histogram>(series, 4.0f, kP1, kN, state), 1);
    // Candidate positions beyond the series, before it, and a stage whose
    // n - 2 and n - 5 are not stored.
    EXPECT_EQ(test.run<OscillatorMode::Histogram>(series, 4.0f, kN + 3, kN + 5, state), 0);
    EXPECT_EQ(test.run<OscillatorMode::Histogram>(series, 4.0f, 1, kN, state), 0);
    EXPECT_EQ(test.run<OscillatorMode::Histogram>(series, 4.0f, kP1, kN + 10, state), 0);
    EXPECT_EQ(test.run<OscillatorMode::Histogram>(series, 4.0f, kP1, 3, state), 0);
    EXPECT_EQ(state.posPeakBar, kN - 1);
}

// ---------------------------------------------------------------------------
// Significance test.

// A series whose signed histogram at positions n - 2, n - 3, ... holds the
// given values (newest first); the candidate at n - 2 is the first value.
frame::BarSeries<HistogramBar> histogramSeries(std::int32_t n, const std::vector<float>& newestFirst) {
    auto series = oscillator_test::flatSeries<HistogramBar>(n);
    for (std::size_t k = 0; k < newestFirst.size(); ++k) series[static_cast<std::size_t>(n - 2) - k].histogram = newestFirst[k];
    return series;
}

TEST(SignificanceTest, WorkedWindowOfFour) {
    // |histogram| of positions n-2 ... n-5: 4, 3.5, 4.5, 3 (a negative one
    // enters by its magnitude). Sorted 3, 3.5, 4, 4.5: x = 1.5, median
    // 0.5 x 3.5 + 0.5 x 4 = 3.75. Running update: mean 4, 3.75, 4, 3.75 and
    // M 0, 0.125, 0.5, 1.25: variance 1.25 / 4 = 0.3125 (the population
    // variance of the four values), spread sqrt(0.3125).
    auto series = histogramSeries(20, {4.0f, -3.5f, 4.5f, 3.0f});
    oscillator::SignificanceTest test({4, 0.0});
    const double spread = std::sqrt(0.3125);
    EXPECT_EQ(test.level(), 0.0);
    // First run: level 3.75 - spread x 0 = 3.75; the candidate 4 is above it.
    EXPECT_TRUE(test.run<OscillatorMode::Histogram>(series, 20));
    EXPECT_EQ(test.level(), 3.75);
    // Each run multiplies the spread by the level the run before it left.
    EXPECT_TRUE(test.run<OscillatorMode::Histogram>(series, 20));
    const double second = 3.75 - spread * 3.75;
    EXPECT_EQ(test.level(), second);
    EXPECT_TRUE(test.run<OscillatorMode::Histogram>(series, 20));
    EXPECT_EQ(test.level(), 3.75 - spread * second);
}

struct LevelCase {
    const char* name;
    std::vector<float> newestFirst;
    double minPeakHistogram;
    bool passes;
    double level;  // after a first run (the median, floored at 0)
};

TEST(SignificanceTest, MedianWindowsAndThePass) {
    const LevelCase cases[] = {
        {"odd window: the middle value", {6.0f, 1.0f, 9.0f, 2.0f, 5.0f}, 0.0, true, 5.0},
        {"one value: itself, and not above itself", {5.0f}, 0.0, false, 5.0},
        {"the candidate below the median", {1.0f, 6.0f, 8.0f}, 0.0, false, 6.0},
        {"above the median but not above minPeakHistogram", {9.0f, 1.0f, 2.0f}, 9.0, false, 2.0},
        {"above both", {9.0f, 1.0f, 2.0f}, 8.5, true, 2.0},
        {"even window interpolates between the middle two", {8.0f, 1.0f, 2.0f, 6.0f, 4.0f, 10.0f}, 0.0, true, 5.0},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = histogramSeries(30, c.newestFirst);
        oscillator::SignificanceTest test({static_cast<std::int32_t>(c.newestFirst.size()), c.minPeakHistogram});
        EXPECT_EQ(test.run<OscillatorMode::Histogram>(series, 30), c.passes);
        EXPECT_EQ(test.level(), c.level);
    }
}

TEST(SignificanceTest, LevelFloorsAtZero) {
    // 1, 9, 1, 9: median 5, spread 4; after the first run (level 5) the
    // next level is 5 - 4 x 5 < 0, which becomes 0.0, and the run after is 5 again.
    auto series = histogramSeries(20, {1.0f, 9.0f, 1.0f, 9.0f});
    oscillator::SignificanceTest test({4, 0.0});
    EXPECT_FALSE(test.run<OscillatorMode::Histogram>(series, 20));
    EXPECT_EQ(test.level(), 5.0);
    EXPECT_TRUE(test.run<OscillatorMode::Histogram>(series, 20));
    EXPECT_EQ(test.level(), 0.0);
    EXPECT_FALSE(test.run<OscillatorMode::Histogram>(series, 20));
    EXPECT_EQ(test.level(), 5.0);
}

TEST(SignificanceTest, MedianEqualsThatOfASortedCopy) {
    // The first run's level is the median itself (the starting level is 0).
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const std::int32_t window = 1 + static_cast<std::int32_t>(rng() % 40);
        std::vector<float> values;
        for (std::int32_t k = 0; k < window; ++k) values.push_back(static_cast<float>(rng() % 7) * 0.5f - 1.5f);
        auto series = histogramSeries(window + 5, values);
        oscillator::SignificanceTest test({window, 0.0});
        test.run<OscillatorMode::Histogram>(series, window + 5);

        std::vector<double> sorted;
        for (float v : values) sorted.push_back(std::fabs(static_cast<double>(v)));
        std::sort(sorted.begin(), sorted.end());
        const double x = (window - 1) * 0.5;
        const auto i = static_cast<std::size_t>(x);
        const double median = i + 1 >= sorted.size() ? sorted[i] : (1 - (x - i)) * sorted[i] + (x - i) * sorted[i + 1];
        EXPECT_EQ(test.level(), median) << "window " << window << " round " << round;
    }
}

TEST(SignificanceTest, NotANumberInTheWindowKeepsTheTestDefined) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Not-a-numbers order after every number: sorted 1, 2, 3, NaN, NaN. The
    // median's interpolation weighs the NaN after 3 by 0, which is still a
    // not-a-number, as is the spread: the level is one, and no candidate
    // passes. The level kept for the next run is 0, so the test recovers once
    // the window is clean. Nothing is read or ordered outside the window.
    auto series = histogramSeries(20, {2.0f, nan, 1.0f, nan, 3.0f});
    oscillator::SignificanceTest test({5, 0.0});
    EXPECT_FALSE(test.run<OscillatorMode::Histogram>(series, 20));
    EXPECT_EQ(test.level(), 0.0);
    EXPECT_FALSE(test.run<OscillatorMode::Histogram>(series, 20));
    // A clean window: the median of 1 ... 5 less the spread times 0 is 3, and
    // the candidate (5, at n - 2) passes it.
    auto clean = histogramSeries(20, {5.0f, 4.0f, 1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(test.run<OscillatorMode::Histogram>(clean, 20));
    EXPECT_EQ(test.level(), 3.0);
}

TEST(SignificanceTest, AWindowBelowOneFailsAndKeepsTheLevel) {
    auto series = histogramSeries(20, {4.0f, 3.0f});
    for (std::int32_t window : {0, -3}) {
        oscillator::SignificanceTest test({window, 0.0});
        EXPECT_TRUE(test.appliesAt(20));
        EXPECT_FALSE(test.run<OscillatorMode::Histogram>(series, 20));
        EXPECT_EQ(test.level(), 0.0);
    }
}

// The plain form of the significance test: the median of a sorted copy, the
// running mean and M2 in collection order, the level rule.
class PlainSignificance {
public:
    PlainSignificance(std::int32_t window, double minPeakHistogram) : window_(window), min_(minPeakHistogram) {}

    bool run(const frame::BarSeries<HistogramBar>& series, std::int32_t n) {
        std::vector<double> values;
        for (std::int32_t k = 0; k < window_; ++k) {
            values.push_back(std::fabs(static_cast<double>(series[static_cast<std::size_t>(n - 2 - k)].histogram)));
        }
        double mean = 0.0;
        double m2 = 0.0;
        for (std::size_t k = 1; k <= values.size(); ++k) {
            const double delta = values[k - 1] - mean;
            mean = mean + delta / static_cast<double>(k);
            m2 = m2 + (values[k - 1] - mean) * delta;
        }
        const double spread = std::sqrt(m2 / static_cast<double>(window_));
        const double candidate = values.front();
        const double median = oscillator::windowMedian(values);
        double level = median - spread * level_;
        if (level < 0.0) level = 0.0;
        level_ = level == level ? level : 0.0;
        return candidate > level && candidate > min_;
    }
    double level() const { return level_; }

private:
    std::int32_t window_;
    double min_;
    double level_ = 0.0;
};

// The window's histogram shapes: the level's shortcuts (a level before of 0,
// a spread that surely takes the level below 0) against the plain form, on
// values that swing widely, values nearly all equal, a level that lands
// close to 0, not-a-numbers and infinities passing through, and stored
// values that change between runs.
TEST(SignificanceTest, ShortcutsGiveThePlainLevelBitForBit) {
    struct Case {
        const char* name;
        std::int32_t window;
        float (*value)(std::mt19937&, std::int32_t position);
    };
    const Case cases[] = {
        {"wide swings", 30, [](std::mt19937& rng, std::int32_t) { return static_cast<float>(rng() % 2000) * 0.01f - 10.0f; }},
        {"wide swings, long window", 100,
         [](std::mt19937& rng, std::int32_t) { return static_cast<float>(rng() % 2000) * 0.01f - 10.0f; }},
        {"nearly equal", 30, [](std::mt19937& rng, std::int32_t) { return 5.0f + static_cast<float>(rng() % 3) * 1e-6f; }},
        {"all equal", 20, [](std::mt19937&, std::int32_t) { return 2.5f; }},
        {"two values", 9, [](std::mt19937& rng, std::int32_t) { return rng() % 2 == 0 ? 1.0f : 3.0f; }},
        {"small spread, level near the median", 25,
         [](std::mt19937& rng, std::int32_t) { return 1.0f + static_cast<float>(rng() % 100) * 1e-3f; }},
        {"mostly zero", 15, [](std::mt19937& rng, std::int32_t) { return rng() % 5 == 0 ? 4.0f : 0.0f; }},
        {"not-a-numbers and infinities pass through", 12,
         [](std::mt19937& rng, std::int32_t p) {
             if (p % 97 == 50) return std::numeric_limits<float>::quiet_NaN();
             if (p % 89 == 40) return -std::numeric_limits<float>::infinity();
             return static_cast<float>(rng() % 1000) * 0.01f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        constexpr std::int32_t kBars = 1500;
        auto series = oscillator_test::flatSeries<HistogramBar>(kBars);
        for (std::int32_t p = 0; p < kBars; ++p) series[static_cast<std::size_t>(p)].histogram = c.value(rng, p);
        oscillator::SignificanceTest test({c.window, 0.5});
        PlainSignificance plain(c.window, 0.5);
        for (std::int32_t n = c.window + 2; n <= kBars; n += 1 + static_cast<std::int32_t>(rng() % 4)) {
            // Now and then a stored value in the window changes.
            if (rng() % 50 == 0) series[static_cast<std::size_t>(n - 3)].histogram = c.value(rng, n - 3);
            ASSERT_EQ(test.run<OscillatorMode::Histogram>(series, n), plain.run(series, n)) << "stage " << n;
            const double level = test.level();
            const double expected = plain.level();
            ASSERT_EQ(std::memcmp(&level, &expected, sizeof level), 0) << "stage " << n << ": " << level << " vs " << expected;
        }
    }
}

// A window on which the spread's lower bound from the sorted values is
// exact: 0, 0, 1, 1, 1, 1, 2, 2 (the two lowest at 0, the two highest at 2,
// the rest at the mean) has the deviation sqrt(0.5), the bound itself. With
// the median 1, the level before decides the sign of 1 - sqrt(0.5) x level
// just around sqrt(2): the shortcut must leave those levels to the plain
// computation.
TEST(SignificanceTest, LevelsAroundATightSpreadBoundFollowThePlainForm) {
    const std::vector<float> tight{1.0f, 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, 2.0f, 1.0f};  // newest first
    for (const float before : {1.4142f, 1.41421f, 1.414213f, 1.414214f, 1.41422f, 1.4143f, 1.5f}) {
        SCOPED_TRACE(before);
        // Stage 20 reads positions 18 down to 11, all `before`: that level is
        // the first run's. Stage 28 reads positions 26 down to 19: the tight window.
        std::vector<float> newestFirst = tight;
        newestFirst.insert(newestFirst.end(), 8, before);
        auto series = histogramSeries(28, newestFirst);
        oscillator::SignificanceTest test({8, 0.0});
        PlainSignificance plain(8, 0.0);
        for (const std::int32_t n : {20, 28}) {
            EXPECT_EQ(test.run<OscillatorMode::Histogram>(series, n), plain.run(series, n));
            const double level = test.level();
            const double expected = plain.level();
            EXPECT_EQ(std::memcmp(&level, &expected, sizeof level), 0) << "stage " << n << ": " << level << " vs " << expected;
        }
    }
}

// The significance test inside zorvi's peak test: when it runs, what it
// changes, and that a failing test removes an accepted peak.
struct SignificanceCase {
    const char* name;
    Shape shape;
    float minPeakDepth;
    std::int32_t window;
    double minPeakHistogram;
    std::int32_t direction;
    bool levelChanges;
};

TEST(PeakTest, SignificanceInsideThePeakTest) {
    // Histogram 5.0 at the candidate, 0 elsewhere except l = 2.0 (and m 1.0,
    // g 3.0): with window 4 the values are 5, 3, 2, 0 (median 2.5).
    const Shape peak{4.0f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f};
    const Shape shallow{4.0f, 10.0f, 9.0f, 9.5f, 1.0f, 10.0f};  // a candidate the depth rule rejects
    const Shape none{6.0f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f};       // no candidate
    const SignificanceCase cases[] = {
        {"window below n: the test runs and passes", peak, 0.0f, 4, 0.0, 1, true},
        {"the test fails: no peak", peak, 0.0f, 4, 5.0, 0, true},
        // 99 values, mostly 0: median 0, so the level stays 0; minPeakHistogram 5 fails it.
        {"window n - 1: the test still runs", peak, 0.0f, kN - 1, 5.0, 0, false},
        {"window equal to n: skipped", peak, 0.0f, kN, 5.0, 1, false},
        {"window above n: skipped", peak, 0.0f, kN + 1, 5.0, 1, false},
        {"a candidate the depth rule rejects still runs the test", shallow, 0.1f, 4, 0.0, 0, true},
        {"no candidate: the test does not run", none, 0.0f, 4, 0.0, 0, false},
        {"within 0.1 %: the test does not run", {4.998f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f}, 0.0f, 4, 0.0, 0, false},
    };
    for (const SignificanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = seriesWith<HistogramBar>(c.shape);
        series[kP1 - 1].histogram = c.shape.g;
        series[kP1 - 2].histogram = c.shape.l;
        PeakTest test(oscillator::histogramPeakOptions(c.minPeakDepth, c.window, c.minPeakHistogram));
        DivergenceState state;
        EXPECT_EQ(test.run<OscillatorMode::Histogram>(series, c.shape.a, kP1, kN, state), c.direction);
        ASSERT_NE(test.significance(), nullptr);
        EXPECT_EQ(test.significance()->level() != 0.0, c.levelChanges);
    }
    // merta has no significance test.
    PeakTest merta(oscillator::oscillatorPeakOptions(0.0f, 0));
    EXPECT_EQ(merta.significance(), nullptr);
}

}  // namespace
