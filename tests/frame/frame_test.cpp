// The frame every library is built on: the storage rule of the bar series,
// the registry's replace-and-append, boolean argument slots and the
// exception barrier of the exports.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "frame/bar_series.h"
#include "frame/export_helpers.h"
#include "frame/registry.h"

namespace {

// derived stands in for the values a library computes and keeps beside the prices. It starts at 0
// in a newly built record, so a test can tell a fresh append from an overwrite of an existing
// record.
struct Record : frame::PriceBar {
    using PriceBar::PriceBar;
    int derived = 0;
};

// Only the bar number and close vary between cases. The storage test uses the close for high and
// low as well and sets open to 0.
struct Feed {
    std::int32_t bar;
    float close;
};

struct StorageCase {
    const char* name;
    std::vector<Feed> feeds;
    std::vector<std::int32_t> barNumbers;  // of the records afterwards, by position
    std::vector<float> closes;
};

class StorageRule : public ::testing::TestWithParam<StorageCase> {};

TEST_P(StorageRule, KeepsTheRecordsTheHostExpects) {
    const StorageCase& c = GetParam();
    frame::BarSeries<Record> series;
    // The same feeds through storeFrom(), which makes an appended record in
    // place: the same outcome for every bar, the same records.
    frame::BarSeries<Record> madeInPlace;
    for (const Feed& f : c.feeds) {
        const frame::Stored stored = series.store(Record(0, f.close, f.close, f.close, f.bar));
        EXPECT_EQ(madeInPlace.storeFrom(f.bar, 0.0f, f.close, f.close, f.close, f.bar), stored) << "bar " << f.bar;
    }
    for (const frame::BarSeries<Record>* s : {&series, &madeInPlace}) {
        ASSERT_EQ(s->size(), c.barNumbers.size());
        for (std::size_t p = 0; p < s->size(); ++p) {
            EXPECT_EQ(s->at(static_cast<std::int64_t>(p))->bar, c.barNumbers[p]) << "position " << p;
            EXPECT_EQ(s->at(static_cast<std::int64_t>(p))->close, c.closes[p]) << "position " << p;
        }
    }
}

// Each new bar is judged against the last record, not the highest bar seen. In
// BarOneAgainAppendsSecondRun the second bar 1 appends although bar 3 precedes it, and bar 2 then
// appends because the last record is now bar 1. In FirstBarOtherThanOneStartsThere, bar 7 opens
// the series, the second 8 replaces close 11 with 12, and bar 6 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Frame, StorageRule,
    ::testing::Values(
        StorageCase{"InOrder", {{1, 10}, {2, 11}, {3, 12}}, {1, 2, 3}, {10, 11, 12}},
        StorageCase{"FormingBarKeepsLatestPrices", {{1, 10}, {2, 11}, {3, 12}, {3, 13}, {3, 14}}, {1, 2, 3}, {10, 11, 14}},
        StorageCase{"LateBarDropped", {{1, 10}, {2, 11}, {3, 12}, {2, 99}}, {1, 2, 3}, {10, 11, 12}},
        StorageCase{"SkippedNumbersNotFilled", {{1, 10}, {2, 11}, {5, 12}}, {1, 2, 5}, {10, 11, 12}},
        StorageCase{"BarOneAgainAppendsSecondRun", {{1, 10}, {2, 11}, {3, 12}, {1, 20}, {2, 21}}, {1, 2, 3, 1, 2}, {10, 11, 12, 20, 21}},
        StorageCase{"RepeatedBarOneAppends", {{1, 10}, {1, 11}}, {1, 1}, {10, 11}},
        StorageCase{"FirstBarOtherThanOneStartsThere", {{7, 10}, {8, 11}, {8, 12}, {6, 13}}, {7, 8}, {10, 12}}),
    [](const auto& info) { return info.param.name; });

