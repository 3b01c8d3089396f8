// The shared stretched stochastic on plain PermData records: the float-range
// clamp, a hand-worked fixture bar by bar, a table of the computation's
// deliberate quirks, bars for which nothing may be read or changed, and the
// lookback's carried extremes against the plain scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "host/simulation.h"
#include "stochastic/float_range_clamp.h"
#include "stochastic/perm_data.h"
#include "stochastic/lookback_extremes.h"
#include "stochastic/stretched_stochastic.h"
#include "tests/support/fixture.h"

namespace {

using stochastic::Averages;
using stochastic::floatRangeClamp;
using stochastic::kFloatMax;
using stochastic::kFloatMinNormal;
using stochastic::PermData;
using stochastic::Stretch;
using Series = frame::BarSeries<PermData>;

struct Hlc {
    float high, low, close;
};

double numberAt(const fixture::Row& row, const std::string& column) { return std::stod(row.at(column)); }

// Every field of every record, to tell that a call changed nothing.
std::vector<double> snapshot(const Series& series) {
    std::vector<double> all;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const PermData& r = series[i];
        all.insert(all.end(), {r.high, r.low, r.close, r.smoothK, r.smoothD, r.rawK, static_cast<double>(r.bar)});
    }
    return all;
}

TEST(FloatRangeClamp, KeepsMagnitudesWithinTheNormalFloatRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const double maxBelow = std::nextafter(kFloatMax, 0.0);
    const double minAbove = std::nextafter(kFloatMinNormal, 1.0);
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {42.5, 42.5},
        {-42.5, -42.5},
        {kFloatMax, kFloatMax},  // the bounds themselves are kept
        {kFloatMinNormal, kFloatMinNormal},
        {maxBelow, maxBelow},  // just inside: unchanged
        {minAbove, minAbove},
        {1e39, kFloatMax},
        {inf, kFloatMax},
        {-1e39, -kFloatMax},
        {-inf, -kFloatMax},
        {1e-39, kFloatMinNormal},  // tiny positive values are raised, never flushed to 0
        {std::numeric_limits<double>::denorm_min(), kFloatMinNormal},
        {-1e-300, -kFloatMinNormal},
    };
    for (const Case& c : cases) EXPECT_EQ(floatRangeClamp(c.in), c.out) << c.in;
    EXPECT_EQ(kFloatMax, static_cast<double>(std::numeric_limits<float>::max()));
    EXPECT_EQ(kFloatMinNormal, static_cast<double>(std::numeric_limits<float>::min()));
    EXPECT_TRUE(std::signbit(floatRangeClamp(-0.0)));
    EXPECT_TRUE(std::isnan(floatRangeClamp(std::numeric_limits<double>::quiet_NaN())));
}

TEST(StretchedStochastic, HandWorkedFixtureBarByBar) {
    const auto bars = fixture::bars("fixtures/stochastic/bars.csv");
    const auto expected = fixture::table("fixtures/stochastic/expected.csv");
    ASSERT_EQ(bars.size(), expected.size());
    Series series;
    const Stretch stretch(2, 3);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& row = expected[i];
        const std::int32_t n = fixture::integer(row, "bar");
        series.store(PermData(bars[i].high, bars[i].low, bars[i].close, n));
        const auto averages = stochastic::stretchedStochastic(series, frame::positionOf(n), stretch);
        const PermData& r = series[i];
        EXPECT_EQ(r.rawK, numberAt(row, "rawK")) << "bar " << n;
        EXPECT_EQ(r.smoothK, numberAt(row, "smoothK")) << "bar " << n;
        EXPECT_EQ(r.smoothD, numberAt(row, "smoothD")) << "bar " << n;
        EXPECT_EQ(r.close, static_cast<double>(bars[i].close)) << "bar " << n;
        if (n < 6) {
            EXPECT_FALSE(averages.has_value()) << "bar " << n;
            continue;
        }
        ASSERT_TRUE(averages.has_value()) << "bar " << n;
        EXPECT_EQ(averages->averageK, numberAt(row, "averageK")) << "bar " << n;
        EXPECT_EQ(averages->averageD, numberAt(row, "averageD")) << "bar " << n;
    }
}

