// The averages library: the hand-worked fixture through the exports, the
// getters against the averages yolta stores for the same bars, warm-up, and
// which computation the averages come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "ebrin/ebrin.h"
#include "ebrin/exports.h"
#include "tests/support/fixture.h"
#include "yolta/yolta.h"

namespace {

using ebrin::Ebrin;
using yolta::Yolta;

struct Hlc {
    float high, low, close;
};

// A deterministic zigzag walk with flat stretches, gaps and the odd close outside its bar.
std::vector<Hlc> walk(std::size_t n) {
    std::vector<Hlc> bars;
    float close = 60.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float open = close;
        close = open + static_cast<float>((i * 7919) % 13) * 0.5f - 3.0f;
        if (i % 37 < 4) close = open;  // flat bars
        float high = std::max(open, close) + static_cast<float>(i % 5) * 0.25f;
        float low = std::min(open, close) - static_cast<float>(i % 3) * 0.5f;
        if (i % 53 == 7) close = high + 1.0f;  // a close above its own high
        bars.push_back({high, low, close});
    }
    return bars;
}

TEST(Ebrin, HandWorkedFixtureThroughTheExports) {
    const auto bars = fixture::bars("fixtures/stochastic/bars.csv");
    const auto expected = fixture::table("fixtures/ebrin/expected.csv");
    ASSERT_EQ(bars.size(), expected.size());
    const std::int32_t id = 17;
    ASSERT_EQ(Ebrin_INIT(2, 3, id), 1);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& row = expected[i];
        const std::int32_t n = fixture::integer(row, "bar");
        ASSERT_EQ(Ebrin_DATA(bars[i].high, bars[i].low, bars[i].close, n, id), 1);
        EXPECT_EQ(Ebrin_CALC(n, id), fixture::integer(row, "calc")) << "bar " << n;
        EXPECT_EQ(Ebrin_permK(id), fixture::number(row, "permK")) << "bar " << n;
        EXPECT_EQ(Ebrin_permD(id), fixture::number(row, "permD")) << "bar " << n;
    }
    EXPECT_EQ(Ebrin_DATA(1, 1, 1, 17, id + 1), -1);  // unknown identifier
    EXPECT_EQ(Ebrin_CALC(16, id + 1), -1);
    EXPECT_EQ(Ebrin_permK(id + 1), 0.0f);
    EXPECT_EQ(Ebrin_permD(id + 1), 0.0f);
}

TEST(Ebrin, GettersAreYoltasStoredAveragesRoundedToFloat) {
    const auto bars = walk(400);
    for (const auto& [stride, count] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 5}, {8, 10}, {2, 7}, {1, 2}, {5, 1}, {1, 9}}) {
        SCOPED_TRACE(testing::Message() << stride << "x" << count);
        const std::int32_t id = 100 + stride * 20 + count;
        Ebrin_INIT(stride, count, id);
        Yolta y(1, stride, count, 80, 20, 5);
        auto both = [&](const Hlc& p, std::int32_t b) {
            Ebrin_DATA(p.high, p.low, p.close, b, id);
            y.store(p.high, p.low, p.close, b);
            const bool computed = Ebrin_CALC(b, id) == 1;
            y.calc(b);
            if (!computed) return;
            const yolta::YoltaBar& r = *y.bars().at(frame::positionOf(b));
            EXPECT_EQ(Ebrin_permK(id), static_cast<float>(r.averageK)) << "bar " << b;
            EXPECT_EQ(Ebrin_permD(id), static_cast<float>(r.averageD)) << "bar " << b;
        };
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            if (i % 11 == 5) both({bars[i].high - 0.5f, bars[i].low + 0.25f, bars[i].close}, b);  // forming
            both(bars[i], b);
            if (i % 29 == 28) both(bars[i / 2], static_cast<std::int32_t>(i / 2 + 1));  // an earlier bar again
        }
    }
}

TEST(Ebrin, WarmUpLeavesTheGettersAtZero) {
    // stride 2 x strideCount 7: bars 1 to 13 in warm-up, bar 14 the first computed.
    const auto bars = walk(20);
    Ebrin e(1, 2, 7);
    for (std::int32_t b = 1; b <= 14; ++b) {
        const auto& p = bars[static_cast<std::size_t>(b - 1)];
        e.store(p.high, p.low, p.close, b);
        const std::int32_t result = e.calc(b);
        if (b < 14) {
            EXPECT_EQ(result, 0) << "bar " << b;
            EXPECT_EQ(e.permK(), 0.0f);
            EXPECT_EQ(e.permD(), 0.0f);
            EXPECT_EQ(e.bars()[static_cast<std::size_t>(b - 1)].rawK, 0.0);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_NE(e.permK(), 0.0f);
        }
    }
}

TEST(Ebrin, AveragesAreThoseOfTheBarComputedLast) {
    const auto bars = walk(30);
    Ebrin e(1, 3, 5);
    Yolta y(2, 3, 5, 80, 20, 5);
    for (std::int32_t b = 1; b <= 20; ++b) {
        const auto& p = bars[static_cast<std::size_t>(b - 1)];
        e.store(p.high, p.low, p.close, b);
        y.store(p.high, p.low, p.close, b);
        e.calc(b);
        y.calc(b);
    }
    // Bar 18 recomputed with 20 records: lookback and partners from record 20, averages over 14-18.
    EXPECT_EQ(e.calc(18), 1);
    y.calc(18);
    const float k18 = static_cast<float>(y.bars()[17].averageK);
    const float d18 = static_cast<float>(y.bars()[17].averageD);
    EXPECT_EQ(e.permK(), k18);
    EXPECT_EQ(e.permD(), d18);
    EXPECT_NE(e.permK(), static_cast<float>(y.bars()[19].averageK));
    // Nothing computed (a bar in warm-up: 0; a bar without a record: -1): the averages of bar 18 stay.
    for (const auto& [b, result] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {14, 0}, {1, 0}, {0, -1}, {-5, -1}, {21, -1}, {std::numeric_limits<std::int32_t>::max(), -1}}) {
        EXPECT_EQ(e.calc(b), result) << "bar " << b;
        EXPECT_EQ(e.permK(), k18);
        EXPECT_EQ(e.permD(), d18);
    }
    // Parameters outside their domain compute nothing at all.
    for (const auto& [stride, count] : std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 4}, {4, 0}, {-1, -6}}) {
        Ebrin odd(3, stride, count);
        for (std::int32_t b = 1; b <= 10; ++b) {
            odd.store(10.0f, 9.0f, 9.5f, b);
            EXPECT_NE(odd.calc(b), 1);
        }
        EXPECT_EQ(odd.permK(), 0.0f);
    }
}

}  // namespace