TEST(BarSeries, OverwriteKeepsDerivedFieldsAndBarNumber) {
    frame::BarSeries<Record> series;
    series.store(Record(1, 2, 0.5f, 1.5f, 1));
    series.last()->derived = 42;
    // The last record already carries bar 1, yet the result is an append. The 42 stays with the
    // older record and last() now points at a new one.
    EXPECT_EQ(series.store(Record(3, 4, 2.5f, 3.5f, 1)), frame::Stored::Appended);
    series.last()->derived = 7;
    EXPECT_EQ(series.store(Record(5, 6, 4.5f, 5.5f, 1)), frame::Stored::Appended);  // bar 1 always appends
    EXPECT_EQ(series.store(Record(5, 6, 4.5f, 5.5f, 2)), frame::Stored::Appended);
    series.last()->derived = 9;
    // An equal bar number above 1 takes the overwrite path: the four prices are replaced in the
    // existing record, so the 9 set just before must survive. Computed state carried from one tick
    // of a forming bar to the next depends on this.
    EXPECT_EQ(series.store(Record(7, 8, 6.5f, 7.5f, 2)), frame::Stored::Overwritten);
    const Record& r = *series.last();
    EXPECT_EQ(r.open, 7);
    EXPECT_EQ(r.high, 8);
    EXPECT_EQ(r.low, 6.5f);
    EXPECT_EQ(r.close, 7.5f);
    EXPECT_EQ(r.bar, 2);
    EXPECT_EQ(r.derived, 9);
}

TEST(BarSeries, AccessOutsideTheSeriesGivesNoRecord) {
    frame::BarSeries<Record> series;
    EXPECT_EQ(series.last(), nullptr);
    EXPECT_EQ(series.at(0), nullptr);
    EXPECT_FALSE(series.holds(0));
    series.store(Record(1, 1, 1, 1, 1));
    series.store(Record(1, 1, 1, 1, 2));
    EXPECT_TRUE(series.holds(1));
    EXPECT_NE(series.at(1), nullptr);
    // With two records the valid positions are 0 and 1, so -1 and 2 are the nearest misses on
    // either side. The 64-bit extremes show that the bounds check neither narrows the position nor
    // wraps it.
    for (std::int64_t p : {std::int64_t{-1}, std::int64_t{2}, INT64_MAX, INT64_MIN}) {
        EXPECT_FALSE(series.holds(p)) << "position " << p;
        EXPECT_EQ(series.at(p), nullptr) << "position " << p;
    }
}

TEST(BarSeries, HostBarNumberNamesThePositionBefore) {
    // Bars 1, 2, 5: CALC(n) addresses the n-th record, position n - 1,
    // whichever bar number it carries.
    frame::BarSeries<Record> series;
    for (std::int32_t b : {1, 2, 5}) series.store(Record(1, 1, 1, 1, b));
    EXPECT_EQ(series.at(frame::positionOf(1))->bar, 1);
    EXPECT_EQ(series.at(frame::positionOf(3))->bar, 5);
    // No bar number outside 1 ... size() names a record, and the 32-bit
    // extremes convert without overflow.
    EXPECT_EQ(frame::positionOf(INT32_MIN), std::int64_t{INT32_MIN} - 1);
    EXPECT_EQ(frame::positionOf(INT32_MAX), std::int64_t{INT32_MAX} - 1);
    // Bar number 4 maps to position 3, one past the three records, and finds nothing even though a
    // record with the higher bar number 5 exists.
    for (std::int32_t b : {0, -1, 4, INT32_MAX, INT32_MIN}) EXPECT_EQ(series.at(frame::positionOf(b)), nullptr) << "bar " << b;
}

TEST(BarSeries, RecordsNeverMoveWhenTheSeriesGrows) {
    frame::BarSeries<Record> series;
    series.store(Record(1, 1, 1, 1, 1));
    // This pointer is held across thousands of appends. Storage that reallocated and moved its
    // elements would leave it dangling.
    const Record* first = series.at(0);
    for (std::int32_t b = 2; b < 5000; ++b) series.store(Record(1, 1, 1, 1, b));
    EXPECT_EQ(series.at(0), first);
}