// One case: bars fed one by one (each computed right after its DATA when
// computeEach), then the bars of `then` computed; record n and the averages
// of the last computation are checked.
struct QuirkCase {
    const char* quirk;
    std::int32_t stride, strideCount;
    std::vector<Hlc> bars;
    bool computeEach;
    std::vector<std::int32_t> then;
    std::int32_t n;
    double close, rawK, smoothK, smoothD, averageK, averageD;
};

// Prices 125 / 100 with a close k steps of 2.25 above the low: range 25, rawK 9k.
Hlc k9(int k) { return {125.0f, 100.0f, 100.0f + 2.25f * static_cast<float>(k)}; }

TEST(StretchedStochastic, DeliberateQuirks) {
    const double tiny = kFloatMinNormal;
    const float sub = std::ldexp(1.0f, -140);    // a subnormal float price
    const float step = std::ldexp(1.0f, -149);   // the smallest float step
    const std::vector<QuirkCase> cases = {
        {"lookback from the newest record, close and averages from the n-th", 1, 2,
         {{12, 8, 10}, {11, 9, 10}, {20, 15, 18}, {34, 10, 25}}, false, {2}, 2,
         // starting extremes 9 / 11 from record 2, lookback records 3-4 raise the high to 34
         // (record 1's low 8 is not looked at): (10-9)*100/25 = 4; n = 2 is not above 2S:
         // unsmoothed; averages over records 2 and 1 (never computed): (4+0)/2.
         10, 4, 4, 4, 2, 2},
        {"smoothing partners from the newest record", 1, 2,
         {k9(2), k9(4), k9(10), k9(1), k9(5), k9(8)}, true, {3}, 3,
         // bars computed in order give records 4 (rawK 9 smoothK 45) and 5 (45; 48);
         // recomputing bar 3 with 6 records takes records 5 and 4 as partners:
         // (90+45+9)/3 = 48, (48+48+45)/3 = 47; averages over records 3 and 2: (48+36)/2, (47+36)/2.
         122.5, 90, 48, 47, 42, 41.5},
        {"a partner that is the computed record: its new rawK and its old smoothK", 1, 2,
         {k9(2), k9(4), k9(10), k9(1), k9(5)}, true, {3}, 3,
         // recomputing bar 3 with 5 records: partners record 4 (9; 45) and record 3 itself
         // (rawK 90 just stored, smoothK 42 from its first computation):
         // (90+9+90)/3 = 63, (63+45+42)/3 = 50; averages (63+36)/2, (50+36)/2.
         122.5, 90, 63, 50, 49.5, 43},
        {"at n = 2S the bar is not smoothed", 2, 2, {k9(7), k9(3), k9(5), k9(4)}, true, {}, 4,
         // first computed bar (L = 4): smoothK = smoothD = rawK 36; averages (36+0)/2.
         109, 36, 36, 36, 18, 18},
        {"warm-up partners and window records contribute 0", 2, 2, {k9(7), k9(3), k9(5), k9(4), k9(9)}, true, {}, 5,
         // partners records 3 and 1, both in warm-up: 81/3 = 27 and 27/3 = 9;
         // averages with record 4 (36; 36): (27+36)/2, (9+36)/2.
         120.25, 81, 27, 9, 31.5, 22.5},
        {"a non-positive close is stored back as 2^-126", 1, 2, {{125, 100, 110}, {120, 105, 0}}, true, {}, 2,
         // lowest 100 (record 1), highest 125: (2^-126 - 100)*100/25 = -400, not floored at 0.
         tiny, -400, -400, -400, -200, -200},
        {"non-positive low and high start the extremes at 2^-126", 1, 2,
         {{20, 10, 15}, {-1, -2, 4}, {30, 20, 25}, {40, 22, 30}}, false, {2}, 2,
         // record 2 lies outside the lookback (records 3-4): the lowest low stays 2^-126 and the
         // highest high becomes 40: (4-2^-126)*100/(40-2^-126) = 400/40.
         4, 10, 10, 10, 5, 5},
        {"a flat lookback gives range 0.01", 1, 2, {{50, 50, 50}, {50, 50, 50}}, true, {}, 2,
         // range 0 becomes 0.01; the close at the lowest low: 0*100/0.01 = 0.
         50, 0, 0, 0, 0, 0},
        {"a range below 0.01 becomes 0.01", 1, 2,
         {{50.00390625f, 50, 50}, {50.00390625f, 50, 50.001953125f}}, true, {}, 2,
         // range 2^-8 < 0.01: (2^-9)*100 = 0.1953125, divided by 0.01.
         50.001953125, 0.1953125 / 0.01, 0.1953125 / 0.01, 0.1953125 / 0.01, 0.1953125 / 0.01 / 2,
         0.1953125 / 0.01 / 2},
        {"rawK above the float range is clamped to the largest float", 1, 2, {{1, 1, 1}, {1, 1, 3e36f}}, true, {}, 2,
         // (3e36-1)*100/0.01 is about 3e40; the averages divide the clamped value by 2.
         static_cast<double>(3e36f), kFloatMax, kFloatMax, kFloatMax, kFloatMax / 2, kFloatMax / 2},
        {"a tiny positive rawK is raised to 2^-126", 1, 2, {{sub, sub, sub}, {sub, sub, sub + step}}, true, {}, 2,
         // range 0.01; (2^-149)*100/0.01 is far below 2^-126; the averages are not clamped again.
         static_cast<double>(sub + step), tiny, tiny, tiny, tiny / 2, tiny / 2},
        {"a tiny negative rawK is lowered to -2^-126", 1, 2, {{sub, sub, sub}, {sub, sub, sub - step}}, true, {}, 2,
         static_cast<double>(sub - step), -tiny, -tiny, -tiny, -tiny / 2, -tiny / 2},
    };
    for (const QuirkCase& c : cases) {
        SCOPED_TRACE(c.quirk);
        Series series;
        const Stretch stretch(c.stride, c.strideCount);
        std::optional<Averages> last;
        for (std::size_t i = 0; i < c.bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            series.store(PermData(c.bars[i].high, c.bars[i].low, c.bars[i].close, b));
            if (c.computeEach) last = stochastic::stretchedStochastic(series, frame::positionOf(b), stretch);
        }
        for (std::int32_t n : c.then) last = stochastic::stretchedStochastic(series, frame::positionOf(n), stretch);
        const PermData& r = *series.at(frame::positionOf(c.n));
        EXPECT_EQ(r.close, c.close);
        EXPECT_EQ(r.rawK, c.rawK);
        EXPECT_EQ(r.smoothK, c.smoothK);
        EXPECT_EQ(r.smoothD, c.smoothD);
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->averageK, c.averageK);
        EXPECT_EQ(last->averageD, c.averageD);
    }
}

