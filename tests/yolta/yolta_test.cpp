// The permission library: the hand-worked fixture through the exports, the
// permission rules as a table, the carried-over code, and calls outside the
// protocol.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "yolta/exports.h"
#include "tests/support/fixture.h"
#include "yolta/yolta.h"

namespace {

using yolta::Yolta;
using yolta::YoltaBar;

// Every field of every record, to tell that a call changed nothing.
std::vector<double> snapshot(const Yolta& y) {
    std::vector<double> all;
    for (std::size_t i = 0; i < y.bars().size(); ++i) {
        const YoltaBar& r = y.bars()[i];
        all.insert(all.end(), {r.high, r.low, r.close, r.smoothK, r.smoothD, r.rawK, r.averageD, r.averageK,
                               static_cast<double>(r.bar), static_cast<double>(r.permission)});
    }
    return all;
}

TEST(Yolta, HandWorkedFixtureThroughTheExports) {
    const auto bars = fixture::bars("fixtures/stochastic/bars.csv");
    const auto expected = fixture::table("fixtures/yolta/expected.csv");
    const auto averages = fixture::table("fixtures/stochastic/expected.csv");
    ASSERT_EQ(bars.size(), expected.size());
    const std::int32_t first = 0, second = -1;  // two instances, fed in interleaved calls
    ASSERT_EQ(Yolta_INIT(2, 3, 50, 10, 6, first), 1);
    ASSERT_EQ(Yolta_INIT(2, 3, 80, 20, 5, second), 1);
    Yolta y(9, 2, 3, 50, 10, 6);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& row = expected[i];
        const std::int32_t n = fixture::integer(row, "bar");
        ASSERT_EQ(Yolta_DATA(bars[i].high, bars[i].low, bars[i].close, n, first), 1);
        ASSERT_EQ(Yolta_DATA(bars[i].high, bars[i].low, bars[i].close, n, second), 1);
        EXPECT_EQ(Yolta_CALC(n, first), fixture::integer(row, "code")) << "bar " << n;
        EXPECT_EQ(Yolta_CALC(n, second), fixture::integer(row, "code2")) << "bar " << n;

        y.store(bars[i].high, bars[i].low, bars[i].close, n);
        EXPECT_EQ(y.calc(n), fixture::integer(row, "code"));
        const YoltaBar& r = y.bars()[i];
        EXPECT_EQ(r.permission, fixture::integer(row, "code"));
        EXPECT_EQ(r.averageK, std::stod(averages[i].at("averageK"))) << "bar " << n;
        EXPECT_EQ(r.averageD, std::stod(averages[i].at("averageD"))) << "bar " << n;
    }
    EXPECT_EQ(Yolta_DATA(1, 1, 1, 17, 12345), -1);  // unknown identifier
    EXPECT_EQ(Yolta_CALC(16, 12345), -1);
}

TEST(Yolta, PermissionRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double k, d;
        std::int32_t upper, lower, spread, previous, code;
        const char* why;
    };
    const Case cases[] = {
        {85, 82, 80, 20, 5, 0, 1, "both above U, 3 apart"},
        {85, 82, 80, 20, 2, 0, 2, "both above U but 3 > X: K > D"},
        {82, 87, 80, 20, 5, 0, 1, "both above U, K below D, 5 apart (d <= X)"},
        {82, 87.5, 80, 20, 5, 0, -2, "5.5 apart: K < D"},
        {80, 90, 80, 20, 50, 0, -2, "K at U is not above it"},
        {12, 10, 80, 20, 5, 0, -1, "both below W"},
        {10, 16, 80, 20, 5, 0, -2, "both below W but 6 apart"},
        {20, 15, 80, 20, 5, 0, 2, "K at W is not below it"},
        {50, 50, 80, 20, 5, -2, -2, "equal between the levels: carried over"},
        {50, 50, 80, 20, 5, 0, 0, "equal at the first computed bar: 0 carried"},
        {90, 90, 80, 20, 5, -1, 1, "equal above U: rule 1 before the carry"},
        {10, 10, 80, 20, 5, 2, -1, "equal below W: rule 2 before the carry"},
        {nan, 50, 80, 20, 5, 1, 1, "K not a number: carried over"},
        {50, nan, 80, 20, 5, -1, -1, "D not a number: carried over"},
        {85, 82, -80, -20, -5, 0, 2, "negative spread: rules 1 and 2 never hold"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yolta::permissionCode(c.k, c.d, c.upper, c.lower, c.spread, c.previous), c.code) << c.why;
    }
}