TEST(BarSeries, RecordsStayPutAcrossBlocksTruncationAndMoves) {
    // Enough records for many blocks, the later ones of the largest size.
    constexpr std::int32_t kCount = 5 * 1024 + 77;
    frame::BarSeries<Record> series;
    // Each address is noted right after its append and compared only once all 5197 records are in,
    // so a move at any later growth step would show up.
    std::vector<const Record*> where;
    for (std::int32_t b = 1; b <= kCount; ++b) {
        series.store(Record(0, 0, 0, static_cast<float>(b), b));
        where.push_back(series.last());
    }
    for (std::int32_t p = 0; p < kCount; ++p) {
        ASSERT_EQ(series.at(p), where[static_cast<std::size_t>(p)]) << "position " << p;
        ASSERT_EQ(series.at(p)->bar, p + 1) << "position " << p;
    }
    // A moved series keeps its records where they were.
    frame::BarSeries<Record> moved(std::move(series));
    EXPECT_EQ(moved.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(moved.at(kCount - 1), where.back());
    // Records dropped by a truncation leave their room to the next appends;
    // the records kept do not move.
    moved.truncate(3);
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_FALSE(moved.holds(3));
    moved.store(Record(0, 0, 0, 99, 4));
    EXPECT_EQ(moved.at(2), where[2]);
    // Close 99 rather than 4 proves that position 3 holds the new record and not the one dropped
    // by the truncation.
    EXPECT_EQ(moved.at(3)->close, 99);
    EXPECT_EQ(moved.at(3)->derived, 0);
}

struct WalkCase {
    const char* name;
    std::size_t first, end;
};

class ForEach : public ::testing::TestWithParam<WalkCase> {};

// Window loops walk the records in place, chunk by chunk: every record of
// the range exactly once, oldest first (newest first backward), wherever the
// chunk and block boundaries fall.
TEST_P(ForEach, VisitsEveryRecordOfTheRangeInOrder) {
    const WalkCase& c = GetParam();
    frame::BarSeries<Record> series;
    for (std::int32_t b = 1; b <= 3000; ++b) series.store(Record(0, 0, 0, 0, b));
    std::vector<std::int32_t> seen;
    // The range is half-open and counted in positions, while bar numbers start at 1. For first 3
    // and end 30 the visit yields 27 records, bars 4 to 30, so the k-th one seen must be bar first
    // + k + 1.
    series.forEach(c.first, c.end, [&](const Record& r) { seen.push_back(r.bar); });
    ASSERT_EQ(seen.size(), c.end - c.first);
    for (std::size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k], static_cast<std::int32_t>(c.first + k + 1));
    std::vector<std::int32_t> backward;
    // The backward walk takes the same first and end in the same order; only the visiting
    // direction changes.
    series.forEachBackward(c.first, c.end, [&](const Record& r) { backward.push_back(r.bar); });
    EXPECT_EQ(backward, std::vector<std::int32_t>(seen.rbegin(), seen.rend()));
}

// Taken from the class so that the boundary cases follow the real chunk size. The subtractions
// below are unsigned and need a chunk of at least 30 records, and kChunk + 30 must stay within the
// 3000 stored.
constexpr std::size_t kChunk = frame::BarSeries<Record>::kChunk;

INSTANTIATE_TEST_SUITE_P(
    Frame, ForEach,
    ::testing::Values(WalkCase{"Empty", 10, 10}, WalkCase{"WithinOneChunk", 3, 30},
                      WalkCase{"EndsAtAChunkEnd", kChunk - 30, kChunk},
                      WalkCase{"StartsAtAChunkStart", kChunk, kChunk + 30},
                      WalkCase{"AcrossOneBoundary", kChunk - 5, kChunk + 25},
                      WalkCase{"OneRecordEachSideOfABoundary", kChunk - 1, kChunk + 1},
                      WalkCase{"AcrossBlocks", 100, 2900}, WalkCase{"Everything", 0, 3000}),
    [](const auto& info) { return info.param.name; });

// Records with a destructor of their own are destroyed exactly once: by a
// truncation or with the series.
struct Counted : frame::PriceBar {
    static inline int alive = 0;
    explicit Counted(std::int32_t bar) noexcept : PriceBar(0, 0, 0, 0, bar) { ++alive; }
    Counted(const Counted& other) noexcept : PriceBar(other) { ++alive; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --alive; }
};

