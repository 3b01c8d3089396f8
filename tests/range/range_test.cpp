// The rules of the two-bar range that the stop-line and range-threshold
// libraries share, run once against each of them: the warm-up table, the
// capture of the previous bar's low and high (forming bar, earlier bar,
// shifted series), the records a computation needs, and the cap. What only
// one library does is tested in its own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "dunra/dunra.h"
#include "fenco/fenco.h"
#include "range/two_bar_range.h"
#include "tests/support/fixture.h"

namespace {

// What a test needs to know of each library: how to build an instance for a
// window length, and one result it reads from a bar's stored statistics.
struct Dunra {
    using Instance = dunra::Dunra;
    static Instance make(std::int32_t rangeLength) { return Instance(1, rangeLength, 5, 3, false); }
    static float reading(const Instance& d, std::int32_t bar) { return d.line(bar, 2.0f); }
};

struct Fenco {
    using Instance = fenco::Fenco;
    static Instance make(std::int32_t rangeLength) { return Instance(1, rangeLength, false); }
    static float reading(const Instance& f, std::int32_t bar) { return f.threshold(bar, 1.5f); }
};

template <class Library>
class SharedRangeRules : public ::testing::Test {
protected:
    using Instance = typename Library::Instance;

    static void feed(Instance& i, const host::PriceBar& p, std::int32_t bar) {
        i.store(p.open, p.high, p.low, p.close, bar);
    }
    // Bars from..to of `bars`, each fed under its own number and computed.
    static void run(Instance& i, const std::vector<host::PriceBar>& bars, std::int32_t from, std::int32_t to) {
        for (std::int32_t b = from; b <= to; ++b) {
            feed(i, bars[static_cast<std::size_t>(b - 1)], b);
            i.calc(b);
        }
    }
    // The shared stored fields of every record and the prior prices, to tell
    // that a call changed nothing.
    static std::vector<float> snapshot(const Instance& i) {
        const range::PriorPrices& p = i.prior();
        std::vector<float> all = {static_cast<float>(p.lastCalcBar), p.priorLow, p.priorHigh, p.capturedLow,
                                  p.capturedHigh};
        for (std::size_t k = 0; k < i.bars().size(); ++k) {
            const auto& r = i.bars()[k];
            all.insert(all.end(), {r.range, r.rangeMean, r.rangeDeviation});
        }
        return all;
    }
};

struct LibraryNames {
    template <class Library>
    static std::string GetName(int) {
        return std::is_same<Library, Dunra>::value ? "dunra" : "fenco";
    }
};

using Libraries = ::testing::Types<Dunra, Fenco>;
TYPED_TEST_SUITE(SharedRangeRules, Libraries, LibraryNames);

TYPED_TEST(SharedRangeRules, WarmUpTable) {
    // Statistics are stored from bar max(6, rangeLength + 1) on; the first bar
    // that is ready is max(6, 2 x rangeLength + 1). Bar 1 is never computed;
    // from bar 2 on the range is stored, also in warm-up.
    const auto bars = fixture::walk(80);
    struct Case {
        std::int32_t rangeLength, statsFrom, firstReady;
    };
    for (const Case& c : {Case{30, 31, 61}, Case{1, 6, 6}, Case{2, 6, 6}, Case{3, 6, 7}, Case{5, 6, 11}}) {
        SCOPED_TRACE(testing::Message() << "rangeLength " << c.rangeLength);
        EXPECT_EQ(range::warmUpBars(c.rangeLength), c.firstReady - 1);
        auto instance = TypeParam::make(c.rangeLength);
        for (std::int32_t b = 1; b <= 80; ++b) {
            this->feed(instance, bars[static_cast<std::size_t>(b - 1)], b);
            EXPECT_EQ(instance.calc(b), b >= c.firstReady ? 1 : -1) << "bar " << b;
            const auto& r = instance.bars()[static_cast<std::size_t>(b - 1)];
            if (b == 1) {
                EXPECT_EQ(r.range, 0.0f);
                EXPECT_EQ(instance.prior().lastCalcBar, 0);
                continue;
            }
            EXPECT_GT(r.range, 0.0f) << "bar " << b;
            if (b < c.statsFrom) {
                EXPECT_EQ(r.rangeMean, 0.0f) << "bar " << b;
                EXPECT_EQ(r.rangeDeviation, 0.0f) << "bar " << b;
            } else if (b == c.statsFrom) {
                EXPECT_GT(r.rangeMean, 0.0f) << "bar " << b;
            }
        }
    }
}

TYPED_TEST(SharedRangeRules, FormingBarIsRecomputedFromTheSamePriorBar) {
    // An early state of bar 10 computed, then its final prices: the same
    // results as feeding the final prices once.
    const auto bars = fixture::walk(12);
    auto forming = TypeParam::make(2);
    auto once = TypeParam::make(2);
    this->run(forming, bars, 1, 9);
    const auto& p = bars[9];
    forming.store(p.open, p.high + 4.0f, p.low - 1.0f, p.close, 10);
    forming.calc(10);
    forming.store(p.open, p.high, p.low, p.close, 10);
    forming.calc(10);
    this->run(once, bars, 1, 10);
    EXPECT_EQ(this->snapshot(forming), this->snapshot(once));
    EXPECT_EQ(TypeParam::reading(forming, 10), TypeParam::reading(once, 10));
}

TYPED_TEST(SharedRangeRules, EarlierBarUsesTheLastCapture) {
    // After bars 1 to 10, CALC of an earlier bar captures nothing (it is not
    // above the latest): the prior prices are those of record 9, captured by
    // CALC(10). The bar after it then captures afresh.
    const auto bars = fixture::walk(12);
    for (std::int32_t earlier : {7, 6}) {
        SCOPED_TRACE(testing::Message() << "earlier bar " << earlier);
        auto instance = TypeParam::make(2);
        this->run(instance, bars, 1, 10);
        // Computed twice: the second CALC is not above the latest either.
        for (int time = 1; time <= 2; ++time) {
            instance.calc(earlier);
            EXPECT_EQ(instance.prior().priorLow, bars[8].low) << "time " << time;
            EXPECT_EQ(instance.prior().priorHigh, bars[8].high) << "time " << time;
            EXPECT_EQ(instance.prior().lastCalcBar, earlier);
        }
        instance.calc(earlier + 1);
        EXPECT_EQ(instance.prior().priorLow, bars[static_cast<std::size_t>(earlier - 1)].low);
        EXPECT_EQ(instance.prior().priorHigh, bars[static_cast<std::size_t>(earlier - 1)].high);
    }
}

TYPED_TEST(SharedRangeRules, ShiftedSeriesReadsOneRecordBack) {
    // Bars 1, 2, 3, 5: the fourth record carries bar 5, so CALC(4) is
    // shifted. It still captures record 3, but keeps the prior prices of
    // CALC(3) (record 2), takes the close two back from record 1, and writes
    // into the fourth record: max(12; 11.5; 5) - min(9.5; 10.5; 5) = 7.
    // Record 3 as the prior bar would give 13 - 5 = 8, record 2's close as
    // the one two back 12 - 9.5 = 2.5, an aligned reading 13 - 8 = 5.
    const host::PriceBar bars[] = {{10, 11, 9, 5}, {10, 12, 9.5f, 10}, {10, 13, 8, 11}, {10, 11.5f, 10.5f, 11}};
    const std::int32_t numbers[] = {1, 2, 3, 5};
    auto instance = TypeParam::make(2);
    for (int k = 0; k < 4; ++k) this->feed(instance, bars[k], numbers[k]);
    for (std::int32_t b = 1; b <= 3; ++b) instance.calc(b);
    EXPECT_EQ(instance.calc(4), -1);
    EXPECT_EQ(instance.prior().priorLow, 9.5f);
    EXPECT_EQ(instance.prior().priorHigh, 12.0f);
    EXPECT_EQ(instance.prior().capturedLow, 8.0f);
    EXPECT_EQ(instance.prior().capturedHigh, 13.0f);
    EXPECT_EQ(instance.bars()[3].range, 7.0f);
}

TYPED_TEST(SharedRangeRules, MissingRecordsComputeNothingAndChangeNothing) {
    struct Case {
        const char* why;
        std::vector<std::int32_t> feeds;
        std::int32_t bar;
    };
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t least = std::numeric_limits<std::int32_t>::min();
    const std::vector<Case> cases = {
        {"series starting at bar 4: shifted CALC(2) has no previous record", {4, 5}, 2},
        {"skipped bar 3: shifted CALC(2) has no previous record", {1, 3}, 2},
        {"skipped bar 3: shifted CALC(3) has no record two back", {1, 2, 4}, 3},
        {"bar 1 has no bar before it", {1, 2, 3}, 1},
        {"bar 0", {1, 2, 3}, 0},
        {"a negative bar", {1, 2, 3}, -1},
        {"a bar after the last record", {1, 2, 3}, 4},
        {"the largest bar number", {1, 2, 3}, big},
        {"the least bar number", {1, 2, 3}, least},
    };
    const auto bars = fixture::walk(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto instance = TypeParam::make(2);
        for (std::int32_t b : c.feeds) this->feed(instance, bars[static_cast<std::size_t>(b - 1)], b);
        const auto before = this->snapshot(instance);
        EXPECT_EQ(instance.calc(c.bar), -1);
        EXPECT_EQ(this->snapshot(instance), before);
    }
}

TYPED_TEST(SharedRangeRules, NonPositiveAndNotANumberPricesStayInsideTheSeries) {
    // Computed as given: nothing but the records of the series is read.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto instance = TypeParam::make(2);
    const float prices[] = {nan, 0.0f, -3.0f, 5.0f, nan, -1.0f, 2.0f, 0.0f, 1.0f};
    for (std::int32_t b = 1; b <= 9; ++b) {
        const float p = prices[b - 1];
        instance.store(p, p, p, p, b);
        instance.calc(b);
        TypeParam::reading(instance, b);
    }
    EXPECT_EQ(instance.prior().lastCalcBar, 9);
}

TEST(CapRange, ComparesWithTheFactorAndCapsAtAFixedMultipleOfThePreviousMean) {
    struct Case {
        float range, previousMean, factor, capped;
        const char* why;
    };
    const Case cases[] = {
        {9.0f, 0.0f, 1.75f, 9.0f, "no previous mean: no cap"},
        {9.0f, -1.0f, 1.75f, 9.0f, "a negative previous mean: no cap"},
        {4.0f, 2.0f, 2.0f, 4.0f, "at the bound: not above it"},
        {3.5078125f, 2.0f, 1.75f, 3.5f, "above the bound: 1.75 x the mean"},
        {9.0f, 2.875f, 1.75f, 5.03125f, "the fixtures' bar 9: 2.875 x 1.75"},
        {3.875f, 2.0f, 2.0f, 3.875f, "a larger factor: compared with 4, not capped"},
        {4.5f, 2.0f, 2.0f, 3.5f, "a larger factor: capped at 1.75 x the mean all the same"},
    };
    for (const Case& c : cases) EXPECT_EQ(range::capRange(c.range, c.previousMean, c.factor), c.capped) << c.why;
}

// The recent ranges hold, for every position they answer for, the value
// last kept there, and answer a window in one run: checked against a plain
// map of every range kept, through runs in order, a bar computed again, an
// earlier bar, a skipped position and a clearing.
TEST(RecentRanges, AnswerOnlyWhatWasLastKeptAtEachPosition) {
    constexpr std::int32_t kLength = 6;
    range::RecentRanges recent(kLength);
    std::map<std::int64_t, float> kept;
    std::mt19937 rng(11);
    std::int64_t next = 1;
    std::int64_t answered = 0;
    for (int step = 0; step < 20000; ++step) {
        const int move = static_cast<int>(rng() % 100);
        std::int64_t position = next;
        if (move < 8 && next > 2) position = next - 1;                    // the same bar again
        else if (move < 12 && next > 10) position = next - 1 - rng() % 9;  // an earlier bar
        else if (move < 15) position = next + 1;                          // a position skipped
        if (move == 99) {
            recent.clear();
            kept.clear();
        }
        const float value = static_cast<float>(rng() % 1000) / 8.0f;
        recent.keep(position, value);
        kept[position] = value;
        next = std::max(next, position + 1);
        for (std::int64_t count = 0; count <= kLength + 1; ++count) {
            for (std::int64_t back = 0; back <= 2; ++back) {
                const std::int64_t first = position - back - count;
                const float* run = recent.run(first, count);
                if (run == nullptr) continue;
                ++answered;
                for (std::int64_t k = 0; k < count; ++k) {
                    const auto it = kept.find(first + k);
                    ASSERT_NE(it, kept.end()) << "position " << first + k << " was never kept";
                    ASSERT_EQ(run[k], it->second) << "position " << first + k;
                }
            }
        }
    }
    // Runs in order are answered from here, not left to the records.
    EXPECT_GT(answered, 20000 * kLength);
}

// The sums over a run give the bits of the same additions one at a time.
TEST(RecentRanges, SumsOverARunAreThePlainSums) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> price(0.0f, 50.0f);
    for (std::int64_t count = 0; count <= 40; ++count) {
        std::vector<float> values(static_cast<std::size_t>(count));
        for (float& v : values) v = price(rng);
        if (count > 3) values[3] = std::numeric_limits<float>::infinity();
        const float start = price(rng), about = price(rng);
        float sum = start, squares = start;
        for (float v : values) {
            sum += v;
            const float d = v - about;
            squares += d * d;
        }
        const float fastSum = frame::addInOrder(start, values.data(), count);
        const float fastSquares = frame::addSquaresInOrder(start, values.data(), count, about);
        EXPECT_EQ(std::memcmp(&fastSum, &sum, sizeof sum), 0) << count << " values";
        EXPECT_EQ(std::memcmp(&fastSquares, &squares, sizeof squares), 0) << count << " values";
    }
}

}  // namespace