TEST(Yolta, EqualAveragesCarryTheCodeOfTheRecordBefore) {
    // stride 1, strideCount 2 (lookback 2, window 2, partners 1 and 2 records back), levels
    // 80 / 20 / 5; high 125 and low 100 throughout, so rawK = (close - 100) * 4.
    Yolta y(1, 1, 2, 80, 20, 5);
    struct Step {
        float close;
        std::int32_t code;
    };
    const Step steps[] = {
        {100.0f, 0},   // warm-up
        {109.0f, -1},  // rawK 36 unsmoothed; averages (36+0)/2 = 18 and 18: both below 20, rule 2 first
        {100.0f, -2},  // rawK 0; K (0+36+0)/3 = 12, D (12+36+0)/3 = 16; averages 24 < 26
        {113.5f, -2},  // rawK 54; K (54+0+36)/3 = 30, D (30+12+36)/3 = 26; averages 21 = 21: bar 3's -2
    };
    for (std::int32_t b = 1; b <= 4; ++b) {
        y.store(125.0f, 100.0f, steps[b - 1].close, b);
        EXPECT_EQ(y.calc(b), steps[b - 1].code) << "bar " << b;
    }
    EXPECT_EQ(y.bars()[3].averageK, 21.0);
    EXPECT_EQ(y.bars()[3].averageD, 21.0);

    // Equal averages at the first computed bar carry the warm-up record's 0: stride 1 x strideCount
    // 2 with range 10 and rawK 50 gives averages 25 and 25 at bar 2.
    Yolta z(2, 1, 2, 80, 20, 5);
    z.store(20, 10, 15, 1);
    z.calc(1);
    z.store(20, 10, 15, 2);
    EXPECT_EQ(z.calc(2), 0);
    EXPECT_EQ(z.bars()[1].averageK, 25.0);
    EXPECT_EQ(z.bars()[1].averageD, 25.0);
}

TEST(Yolta, WarmUpReturnsZeroAndStoresNothing) {
    // stride 3 x strideCount 5: bars 1 to 14 in warm-up, bar 15 first computed.
    Yolta y(1, 3, 5, 80, 20, 5);
    for (std::int32_t b = 1; b <= 15; ++b) {
        y.store(10.0f + static_cast<float>(b % 4), 5.0f, 9.0f, b);
        const auto before = snapshot(y);
        const std::int32_t code = y.calc(b);
        if (b < 15) {
            EXPECT_EQ(code, 0) << "bar " << b;
            EXPECT_EQ(snapshot(y), before) << "bar " << b;
        } else {
            EXPECT_NE(snapshot(y), before);
            EXPECT_EQ(code, y.bars()[14].permission);
        }
    }
}

TEST(Yolta, FormingBarKeepsItsCodeUntilRecomputed) {
    Yolta y(1, 2, 3, 50, 10, 6), once(2, 2, 3, 50, 10, 6);
    const auto bars = fixture::bars("fixtures/stochastic/bars.csv");
    for (std::int32_t b = 1; b <= 15; ++b) {
        const auto& p = bars[static_cast<std::size_t>(b - 1)];
        if (b == 15) {
            // An early state of the forming bar, computed; then its final prices arrive.
            y.store(140.0f, 126.0f, 139.0f, b);
            const std::int32_t early = y.calc(b);
            const YoltaBar computed = y.bars()[14];
            y.store(p.high, p.low, p.close, b);
            const YoltaBar& r = y.bars()[14];
            EXPECT_EQ(r.close, static_cast<double>(p.close));
            EXPECT_EQ(r.high, static_cast<double>(p.high));
            EXPECT_EQ(r.rawK, computed.rawK);  // the earlier results stay until CALC runs again
            EXPECT_EQ(r.averageK, computed.averageK);
            EXPECT_EQ(r.permission, early);
        } else {
            y.store(p.high, p.low, p.close, b);
        }
        EXPECT_EQ(y.bars().size(), static_cast<std::size_t>(b));
        once.store(p.high, p.low, p.close, b);
        EXPECT_EQ(y.calc(b), once.calc(b)) << "bar " << b;
    }
    EXPECT_EQ(snapshot(y), snapshot(once));
}

TEST(Yolta, OutsideTheProtocolNothingIsReadOrChanged) {
    const std::int32_t id = 4242;
    ASSERT_EQ(Yolta_INIT(2, 3, 80, 20, 5, id), 1);
    for (std::int32_t b = 1; b <= 8; ++b) Yolta_DATA(10.0f + b, 9.0f, 10.0f + b * 0.5f, b, id);
    for (std::int32_t b : {0, -1, 9, 100, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(Yolta_CALC(b, id), 0) << "bar " << b;
    }
    // With records 1 to 8 and bar 9 named, the record before (bar 8) exists but bar 9 does not.
    Yolta y(1, 2, 3, 80, 20, 5);
    for (std::int32_t b = 1; b <= 8; ++b) y.store(10.0f + b, 9.0f, 10.0f + b * 0.5f, b);
    const auto before = snapshot(y);
    for (std::int32_t b : {0, -3, 9}) EXPECT_EQ(y.calc(b), 0);
    EXPECT_EQ(snapshot(y), before);

    // stride 1 x strideCount 1 computes bar 1; equal averages carry 0 as no record precedes it.
    Yolta single(2, 1, 1, 80, 20, 5);
    single.store(12, 8, 10, 1);
    EXPECT_EQ(single.calc(1), 0);
    EXPECT_EQ(single.bars()[0].rawK, 50.0);
    EXPECT_EQ(single.bars()[0].averageK, 50.0);

    // Parameters outside their domain never reach memory outside the series.
    for (const auto& [stride, count] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, 0}, {0, 7}, {-2, 3}, {3, -2}, {-1, -1}, {65536, 65536}, {std::numeric_limits<std::int32_t>::min(), -1}}) {
        Yolta odd(3, stride, count, 80, 20, 5);
        for (std::int32_t b = 1; b <= 8; ++b) {
            odd.store(10.0f, 9.0f, 9.5f, b);
            EXPECT_EQ(odd.calc(b), 0) << stride << "x" << count << " bar " << b;
        }
    }
}

}  // namespace