TEST(BarSeries, DestroysEveryRecordOnce) {
    {
        frame::BarSeries<Counted> series;
        for (std::int32_t b = 1; b <= 700; ++b) series.store(Counted(b));
        EXPECT_EQ(Counted::alive, 700);
        series.truncate(1);
        EXPECT_EQ(Counted::alive, 1);
        for (std::int32_t b = 2; b <= 300; ++b) series.store(Counted(b));
        EXPECT_EQ(Counted::alive, 300);
        frame::BarSeries<Counted> other;
        other.store(Counted(1));
        // The target's own single record must be destroyed and the 300 taken over without copies:
        // a leaked record would give 301. When the scope ends, the moved-from series must not
        // destroy them again, or the count would fall below 0.
        other = std::move(series);
        EXPECT_EQ(Counted::alive, 300);
    }
    EXPECT_EQ(Counted::alive, 0);
}

// replace receives no separate key, so the identifier comes from the instance itself. tag tells
// two instances with the same identifier apart.
struct Instance {
    Instance(std::int32_t id, int tag) : id(id), tag(tag) {}
    std::int32_t id;
    int tag;
};

TEST(Registry, FindsByIdentifierAndReplacesInPlaceOfOrder) {
    frame::Registry<Instance> registry;
    for (std::int32_t id : {0, -1, 7}) registry.replace(std::make_unique<Instance>(id, id * 10));
    EXPECT_EQ(registry.find(0)->tag, 0);
    EXPECT_EQ(registry.find(-1)->tag, -10);
    EXPECT_EQ(registry.find(5), nullptr);

    // Re-creating the first leaves the others reachable and unchanged.
    const Instance* minusOne = registry.find(-1);
    // The registry owns its instances, so pointers to the former instance 0 must not be used after
    // this call. The size staying at 3 shows a replacement, not a second entry.
    registry.replace(std::make_unique<Instance>(0, 99));
    EXPECT_EQ(registry.size(), 3u);
    EXPECT_EQ(registry.find(0)->tag, 99);
    EXPECT_EQ(registry.find(-1), minusOne);
    EXPECT_EQ(registry.find(7)->tag, 70);
}

TEST(Exports, BooleanSlotKeepsOnlyTheLowestByte) {
    EXPECT_FALSE(frame::boolArg(0));
    EXPECT_TRUE(frame::boolArg(1));
    // 256 is 0x100, whose low byte is 0, while 257 is 0x101 with low byte 1. Likewise -1 has every
    // bit set, and -256 ends in a zero byte.
    EXPECT_FALSE(frame::boolArg(256));
    EXPECT_TRUE(frame::boolArg(257));
    EXPECT_TRUE(frame::boolArg(-1));
    EXPECT_FALSE(frame::boolArg(-256));
}

TEST(Exports, NoExceptionLeavesAnExport) {
    frame::Registry<Instance> registry;
    EXPECT_EQ(frame::initInstance(registry, [] { return std::make_unique<Instance>(3, 1); }), 1);
    // A build that runs out of memory reports 0 and leaves the old instance.
    EXPECT_EQ(frame::initInstance(registry, []() -> std::unique_ptr<Instance> { throw std::bad_alloc(); }), 0);
    ASSERT_NE(registry.find(3), nullptr);
    EXPECT_EQ(registry.find(3)->tag, 1);

    // The third argument is returned when the identifier is unknown and the fourth when the
    // callback throws. The shorter form used for the float getter has a single fallback value.
    EXPECT_EQ(frame::withInstance(registry, 4, -1, 0, [](Instance&) { return 1; }), -1);
    EXPECT_EQ(frame::withInstance(registry, 3, -1, 0, [](Instance&) -> int { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(frame::withInstance(registry, 3, -42.0f, [](Instance&) -> float { throw std::runtime_error("x"); }), -42.0f);
    EXPECT_EQ(frame::withInstance(registry, 3, -1, 0, [](Instance& i) { return i.tag; }), 1);
}

}  // namespace