TEST(StretchedStochastic, WarmUpStoresNothing) {
    // stride 3 x strideCount 5: bars 1 to 14 are in warm-up, bar 15 is the first computed.
    Series series;
    const Stretch stretch(3, 5);
    for (std::int32_t b = 1; b <= 15; ++b) {
        series.store(PermData(10.0f + b, 5.0f, 8.0f + b * 0.5f, b));
        const auto before = snapshot(series);
        const auto averages = stochastic::stretchedStochastic(series, frame::positionOf(b), stretch);
        if (b < 15) {
            EXPECT_FALSE(averages.has_value()) << "bar " << b;
            EXPECT_EQ(snapshot(series), before) << "bar " << b;
        } else {
            ASSERT_TRUE(averages.has_value());
            EXPECT_GT(series[14].rawK, 0.0);
        }
    }
}

TEST(StretchedStochastic, MissingRecordsComputeNothingAndChangeNothing) {
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t least = std::numeric_limits<std::int32_t>::min();
    Series series;
    for (std::int32_t b = 1; b <= 12; ++b) series.store(PermData(10.0f + b % 3, 4.0f, 0.0f, b));
    const auto before = snapshot(series);
    struct Case {
        std::int32_t stride, strideCount;
        std::int64_t position;
    };
    const Case cases[] = {
        // no record: bars 13, 0, -1, INT32_MAX and INT32_MIN, then the 64-bit extremes
        {2, 3, 12}, {2, 3, -1}, {2, 3, -2}, {2, 3, big - 1}, {2, 3, std::int64_t{least} - 1},
        {2, 3, INT64_MAX}, {2, 3, INT64_MIN},
        {1, 2, -1}, {1, 2, -8},                                       // before the first record
        {0, 5, 5},  {5, 0, 5},  {-1, 4, 5}, {3, -2, 5}, {-3, -4, 11},  // empty averaging window
        {big, 2, 11}, {65536, 65536, 11},                              // lookback longer than any series
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(stochastic::stretchedStochastic(series, c.position, Stretch(c.stride, c.strideCount)).has_value())
            << c.stride << "x" << c.strideCount << " position " << c.position;
        EXPECT_EQ(snapshot(series), before) << c.stride << "x" << c.strideCount << " position " << c.position;
    }
    // A first record that is not bar 1 is still at position 0: computations name positions.
    Series late;
    for (std::int32_t b = 5; b <= 8; ++b) late.store(PermData(11.0f, 9.0f, 10.0f, b));
    EXPECT_TRUE(stochastic::stretchedStochastic(late, 3, Stretch(1, 2)).has_value());
    EXPECT_FALSE(stochastic::stretchedStochastic(late, 4, Stretch(1, 2)).has_value());
}

