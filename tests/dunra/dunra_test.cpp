// The stop-line library: a hand-worked fixture checked bar by bar, then what
// is its own: the storage rule with its restart, the lines of a flat series
// and the getters' -42 rules. The warm-up table and the capture of the
// previous bar's low and high are shared with fenco (tests/range).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dunra/dunra.h"
#include "dunra/exports.h"
#include "tests/support/fixture.h"

namespace {

using dunra::Dunra;

void feed(Dunra& d, const host::PriceBar& b, std::int32_t bar) { d.store(b.open, b.high, b.low, b.close, bar); }

TEST(Dunra, HandWorkedFixtureThroughTheExports) {
    const auto bars = fixture::bars("fixtures/range/bars.csv");
    const auto expected = fixture::table("fixtures/dunra/expected.csv");
    ASSERT_EQ(bars.size(), expected.size());
    const std::int32_t id = 31;
    ASSERT_EQ(Dunra_INIT(2, 3, 2, 0, id), 1);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& row = expected[i];
        const std::int32_t n = fixture::integer(row, "bar");
        ASSERT_EQ(Dunra_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, n, id), 1);
        EXPECT_EQ(Dunra_CALC(n, id), fixture::integer(row, "calc")) << "bar " << n;
        const float x[3] = {0.0f, 1.0f, 2.0f};
        for (int m = 0; m < 3; ++m) {
            const float line = fixture::number(row, "line" + std::to_string(m));
            EXPECT_EQ(Dunra_Dev1(n, x[m], id), line) << "bar " << n << " x " << x[m];
            EXPECT_EQ(Dunra_Dev2(n, x[m], id), line);
            EXPECT_EQ(Dunra_Dev3(n, x[m], id), line);
            EXPECT_EQ(Dunra_Warn(n, x[m], id), line);
        }
    }

    // The same bars on the instance class, for the stored fields.
    Dunra d(1, 2, 3, 2, false);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        feed(d, bars[i], static_cast<std::int32_t>(i + 1));
        d.calc(static_cast<std::int32_t>(i + 1));
        const auto& r = d.bars()[i];
        const auto& row = expected[i];
        EXPECT_EQ(r.extreme, fixture::number(row, "extreme")) << "bar " << i + 1;
        EXPECT_EQ(r.range, fixture::number(row, "range")) << "bar " << i + 1;
        EXPECT_EQ(r.rangeMean, fixture::number(row, "mean")) << "bar " << i + 1;
        EXPECT_EQ(r.rangeDeviation, fixture::number(row, "deviation")) << "bar " << i + 1;
        EXPECT_EQ(r.isLong, fixture::integer(row, "long") == 1) << "bar " << i + 1;
    }
}

TEST(Dunra, IdenticalBarsGiveLinesAtThePrice) {
    Dunra d(1, 3, 4, 2, false);
    for (std::int32_t b = 1; b <= 20; ++b) {
        d.store(7.5f, 7.5f, 7.5f, 7.5f, b);
        d.calc(b);
        if (b >= 2) {
            EXPECT_EQ(d.line(b, 3.0f), 7.5f) << "bar " << b;
            EXPECT_EQ(d.bars()[b - 1].range, 0.0f);
        }
    }
}

TEST(Dunra, WarnReportsAZeroLineAsNoLine) {
    // Fixture bar 8 is short with extreme 11, mean 2.875, deviation 0.375: multiplier -37 puts the
    // line at 11 + (-37 * 0.375 + 2.875) = 11 - 11 = 0 exactly.
    const auto bars = fixture::bars("fixtures/range/bars.csv");
    const std::int32_t id = 32;
    Dunra_INIT(2, 3, 2, 0, id);
    for (std::int32_t b = 1; b <= 8; ++b) {
        const auto& p = bars[b - 1];
        Dunra_DATA(p.open, p.high, p.low, p.close, b, id);
        Dunra_CALC(b, id);
    }
    EXPECT_EQ(Dunra_Dev1(8, -37.0f, id), 0.0f);
    EXPECT_EQ(Dunra_Dev3(8, -37.0f, id), 0.0f);
    EXPECT_EQ(Dunra_Warn(8, -37.0f, id), -42.0f);
    // An unknown identifier gives -42 from every getter.
    EXPECT_EQ(Dunra_Warn(8, 1.0f, id + 1000), -42.0f);
    EXPECT_EQ(Dunra_Dev2(8, 1.0f, id + 1000), -42.0f);
}

