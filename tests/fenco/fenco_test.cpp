// The range-threshold library: a hand-worked fixture checked bar by bar,
// then what is its own: thresholds through warm-up, the cap after the
// statistics, and a second run of bar 1 behind the first. The warm-up table
// and the capture of the previous bar's low and high are shared with dunra
// (tests/range).
#include <gtest/gtest.h>

#include <limits>

#include "fenco/fenco.h"
#include "fenco/exports.h"
#include "tests/support/fixture.h"

namespace {

using fenco::Fenco;

void run(Fenco& f, const std::vector<host::PriceBar>& bars, std::int32_t from, std::int32_t to) {
    for (std::int32_t b = from; b <= to; ++b) {
        const auto& p = bars[b - 1];
        f.store(p.open, p.high, p.low, p.close, b);
        f.calc(b);
    }
}

TEST(Fenco, HandWorkedFixtureThroughTheExports) {
    const auto bars = fixture::bars("fixtures/range/bars.csv");
    const auto expected = fixture::table("fixtures/fenco/expected.csv");
    ASSERT_EQ(bars.size(), expected.size());
    const std::int32_t id = -5;
    ASSERT_EQ(Fenco_INIT(2, 1, id), 1);
    Fenco f(1, 2, false);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& row = expected[i];
        const std::int32_t n = fixture::integer(row, "bar");
        ASSERT_EQ(Fenco_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, n, id), 1);
        EXPECT_EQ(Fenco_CALC(n, id), fixture::integer(row, "calc")) << "bar " << n;
        EXPECT_EQ(Fenco_Val(n, 0.0f, id), fixture::number(row, "val0")) << "bar " << n;
        EXPECT_EQ(Fenco_Val(n, 1.0f, id), fixture::number(row, "val1")) << "bar " << n;
        EXPECT_EQ(Fenco_Val(n, 2.0f, id), fixture::number(row, "val2")) << "bar " << n;

        f.store(bars[i].open, bars[i].high, bars[i].low, bars[i].close, n);
        f.calc(n);
        const auto& r = f.bars()[i];
        EXPECT_EQ(r.range, fixture::number(row, "range")) << "bar " << n;
        EXPECT_EQ(r.rangeMean, fixture::number(row, "mean")) << "bar " << n;
        EXPECT_EQ(r.rangeDeviation, fixture::number(row, "deviation")) << "bar " << n;
    }
    // A negative multiplier enters the formula unchanged: bar 8, 2.875 - 3 * 0.375.
    EXPECT_EQ(Fenco_Val(8, -3.0f, id), 1.75f);
    EXPECT_EQ(Fenco_Val(8, 1.0f, id + 1), -1.0f);  // unknown identifier
}

TEST(Fenco, ThresholdIsZeroThroughWarmUp) {
    // Mean and deviation stay 0 until the statistics run, from bar
    // max(6, rangeLength + 1): every multiplier reads 0, at bar 1 too.
    const auto bars = fixture::walk(40);
    for (const int length : {30, 1, 2, 3}) {
        Fenco f(1, length, false);
        const int statsFrom = std::max(6, length + 1);
        for (std::int32_t b = 1; b < statsFrom; ++b) {
            const auto& p = bars[b - 1];
            f.store(p.open, p.high, p.low, p.close, b);
            f.calc(b);
            EXPECT_EQ(f.threshold(b, 5.0f), 0.0f) << "rangeLength " << length << " bar " << b;
            EXPECT_EQ(f.threshold(b, -2.0f), 0.0f) << "rangeLength " << length << " bar " << b;
        }
    }
}

TEST(Fenco, LengthOneThresholdIsTheUncappedRange) {
    // Window of one: deviation 0 and the mean is this bar's own range, even when the stored range is capped.
    const auto bars = fixture::walk(40);
    Fenco f(1, 1, false);
    run(f, bars, 1, 5);
    for (std::int32_t b = 6; b <= 40; ++b) {
        const auto& p = bars[b - 1];
        f.store(p.open, p.high, p.low, p.close, b);
        f.calc(b);
        const float lo = std::min({bars[b - 2].low, p.low, bars[b - 3].close});
        const float hi = std::max({bars[b - 2].high, p.high, bars[b - 3].close});
        EXPECT_EQ(f.bars()[b - 1].rangeDeviation, 0.0f);
        EXPECT_EQ(f.threshold(b, 3.0f), hi - lo) << "bar " << b;
        EXPECT_EQ(f.threshold(b, -2.0f), hi - lo);
    }
}

TEST(Fenco, SecondRunOfBarOneIsAddressedByPosition) {
    const auto bars = fixture::walk(12);
    Fenco f(1, 2, false);
    run(f, bars, 1, 8);
    f.store(100, 101, 99, 100, 1);
    f.store(100, 102, 99.5f, 101, 2);
    ASSERT_EQ(f.bars().size(), 10u);
    EXPECT_EQ(f.bars()[8].bar, 1);
    // CALC(2) computes position 1, the second record, which belongs to the first run.
    Fenco reference(2, 2, false);
    run(reference, bars, 1, 8);
    f.calc(2);
    reference.calc(2);
    EXPECT_EQ(f.bars()[1].range, reference.bars()[1].range);
}

TEST(Fenco, BarsWithoutARecordReadNoThreshold) {
    const std::int32_t id = 77;
    Fenco_INIT(3, 0, id);
    for (std::int32_t b : {0, -1, 2, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(Fenco_CALC(b, id), -1);
        EXPECT_EQ(Fenco_Val(b, 1.0f, id), -1.0f);
    }
}

}  // namespace