TEST(StretchedStochastic, NotANumberNeverEscapesTheSeries) {
    // NaN prices count as "not greater than 0": a NaN close is replaced, NaN extremes start at 2^-126.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Series series;
    const Stretch stretch(1, 2);
    const Hlc bars[] = {{nan, nan, nan}, {nan, nan, nan}, {12, 8, 10}, {nan, 9, nan}, {-3, -4, -5}};
    for (std::int32_t b = 1; b <= 5; ++b) {
        series.store(PermData(bars[b - 1].high, bars[b - 1].low, bars[b - 1].close, b));
        stochastic::stretchedStochastic(series, frame::positionOf(b), stretch);
        if (b >= 2) {
            EXPECT_GT(series[static_cast<std::size_t>(b - 1)].close, 0.0) << "bar " << b;
            EXPECT_FALSE(std::isnan(series[static_cast<std::size_t>(b - 1)].rawK)) << "bar " << b;
        }
    }
    EXPECT_EQ(series[1].close, kFloatMinNormal);
    EXPECT_EQ(series[4].close, kFloatMinNormal);
}

}  // namespace

// The lookback's extremes carried between computations against the plain
// scan: two twin series fed the same chart, one computed each way, must hold
// the same bits in every record and give the same averages at every
// computation. The chart forms some bars in steps, computes earlier bars
// again, skips bar numbers and starts again at bar 1; the series are the
// benchmark's shapes (the long random walk, monotone, flat, long legs, and
// falling) and the random walk with odd prices (not a number, infinities,
// signed zeros, negatives) in every field.
namespace carried {

using Bars = std::vector<host::PriceBar>;

Bars falling(std::size_t n) { return bench::trend(n, 5000.0, -0.004); }

Bars withOddPrices(Bars bars) {
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -0.0f, -3.0f, 1e-42f};
    std::mt19937 rng(11);
    for (auto& b : bars) {
        if (rng() % 16 != 0) continue;
        float* fields[] = {&b.high, &b.low, &b.close};
        *fields[rng() % 3] = odd[rng() % 7];
    }
    return bars;
}

struct Chart {
    std::uint32_t seed;
    unsigned formEvery, recomputeEvery, skipEvery, restartEvery;
};

template <class Compute>
void feed(const Bars& bars, const Chart& chart, Compute&& compute) {
    std::mt19937 rng(chart.seed);
    const auto every = [&](unsigned n) { return n != 0 && rng() % n == 0; };
    std::int32_t number = 0;
    for (const host::PriceBar& b : bars) {
        number = every(chart.restartEvery) ? 1 : number + (every(chart.skipEvery) ? 2 : 1);
        const int steps = every(chart.formEvery) ? 3 : 1;
        for (int k = 1; k <= steps; ++k) {
            const host::PriceBar p = host::formingBar(b, k, steps);
            compute(PermData(p.high, p.low, p.close, number), number);
        }
        if (every(chart.recomputeEvery)) compute(std::nullopt, number - 1 - static_cast<std::int32_t>(rng() % 20));
    }
}

}  // namespace carried