TEST(Dunra, BarOneAfterLaterBarsRestartsTheSeries) {
    const auto bars = fixture::walk(12);
    Dunra d(1, 2, 3, 2, false);
    for (std::int32_t b = 1; b <= 10; ++b) {
        feed(d, bars[b - 1], b);
        d.calc(b);
    }
    d.store(1, 2, 0.5f, 1.5f, 1);
    ASSERT_EQ(d.bars().size(), 1u);
    EXPECT_EQ(d.bars()[0].high, 2.0f);
    EXPECT_EQ(d.bars()[0].extreme, 0.0f);
    EXPECT_EQ(d.prior().lastCalcBar, 10);

    // Bar 2 is not above lastCalcBar: nothing is captured, and bar 2 needs no prior prices.
    const float capturedLow = d.prior().capturedLow;
    d.store(1.5f, 3, 1, 2.5f, 2);
    d.calc(2);
    EXPECT_EQ(d.prior().lastCalcBar, 2);
    EXPECT_EQ(d.prior().capturedLow, capturedLow);
    EXPECT_EQ(d.bars()[1].range, 2.0f);  // 3 - 1

    // From bar 3 on the computation is that of a fresh series.
    Dunra fresh(2, 2, 3, 2, false);
    fresh.store(1, 2, 0.5f, 1.5f, 1);
    fresh.store(1.5f, 3, 1, 2.5f, 2);
    fresh.calc(2);
    for (std::int32_t b = 3; b <= 8; ++b) {
        feed(d, bars[b - 1], b);
        feed(fresh, bars[b - 1], b);
        EXPECT_EQ(d.calc(b), fresh.calc(b));
        EXPECT_EQ(d.line(b, 1.5f), fresh.line(b, 1.5f)) << "bar " << b;
    }
}

TEST(Dunra, StorageRuleCases) {
    Dunra d(1, 2, 3, 2, false);
    d.store(1, 1, 1, 1, 1);
    d.store(2, 2, 2, 2, 1);  // bar 1 forming: overwrite
    ASSERT_EQ(d.bars().size(), 1u);
    EXPECT_EQ(d.bars()[0].close, 2.0f);
    d.store(3, 3, 3, 3, 2);
    d.store(4, 4, 4, 4, 4);  // a jump is not filled in
    d.store(5, 5, 5, 5, 3);  // late: ignored
    ASSERT_EQ(d.bars().size(), 3u);
    EXPECT_EQ(d.bars()[2].bar, 4);
    EXPECT_EQ(d.bars()[2].close, 4.0f);
}

TEST(Dunra, BarsWithoutARecordReadNoLine) {
    const std::int32_t id = 34;
    Dunra_INIT(3, 3, 2, 0, id);
    EXPECT_EQ(Dunra_CALC(1, id), -1);
    for (std::int32_t b : {0, -1, 5, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(Dunra_CALC(b, id), -1);
        EXPECT_EQ(Dunra_Warn(b, 1.0f, id), -42.0f);
        EXPECT_EQ(Dunra_Dev3(b, 1.0f, id), -42.0f);
    }
}

// The plain mean close: the sum from 0 of the closes of the records ending
// with the one at `position`, at most `length` of them (at least 1), added
// oldest first, over their number.
float plainCloseAverage(const frame::BarSeries<dunra::DunraBar>& series, std::int64_t position, std::int32_t length) {
    const std::int64_t wanted = length < 1 ? 1 : length;
    const std::int64_t m = position + 1 < wanted ? position + 1 : wanted;
    float sum = 0.0f;
    for (std::int64_t p = position - m + 1; p <= position; ++p) sum += series[static_cast<std::size_t>(p)].close;
    return sum / static_cast<float>(m);
}

// Both averages, walked in place within a chunk or chunk by chunk, are bit
// for bit the two plain averages, for either length the longer, equal
// lengths, lengths below 1 or beyond the series, at positions near the
// start, inside a chunk and across chunks.
TEST(Dunra, CloseAveragesAreThePlainAverages) {
    frame::BarSeries<dunra::DunraBar> series;
    std::uint32_t state = 12345;
    for (std::int32_t b = 1; b <= 300; ++b) {
        state = state * 1664525u + 1013904223u;
        // Closes of varied magnitude, so that the order of the sums shows.
        const float close = static_cast<float>(state >> 8) / 1024.0f * ((b % 7 == 0) ? 1e-3f : 1.0f);
        series.append(dunra::DunraBar(close, close, close, close, b));
    }
    const std::int32_t lengths[][2] = {{10, 20}, {20, 10}, {7, 7}, {1, 30}, {0, 5}, {-3, 0}, {64, 65}, {200, 3}, {500, 499}};
    const std::int64_t positions[] = {0, 1, 4, 9, 19, 63, 64, 70, 127, 128, 199, 299};
    for (const auto& l : lengths) {
        for (std::int64_t p : positions) {
            const dunra::CloseAverages a = dunra::closeAverages(series, p, l[0], l[1]);
            const float first = plainCloseAverage(series, p, l[0]);
            const float second = plainCloseAverage(series, p, l[1]);
            EXPECT_EQ(std::memcmp(&a.first, &first, sizeof first), 0) << "lengths " << l[0] << "," << l[1] << " at " << p;
            EXPECT_EQ(std::memcmp(&a.second, &second, sizeof second), 0) << "lengths " << l[0] << "," << l[1] << " at " << p;
        }
    }
}

}  // namespace
