// The per-bar steps that decide direction and trend: the direction flags,
// the trend stochastic's window, the momentum oscillator's seed and
// smoothing, the three voters, the stretched stochastic and its permission
// code with the code-0 rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "stochastic/float_range_clamp.h"
#include "talvo/stretched_permission.h"
#include "talvo/trend_vote.h"

namespace {

using talvo::TalvoBar;
using talvo::TalvoSeries;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TalvoSeries seriesOf(const std::vector<TalvoBar>& bars) {
    TalvoSeries s;
    for (const TalvoBar& b : bars) s.append(b);
    return s;
}

// Bars numbered 1, 2, ... in order.
TalvoSeries ordered(std::vector<TalvoBar> bars) {
    for (std::size_t i = 0; i < bars.size(); ++i) bars[i].bar = static_cast<std::int32_t>(i + 1);
    return seriesOf(bars);
}

TalvoBar bar(float open, float high, float low, float close) { return TalvoBar(open, high, low, close, 1); }

// ---------------------------------------------------------------------------
// Direction

struct DirectionCase {
    const char* name;
    TalvoBar a;
    TalvoBar p;
    bool useInsideBars;
    bool upC, downC, upMove, downMove, insideColour;
};

TEST(TalvoDirection, FlagsByCase) {
    const TalvoBar p = bar(10, 12, 8, 10);
    const DirectionCase cases[] = {
        {"higher high and low, closed up", bar(10, 13, 9, 12), p, true, true, false, true, false, false},
        {"lower high and low, closed down", bar(10, 11, 7, 9), p, true, false, true, false, true, false},
        {"doji is a down bar", bar(10, 13, 9, 10), p, true, false, true, true, false, false},
        {"same high and low moves both ways", bar(9, 12, 8, 11), p, true, true, false, true, true, false},
        {"equal high, higher low is an up move", bar(9, 12, 9, 11), p, true, true, false, true, false, false},
        {"outside bar moves neither way", bar(9, 13, 7, 11), p, true, true, false, false, false, false},
        {"inside bar closing up counts as up", bar(9, 11, 9, 10.5f), p, true, true, false, true, false, true},
        {"inside bar closing down counts as down", bar(10.5f, 11, 9, 9), p, true, false, true, false, true, true},
        {"inside doji counts as down", bar(10, 11, 9, 10), p, true, false, true, false, true, true},
        {"inside bar without inside bars in use", bar(9, 11, 9, 10.5f), p, false, true, false, false, false, false},
        {"touching the high is no strict inside bar", bar(9.5f, 12, 9, 9), p, true, false, true, true, false, false},
        {"NaN close has no colour", bar(10, 11, 9, kNaN), p, true, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        const talvo::Direction d = talvo::barDirection(c.a, c.p, c.useInsideBars);
        EXPECT_EQ(d.upC, c.upC) << c.name;
        EXPECT_EQ(d.downC, c.downC) << c.name;
        EXPECT_EQ(d.upMove, c.upMove) << c.name;
        EXPECT_EQ(d.downMove, c.downMove) << c.name;
        EXPECT_EQ(d.insideColour, c.insideColour) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Trend stochastic

TEST(TalvoTrendStochastic, WindowOfTwentyRecordsBeforeTheBarNeverTheFirst) {
    // 24 bars; the first bar's extremes (high 100, low 1) are never in a
    // window in a series fed in order: the window of record N starts at
    // position N - 1 - min(N - 2, 20) >= 1.
    std::vector<TalvoBar> bars(24, bar(10, 11, 9, 10));
    bars[0] = bar(10, 100, 1, 10);
    bars[1] = bar(10, 20, 5, 10);   // in the windows of records 3 to 22
    TalvoSeries s = ordered(bars);
    talvo::trendStochastic(s, 2, 2);  // record 3: window positions 1..2
    EXPECT_FLOAT_EQ(s[2].stoRawK, (10.0f - 5.0f) * 100.0f / 15.0f);
    talvo::trendStochastic(s, 21, 21);  // record 22: positions 1..21, still holds position 1
    EXPECT_FLOAT_EQ(s[21].stoRawK, (10.0f - 5.0f) * 100.0f / 15.0f);
    talvo::trendStochastic(s, 22, 22);  // record 23: positions 2..22, flat 11 / 9
    EXPECT_FLOAT_EQ(s[22].stoRawK, 50.0f);
}

TEST(TalvoTrendStochastic, FlatWindowGivesZeroAndSmoothingStartsAtTheSixthRecord) {
    std::vector<TalvoBar> bars(7, bar(10, 10, 10, 10));
    bars[4] = bar(10, 12, 8, 11);
    TalvoSeries s = ordered(bars);
    talvo::trendStochastic(s, 1, 1);
    EXPECT_EQ(s[1].stoRawK, 0.0f);  // record 2: the bar alone, range 0
    for (std::int64_t p = 2; p < 7; ++p) talvo::trendStochastic(s, p, p);
    // Record 5 (position 4): raw 75, not smoothed: stoK = stoD = raw.
    EXPECT_FLOAT_EQ(s[4].stoRawK, 75.0f);
    EXPECT_EQ(s[4].stoK, s[4].stoRawK);
    EXPECT_EQ(s[4].stoD, s[4].stoRawK);
    // Record 6: raw (10 - 8) * 100 / 4 = 50; stoK = (50 + 75 + 0) / 3;
    // stoD = (stoK + 75 + 0) / 3.
    EXPECT_FLOAT_EQ(s[5].stoRawK, 50.0f);
    EXPECT_FLOAT_EQ(s[5].stoK, 125.0f / 3.0f);
    EXPECT_FLOAT_EQ(s[5].stoD, (125.0f / 3.0f + 75.0f) / 3.0f);
}

TEST(TalvoTrendStochastic, ShiftedWindowEndsBeforeTheRecordBefore) {
    // Window end one earlier: the record before the bar is left out.
    TalvoSeries s = ordered({bar(10, 12, 8, 10), bar(10, 30, 2, 10), bar(10, 11, 9, 11)});
    talvo::trendStochastic(s, 2, 1);  // positions 0..0 and the bar
    EXPECT_FLOAT_EQ(s[2].stoRawK, (11.0f - 8.0f) * 100.0f / 4.0f);
}

// ---------------------------------------------------------------------------
// Momentum oscillator

TEST(TalvoMomentum, SeedIsThePlainMeanOfGainsAndLossesFromTheFirstRecord) {
    TalvoSeries s = ordered({bar(10, 11, 9, 10), bar(10, 13, 9, 12), bar(12, 13, 10, 11)});
    // Record 2: one pair, +2: g = 2, l = 0, rsi 100; mean over 1 record: 100.
    const talvo::Momentum m2 = talvo::momentumOscillator(s, 1, {});
    EXPECT_EQ(s[1].rsi, 100.0f);
    EXPECT_EQ(m2.value, 0.0f);
    EXPECT_EQ(m2.averages.up, 2.0f);
    EXPECT_EQ(m2.averages.down, 0.0f);
    // Record 3: pairs +2, -1: g = 1, l = 0.5, rsi = 100 / 1.5; mean over the
    // 2 records 2 and 3. The carried averages are not read before record 9.
    const talvo::Momentum m3 = talvo::momentumOscillator(s, 2, {50.0f, 50.0f});
    EXPECT_FLOAT_EQ(s[2].rsi, 100.0f / 1.5f);
    EXPECT_FLOAT_EQ(m3.value, s[2].rsi - (100.0f + s[2].rsi) / 2.0f);
    EXPECT_EQ(m3.averages.up, 1.0f);
    EXPECT_EQ(m3.averages.down, 0.5f);
}

TEST(TalvoMomentum, FromTheNinthRecordTheCarriedAveragesAreSmoothed) {
    struct Row {
        const char* name;
        float delta;
        float up, down;  // expected averages after carried 1.0 and 0.5
        float rsi;
    };
    const Row rows[] = {
        {"gain", 2.0f, 1.125f, 0.4375f, 72.0f},              // (7 + 2) / 8, 3.5 / 8
        {"loss", -1.0f, 0.875f, 0.5625f, 87.5f / 1.4375f},  // 7 / 8, (3.5 + 1) / 8
        {"unchanged close counts as a loss of 0", 0.0f, 0.875f, 0.4375f, 87.5f / 1.3125f},
    };
    for (const Row& r : rows) {
        std::vector<TalvoBar> bars(9, bar(10, 11, 9, 10));
        bars[8].close = 10.0f + r.delta;
        TalvoSeries s = ordered(bars);
        for (std::size_t p = 1; p < 8; ++p) s[p].rsi = 50.0f;  // the mean's earlier values
        const talvo::Momentum m = talvo::momentumOscillator(s, 8, {1.0f, 0.5f});
        EXPECT_EQ(m.averages.up, r.up) << r.name;
        EXPECT_EQ(m.averages.down, r.down) << r.name;
        EXPECT_FLOAT_EQ(s[8].rsi, r.rsi) << r.name;
        // Mean over records 2 to 9: seven stored 50s and the bar's own rsi.
        EXPECT_FLOAT_EQ(m.value, s[8].rsi - (7 * 50.0f + s[8].rsi) / 8.0f) << r.name;
    }
}

TEST(TalvoMomentum, NoMovementGivesZero) {
    TalvoSeries s = ordered(std::vector<TalvoBar>(3, bar(10, 11, 9, 10)));
    const talvo::Momentum m = talvo::momentumOscillator(s, 2, {});
    EXPECT_EQ(s[2].rsi, 0.0f);
    EXPECT_EQ(m.value, 0.0f);
}

// ---------------------------------------------------------------------------
// Vote

TEST(TalvoVote, ThreeVotersByCase) {
    struct Row {
        const char* name;
        float stoK, stoD, histogram, momentum;
        bool up, down;
    };
    const Row rows[] = {
        {"all up", 60, 50, 1, 1, true, false},
        {"all down", 40, 50, -1, -1, false, true},
        {"stochastic down, two up", 40, 50, 0, 1, true, false},
        {"stochastic up, two down", 60, 50, -1, -1, false, true},
        {"equal stochastic is a down point", 50, 50, -1, 1, false, true},
        {"zero momentum gives no point", 60, 50, -1, 0, false, false},
        {"zero histogram is an up point", 50, 50, 0, 0, false, false},
        {"zero histogram and momentum up", 50, 50, 0, 0.5f, true, false},
        {"NaN stochastic is a down point", kNaN, 50, -1, 1, false, true},
        {"NaN histogram and momentum give none", 60, 50, kNaN, kNaN, false, false},
    };
    for (const Row& r : rows) {
        const talvo::Vote v = talvo::trendVote(r.stoK, r.stoD, r.histogram, r.momentum);
        EXPECT_EQ(v.up, r.up) << r.name;
        EXPECT_EQ(v.down, r.down) << r.name;
    }
}

// ---------------------------------------------------------------------------
// Stretched stochastic and permissions

TEST(TalvoPermission, CodeByAverages) {
    struct Row {
        double k, d;
        std::int32_t code;
    };
    const Row rows[] = {
        {90.0, 89.0, 1},  {90.0, 87.0, 2},  {86.0, 88.0, 1},  {86.0, 88.5, -2}, {85.0, 85.5, -2},
        {10.0, 11.5, -1}, {14.0, 12.0, -1}, {15.0, 14.0, 2},  {12.0, 14.5, -2}, {50.0, 50.0, 0},
        {60.0, 40.0, 2},  {40.0, 60.0, -2}, {std::nan(""), 50.0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(talvo::permissionCode(false, r.k, r.d), r.code) << r.k << " " << r.d;
    }
    EXPECT_EQ(talvo::permissionCode(true, 90.0, 89.0), -42);
}

TEST(TalvoPermission, CodeZeroRules) {
    struct Row {
        const char* name;
        float k1, d1, k2, d2;
        bool longSide, shortSide;
    };
    const Row rows[] = {
        {"1: %K above, at most 85", 60, 50, 0, 0, true, false},
        {"2: %K above by at least 2", 90, 87, 0, 0, true, false},
        {"7: %K above by less than 2, both above 85", 90, 89, 0, 0, false, true},
        {"3: close together below 15", 10, 11, 0, 0, true, false},
        {"3: both 10", 10, 10, 50, 40, true, false},
        {"4: equal, %D above before", 50, 50, 40, 45, true, false},
        {"8: equal, %K above before", 50, 50, 45, 40, false, true},
        {"equal, equal before: none", 50, 50, 45, 45, false, false},
        {"7: both 90, equal before", 90, 90, 30, 30, false, true},
        {"5: %D above, %K at least 15", 50, 60, 0, 0, false, true},
        {"6: %D above by at least 2 below 15", 10, 14, 0, 0, false, true},
        {"none: %D above by 1 around 15", 14.5f, 15.5f, 0, 0, false, false},
    };
    for (const Row& r : rows) {
        const talvo::Permission p = talvo::codeZeroPermission(r.k1, r.d1, r.k2, r.d2);
        EXPECT_EQ(p.longSide, r.longSide) << r.name;
        EXPECT_EQ(p.shortSide, r.shortSide) << r.name;
    }
}

TEST(TalvoStretched, HandWorkedRecordsWithStrideOneCountThree) {
    // stride 1, strideCount 3: lookback L = 3, averaging window T = min(2, 3) = 2.
    TalvoSeries s = ordered({bar(10, 12, 8, 10), bar(10, 14, 9, 13), bar(13, 15, 11, 12), bar(12, 16, 2, 15)});
    // Record 2 (N = 2 < L: code -42, no permission). Lookback w = min(3, 2) = 2
    // records: low 8, high 14; rawK = (13 - 8) * 100 / 6 = 83.333336f. N = 2 is
    // not above 2S = 2: smoothK = smoothD = rawK. Averages over records 2 and 1
    // (never computed, 0): 41.666668f.
    const talvo::Permission p2 = talvo::stretchedPermission(s, 1, 1, 3, &s[0], nullptr);
    EXPECT_FALSE(p2.longSide || p2.shortSide);
    EXPECT_EQ(s[1].rawK, 83.33333587646484f);
    EXPECT_EQ(s[1].smoothK, s[1].rawK);
    EXPECT_EQ(s[1].smoothD, s[1].rawK);
    EXPECT_EQ(s[1].averageK, 41.66666793823242f);
    EXPECT_EQ(s[1].averageD, 41.66666793823242f);
    // Record 3, while record 4 (with a far lower low) is stored: the lookback
    // counts back from record 3. Low 8, high 15: rawK = 400 / 7. Partners
    // records 2 and 1: smoothK = (57.142857 + 83.333336 + 0) / 3 = 46.825397f,
    // smoothD = (46.825397... + 83.333336 + 0) / 3 = 43.386246f. Averages of
    // the stored floats of records 3 and 2: 65.07937f, 63.35979f. Code 2: long.
    const talvo::Permission p3 = talvo::stretchedPermission(s, 2, 1, 3, &s[1], &s[0]);
    EXPECT_TRUE(p3.longSide);
    EXPECT_FALSE(p3.shortSide);
    EXPECT_EQ(s[2].rawK, 57.14285659790039f);
    EXPECT_EQ(s[2].smoothK, 46.82539749145508f);
    EXPECT_EQ(s[2].smoothD, 43.38624572753906f);
    EXPECT_EQ(s[2].averageK, 65.0793685913086f);
    EXPECT_EQ(s[2].averageD, 63.35979080200195f);
}

TEST(TalvoStretched, NonPositivePricesAndFlatLookback) {
    // A close at or below 0 is replaced by 2^-126 in the record; a flat
    // lookback gives the range 0.01.
    TalvoSeries s = ordered({bar(1, 1, 1, 1), bar(1, 1, 1, 1), bar(1, 1, -2, -3)});
    talvo::stretchedPermission(s, 2, 1, 3, &s[1], &s[0]);
    EXPECT_EQ(s[2].close, std::ldexp(1.0f, -126));
    // The extremes start from 2^-126 for the bar's non-positive low, but the
    // lookback includes the bar itself: its low -2 is the lowest, the high 1,
    // so rawK = (2^-126 + 2) * 100 / 3.
    EXPECT_FLOAT_EQ(s[2].rawK, 200.0f / 3.0f);
    TalvoSeries flat = ordered({bar(5, 5, 5, 5), bar(5, 5, 5, 5), bar(5, 5, 5, 5)});
    talvo::stretchedPermission(flat, 2, 1, 3, &flat[1], &flat[0]);
    EXPECT_EQ(flat[2].rawK, 0.0f);
    TalvoSeries up = ordered({bar(5, 5, 5, 5), bar(5, 5, 5, 5), bar(5, 5.005f, 5, 5.005f)});
    talvo::stretchedPermission(up, 2, 1, 3, &up[1], &up[0]);
    // Range 0.005 counts as 0.01: rawK = 0.005 * 100 / 0.01 = 50 (to float precision).
    EXPECT_NEAR(up[2].rawK, 50.0f, 0.1f);
}

TEST(TalvoStretched, CodeZeroFallsToThePreviousRecords) {
    // stride 1, strideCount 1: the lookback is the bar alone (rawK 50) and
    // the averages are its own smoothK and smoothD; with both partners at 50
    // they are 50 and 50, code 0, and the earlier records' stored averages
    // decide.
    TalvoSeries s = ordered({bar(10, 12, 8, 10), bar(10, 12, 8, 10), bar(10, 12, 8, 10), bar(10, 12, 8, 10)});
    for (std::size_t p = 1; p <= 2; ++p) s[p].rawK = s[p].smoothK = 50.0f;
    s[2].averageK = 60.0f;
    s[2].averageD = 50.0f;
    const talvo::Permission p = talvo::stretchedPermission(s, 3, 1, 1, &s[2], &s[1]);
    EXPECT_EQ(s[3].averageK, 50.0f);
    EXPECT_EQ(s[3].averageK, s[3].averageD);
    EXPECT_TRUE(p.longSide);
    s[2].averageK = 50.0f;
    s[2].averageD = 60.0f;
    EXPECT_TRUE(talvo::stretchedPermission(s, 3, 1, 1, &s[2], &s[1]).shortSide);
}

// The averages add the stored smoothK and smoothD without clamping them
// again: whatever the clamp gives, stored as a float and widened again, the
// clamp gives back bit for bit (values of every magnitude, beyond the float range both ways,
// at its ends, zeros of both signs, not a number).
TEST(TalvoStretched, TheClampLeavesEveryStoredValueAsItIs) {
    using stochastic::floatRangeClamp;
    const auto bits = [](double x) {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    std::vector<double> values = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  stochastic::kFloatMax,
                                  std::nextafter(stochastic::kFloatMax, 0.0),
                                  std::nextafter(stochastic::kFloatMax, 1e300),
                                  1e300,
                                  -1e300,
                                  stochastic::kFloatMinNormal,
                                  std::nextafter(stochastic::kFloatMinNormal, 0.0),
                                  std::nextafter(stochastic::kFloatMinNormal, 1.0),
                                  -stochastic::kFloatMinNormal,
                                  1e-40,
                                  -1e-40,
                                  1e-300,
                                  std::numeric_limits<double>::denorm_min(),
                                  50.0,
                                  100.0 / 3.0,
                                  -200.0 / 7.0};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> exponent(-330.0, 330.0);
    for (int i = 0; i < 20000; ++i) values.push_back((i % 2 == 0 ? 1.0 : -1.0) * std::pow(10.0, exponent(rng)));
    for (const double x : values) {
        const float stored = static_cast<float>(floatRangeClamp(x));
        EXPECT_EQ(bits(floatRangeClamp(stored)), bits(stored)) << x;
    }
}

TEST(TalvoStretched, ParametersOutsideTheDomainStayInsideTheSeries) {
    TalvoSeries s = ordered(std::vector<TalvoBar>(6, bar(10, 12, 8, 11)));
    const std::pair<std::int32_t, std::int32_t> params[] = {{0, 0}, {-2, 3}, {3, -2}, {-1, -1}, {1 << 30, 1 << 30}};
    for (auto [stride, count] : params) {
        const talvo::Permission p = talvo::stretchedPermission(s, 5, stride, count, &s[4], &s[3]);
        EXPECT_FALSE(p.longSide && p.shortSide) << stride << " " << count;
        EXPECT_FALSE(std::isnan(s[5].averageK)) << stride << " " << count;
    }
}

// The lookback extremes carried from one computation to the next give the
// stretched stochastic what the scan of every record gives, bit for bit:
// over more than a million bars of random walks, trends, flat stretches and
// coarse ticks (many equal prices), some with prices that are no positive
// finite number (zeros of both signs, negatives, infinities, not-a-number),
// computed as a host drives them (each bar final, the forming bar again and
// again, now and then a jump back) for strides and counts whose lookback is
// long enough to be carried.
TEST(TalvoStretched, CarriedLookbackExtremesMatchTheScanOnOverAMillionBars) {
    const auto bits = [](float x) {
        std::uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    const float odd[] = {0.0f, -0.0f, -2.0f, kNaN, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e-30f};
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dice(0, 999);
    std::normal_distribution<double> step(0.0, 0.01);
    const struct {
        std::int32_t stride, count;
    } sets[] = {{8, 10}, {3, 11}, {1, 33}, {33, 1}, {2, 40}, {50, 4}};  // lookbacks beyond the scanned ones
    for (std::size_t set = 0; set < std::size(sets); ++set) {
        for (int k = 0; k < 4; ++k) {
            const int shape = k;  // 0 walk, 1 trend, 2 flat stretches, 3 coarse tick with odd prices
            TalvoSeries plain;
            TalvoSeries carried;
            talvo::WindowExtremes kept;
            double close = 100.0;
            for (std::int32_t b = 1; b <= 45000; ++b) {
                const double open = close;
                if (shape == 0 || shape == 3) close = open * std::exp(step(rng));
                if (shape == 1) close = open + 0.01;
                if (shape == 2 && dice(rng) < 100) close = open * std::exp(step(rng));
                double high = std::fmax(open, close) * (1.0 + std::fabs(step(rng)) * (shape == 2 ? 0.0 : 0.5));
                double low = std::fmin(open, close) * (1.0 - std::fabs(step(rng)) * (shape == 2 ? 0.0 : 0.5));
                if (shape == 3) {
                    high = std::ceil(high * 2.0) / 2.0;
                    low = std::floor(low * 2.0) / 2.0;
                }
                TalvoBar fresh(static_cast<float>(open), static_cast<float>(high), static_cast<float>(low),
                               static_cast<float>(close), b);
                if (shape == 3 && dice(rng) < 20) (dice(rng) % 2 == 0 ? fresh.low : fresh.high) = odd[dice(rng) % 7];
                plain.store(fresh);
                carried.store(fresh);
                // The computation of the bar before (final), of this bar
                // (forming, up to three times), or of a bar further back.
                std::int64_t positions[4] = {b - 2, -1, -1, -1};
                const int roll = dice(rng);
                if (roll < 300) positions[1] = b - 1;
                if (roll < 100) positions[2] = b - 1;
                if (roll >= 990) positions[3] = b - 2 - dice(rng) % 200;
                for (const std::int64_t position : positions) {
                    if (position < 2) continue;
                    const std::size_t at = static_cast<std::size_t>(position);
                    const talvo::Permission p = talvo::stretchedPermission(
                        plain, position, sets[set].stride, sets[set].count, &plain[at - 1], &plain[at - 2]);
                    const talvo::Permission q =
                        talvo::stretchedPermission(carried, position, sets[set].stride, sets[set].count,
                                                   &carried[at - 1], &carried[at - 2], &kept);
                    ASSERT_EQ(p.longSide, q.longSide) << "bar " << b;
                    ASSERT_EQ(p.shortSide, q.shortSide) << "bar " << b;
                    for (const auto field : {&TalvoBar::rawK, &TalvoBar::smoothK, &TalvoBar::smoothD,
                                             &TalvoBar::averageK, &TalvoBar::averageD}) {
                        ASSERT_EQ(bits(plain[at].*field), bits(carried[at].*field))
                            << "bar " << b << ", stride " << sets[set].stride << " x " << sets[set].count;
                    }
                }
            }
        }
    }
}

}  // namespace