TEST(StretchedStochastic, CarriedExtremesEqualTheScan) {
    using carried::Bars;
    struct Case {
        const char* series;
        Bars bars;
        carried::Chart chart;
        std::vector<Stretch> stretches;
    };
    const carried::Chart inOrder{1, 0, 0, 0, 0};
    const carried::Chart chart{2, 5, 7, 0, 0};
    // After a skipped bar number CALC of the newest bar number finds no
    // record, and after a restart CALC(n) names the n-th record again: few
    // computations run at the newest record until the next restart.
    const carried::Chart skipsAndRestarts{4, 5, 3, 3000, 2000};
    // The libraries' own parameter sets, the shortest lookbacks, a window
    // shorter than 2S, the longest scanned lookback and the shortest carried
    // ones, and a lookback of 2000 records (blocks of 1999, on the shapes
    // whose extremes sit at either end of the window).
    static_assert(stochastic::kLongestScannedLookback == 32, "the stretches below straddle the longest scan");
    const std::vector<Stretch> usual = {{3, 5}, {8, 10}, {1, 1}, {1, 2}, {2, 7}, {20, 3}, {4, 8}, {11, 3}, {3, 11}};
    const std::vector<Stretch> longLookback = {{50, 40}};
    const std::vector<Case> cases = {
        {"random walk, in order", bench::randomWalk(2000000), inOrder, {{3, 5}, {8, 10}}},
        {"random walk, as a chart", bench::randomWalk(200000, 3), chart, usual},
        {"random walk, skips and restarts", bench::randomWalk(200000, 4), skipsAndRestarts, usual},
        {"monotone", bench::monotone(100000), chart, usual},
        {"falling", carried::falling(100000), chart, usual},
        {"flat", bench::flat(100000), chart, usual},
        {"long legs", bench::legsOf5000(100000), chart, usual},
        {"odd prices", carried::withOddPrices(bench::randomWalk(200000, 5)), chart, usual},
        {"odd prices, skips and restarts", carried::withOddPrices(bench::randomWalk(100000, 6)), skipsAndRestarts, usual},
        {"odd prices, in order", carried::withOddPrices(bench::randomWalk(200000, 9)), inOrder, usual},
        {"monotone, long lookback", bench::monotone(20000), chart, longLookback},
        {"falling, long lookback", carried::falling(20000), inOrder, longLookback},
        {"long legs, long lookback", bench::legsOf5000(20000), chart, longLookback},
    };
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Case& c : cases) {
        for (const Stretch& stretch : c.stretches) {
            SCOPED_TRACE(std::string(c.series) + ", " + std::to_string(stretch.stride) + "x" +
                         std::to_string(stretch.count));
            Series scanned, kept;
            stochastic::LookbackExtremes extremes;
            std::size_t computed = 0;
            carried::feed(c.bars, c.chart, [&](const std::optional<PermData>& fresh, std::int32_t n) {
                if (fresh) {
                    scanned.store(*fresh);
                    kept.store(*fresh);
                }
                const std::int64_t p = frame::positionOf(n);
                const auto a = stochastic::stretchedStochastic(scanned, p, stretch);
                const auto b = stochastic::stretchedStochastic(kept, p, stretch, extremes);
                ASSERT_EQ(a.has_value(), b.has_value()) << "bar " << n;
                if (!a) return;
                ++computed;
                const PermData& x = scanned[static_cast<std::size_t>(p)];
                const PermData& y = kept[static_cast<std::size_t>(p)];
                ASSERT_TRUE(same(a->averageK, b->averageK) && same(a->averageD, b->averageD) &&
                            same(x.rawK, y.rawK) && same(x.smoothK, y.smoothK) && same(x.smoothD, y.smoothD) &&
                            same(x.close, y.close))
                    << "bar " << n << " at position " << p;
            });
            if (HasFatalFailure()) return;
            EXPECT_GT(computed, c.bars.size() / 10);
        }
    }
}
