// The swing marks: the outside-bar flags, the event table row by row, the
// withdrawal walk, and the distances to the latest marks and their reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "talvo/swing_marks.h"

namespace {

using talvo::EventMarks;
using talvo::SwingEventView;
using talvo::SwingMarks;
using talvo::TalvoBar;
using talvo::TalvoPivot;
using talvo::TalvoSeries;

// n bars whose high at position p is 100 + p and low 50 + p, so a filed
// pivot's price names its position.
TalvoSeries numbered(std::size_t n) {
    TalvoSeries s;
    for (std::size_t p = 0; p < n; ++p) {
        const float f = static_cast<float>(p);
        s.append(TalvoBar(60 + f, 100 + f, 50 + f, 70 + f, static_cast<std::int32_t>(p + 1)));
    }
    return s;
}

std::vector<std::int32_t> positions(const std::vector<TalvoPivot>& list) {
    std::vector<std::int32_t> out;
    for (const TalvoPivot& p : list) out.push_back(p.position);
    return out;
}

// ---------------------------------------------------------------------------
// Outside bars

TEST(TalvoOutsideBars, FlagsByThePivotBarBefore) {
    struct Row {
        const char* name;
        bool highMark, lowMark;
        std::int32_t code, previousCode;
        bool reversal, same;
    };
    const Row rows[] = {
        {"closes down after a swing high", true, false, -3, 1, true, false},
        {"closes up after a swing high", true, false, 3, 1, false, true},
        {"closes up after a swing low", false, true, 3, -2, true, false},
        {"closes down after a swing low", false, true, -3, -2, false, true},
        {"not an outside bar", true, false, -1, 1, false, false},
        {"no swing mark before", false, false, -3, 1, false, false},
        {"high and low: the pivot bar fell (-3), counts as low", true, true, -3, -3, false, true},
        {"high and low: the pivot bar fell (-4), counts as low", true, true, 3, -4, true, false},
        {"high and low: the pivot bar rose (3), counts as high", true, true, -3, 3, true, false},
        {"high and low: the pivot bar rose (4), counts as high", true, true, 3, 4, false, true},
        {"high and low: neither rose nor fell, both sides", true, true, 3, 1, true, true},
    };
    for (const Row& r : rows) {
        TalvoSeries s = numbered(6);
        s[4].highMark = r.highMark;
        s[4].lowMark = r.lowMark;
        const talvo::OutsideBars f = talvo::outsideBars(s, 5, [&](std::int64_t p) {
            EXPECT_TRUE(p == 5 || p == 4);
            return p == 5 ? r.code : r.previousCode;
        });
        EXPECT_EQ(f.reversal, r.reversal) << r.name;
        EXPECT_EQ(f.same, r.same) << r.name;
    }
}

TEST(TalvoOutsideBars, FalseUpToTheThirdRecord) {
    TalvoSeries s = numbered(4);
    for (auto& p : {0, 1, 2, 3}) s[static_cast<std::size_t>(p)].highMark = true;
    auto down = [](std::int64_t) { return -3; };
    auto up = [](std::int64_t) { return 3; };
    for (std::int64_t p = 0; p <= 2; ++p) {
        EXPECT_FALSE(talvo::outsideBars(s, p, down).reversal) << p;
        EXPECT_FALSE(talvo::outsideBars(s, p, up).same) << p;
    }
    EXPECT_TRUE(talvo::outsideBars(s, 3, down).reversal);  // record 4
}

// ---------------------------------------------------------------------------
// The event table

struct EventRow {
    const char* name;
    SwingEventView event;  // computed bar at position 8
    EventMarks marks;      // what the bar receives
    std::int64_t extraHigh, extraLow;  // record given an extra peak mark, -1 for none
    std::vector<std::int32_t> highs, lows;  // filings, in order
};

TEST(TalvoEventTable, EveryRow) {
    const std::int64_t a = 8;
    // Distances: s = 8 - startBar, s2 = 8 - start2Bar, s3 = 8 - start3Bar.
    const EventRow rows[] = {
        {"1: low at s", {true, 1, 3, 6, 7, false, 5, 8}, {true, true, false, false, false}, -1, -1, {}, {5}},
        {"-1: high at s", {true, -1, 4, 0, 0, true, 8, 4}, {true, false, false, false, true}, -1, -1, {4}, {}},
        {"2 both at the bar", {true, 2, 0, 3, 0, false, 8, 8}, {true, false, true, true, false}, -1, -1, {5}, {8}},
        {"2 otherwise: low mark on the working low", {true, 2, 2, 4, 0, true, 6, 8},
         {true, true, false, false, true}, -1, 6, {4}, {6}},
        {"-2 both at the bar", {true, -2, 0, 2, 0, false, 8, 8}, {true, true, true, false, false}, -1, -1, {8}, {6}},
        {"-2 otherwise: high mark on the working high", {true, -2, 1, 5, 0, false, 8, 7},
         {true, false, false, false, false}, 7, -1, {7}, {3}},
        {"3: low mark on the bar before", {true, 3, 0, 2, 2, false, 8, 8}, {true, true, true, false, false}, -1, 7,
         {6, 8}, {}},
        {"-3: high mark on the bar before", {true, -3, 0, 2, 5, true, 8, 6}, {true, false, true, true, true}, 7, -1,
         {6}, {3, 8}},
        {"0", {true, 0, 3, 3, 3, true, 5, 5}, {}, -1, -1, {}, {}},
        {"no event: nothing read whatever the code", {false, 1, 3, 0, 0, true, 5, 8}, {}, -1, -1, {}, {}},
    };
    for (const EventRow& r : rows) {
        TalvoSeries s = numbered(10);
        SwingMarks marks;
        std::vector<TalvoPivot> highs, lows;
        const EventMarks m = marks.readEvent(s, a, r.event, highs, lows);
        EXPECT_EQ(m.eventMark, r.marks.eventMark) << r.name;
        EXPECT_EQ(m.eventUp, r.marks.eventUp) << r.name;
        EXPECT_EQ(m.secondMark, r.marks.secondMark) << r.name;
        EXPECT_EQ(m.secondUp, r.marks.secondUp) << r.name;
        EXPECT_EQ(m.deleteLast, r.marks.deleteLast) << r.name;
        for (std::size_t p = 0; p < s.size(); ++p) {
            EXPECT_EQ(s[p].hPeakMark, static_cast<std::int64_t>(p) == r.extraHigh) << r.name << " position " << p;
            EXPECT_EQ(s[p].lPeakMark, static_cast<std::int64_t>(p) == r.extraLow) << r.name << " position " << p;
        }
        EXPECT_EQ(marks.lastHighPeak(0, 9), r.extraHigh) << r.name;
        EXPECT_EQ(marks.lastLowPeak(0, 9), r.extraLow) << r.name;
        EXPECT_EQ(positions(highs), r.highs) << r.name;
        EXPECT_EQ(positions(lows), r.lows) << r.name;
        for (const TalvoPivot& p : highs) EXPECT_EQ(p.price, 100.0 + p.position) << r.name;
        for (const TalvoPivot& p : lows) EXPECT_EQ(p.price, 50.0 + p.position) << r.name;
        for (const TalvoPivot& p : highs) EXPECT_FALSE(p.fromEntry) << r.name;
    }
}

TEST(TalvoEventTable, FilingSkipsOnlyTheSamePositionAsTheLastRecord) {
    TalvoSeries s = numbered(10);
    SwingMarks marks;
    std::vector<TalvoPivot> highs, lows;
    // Event 3 files s3, s2, s: 8 - 2 = 6, 8 - 2 = 6 again (skipped), 8.
    marks.readEvent(s, 8, {true, 3, 0, 2, 2, false, 8, 8}, highs, lows);
    EXPECT_EQ(positions(highs), (std::vector<std::int32_t>{6, 8}));
    // Event -1 at position 9 with the high at 6: not the last record's (8), filed again.
    marks.readEvent(s, 9, {true, -1, 3, 0, 0, false, 9, 6}, highs, lows);
    EXPECT_EQ(positions(highs), (std::vector<std::int32_t>{6, 8, 6}));
    // Positions outside the series are never filed.
    marks.readEvent(s, 9, {true, -1, 40, 0, 0, false, 9, 6}, highs, lows);
    marks.readEvent(s, 9, {true, 1, -5, 0, 0, false, 9, 6}, highs, lows);
    EXPECT_EQ(highs.size(), 3u);
    EXPECT_TRUE(lows.empty());
}

TEST(TalvoEventTable, BarMarksFollowTheEventFields) {
    struct Row {
        EventMarks m;
        bool high, low;
    };
    const Row rows[] = {
        {{true, true, false, false, false}, true, false},
        {{true, false, false, false, false}, false, true},
        {{true, false, true, true, false}, true, true},
        {{true, true, true, false, false}, true, true},
        {{false, true, false, true, false}, false, false},  // sides without marks count for nothing
        {{}, false, false},
    };
    for (const Row& r : rows) {
        TalvoSeries s = numbered(3);
        SwingMarks marks;
        marks.setHighPeak(s, 2, true);  // an earlier state of the bar is overwritten
        marks.setLowPeak(s, 2, true);
        marks.markBar(s, 2, r.m);
        EXPECT_EQ(s[2].hPeakMark, r.high);
        EXPECT_EQ(s[2].lPeakMark, r.low);
        EXPECT_EQ(marks.lastHighPeak(0, 2), r.high ? 2 : -1);
        EXPECT_EQ(marks.lastLowPeak(0, 2), r.low ? 2 : -1);
    }
}

// ---------------------------------------------------------------------------
// Withdrawal

TEST(TalvoWithdrawal, ClearsTheMostRecentMatchingPartOnly) {
    TalvoSeries s = numbered(8);
    SwingMarks marks;
    marks.markBar(s, 1, {true, true, false, false, false});   // up event
    marks.markBar(s, 2, {true, false, true, true, false});    // down event, up second part
    marks.markBar(s, 3, {true, false, false, false, false});  // down event
    marks.markBar(s, 4, {true, true, true, true, false});     // up event and up second part
    marks.markBar(s, 6, {true, true, false, false, false});   // at the current position: never withdrawn
    marks.setLowPeak(s, 5, true);                            // an extra mark only: not an event part

    // Up, from position 6: record 4 first, both its up parts at once.
    marks.withdraw(s, 6, true);
    EXPECT_FALSE(s[4].eventMark);
    EXPECT_FALSE(s[4].secondMark);
    EXPECT_FALSE(s[4].hPeakMark);
    EXPECT_TRUE(s[6].eventMark);
    // Next up: record 2's second part; its down event and low mark stay.
    marks.withdraw(s, 6, true);
    EXPECT_FALSE(s[2].secondMark);
    EXPECT_FALSE(s[2].hPeakMark);
    EXPECT_TRUE(s[2].eventMark);
    EXPECT_TRUE(s[2].lPeakMark);
    // Down: record 3 (record 5's extra low mark is no event part).
    marks.withdraw(s, 6, false);
    EXPECT_FALSE(s[3].eventMark);
    EXPECT_FALSE(s[3].lPeakMark);
    EXPECT_TRUE(s[5].lPeakMark);
    // Up again: record 1; then nothing is left on the up side.
    marks.withdraw(s, 6, true);
    EXPECT_FALSE(s[1].eventMark);
    EXPECT_EQ(marks.withdrawalTarget(6, true), -1);
    marks.withdraw(s, 6, true);  // finds nothing, changes nothing
    EXPECT_TRUE(s[2].eventMark);
    EXPECT_TRUE(s[6].hPeakMark);
    // Down from position 2: record 2 itself is not before it.
    EXPECT_EQ(marks.withdrawalTarget(2, false), -1);
    EXPECT_EQ(marks.withdrawalTarget(3, false), 2);
}

// ---------------------------------------------------------------------------
// Distances to the latest marks

TEST(TalvoPeakDistance, ReachIsTheLookbackAndTwentyThree) {
    EXPECT_EQ(talvo::markReach(3, 5), 38);
    EXPECT_EQ(talvo::markReach(1, 1), 24);
    EXPECT_EQ(talvo::markReach(0, 7), 23);
    EXPECT_EQ(talvo::markReach(-5, 10), 0);  // at least the bar itself
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(talvo::markReach(big, big), std::int64_t{big} * big + 23);
}

TEST(TalvoPeakDistance, LimitsOfTheSearch) {
    TalvoSeries s = numbered(100);
    SwingMarks marks;
    marks.setHighPeak(s, 60, true);
    marks.setLowPeak(s, 99, true);
    // From 99 with reach 39 the records 60 ... 99 are visited.
    EXPECT_EQ(marks.highPeakDistance(99, 39), 39);
    EXPECT_EQ(marks.highPeakDistance(99, 38), -1);
    EXPECT_EQ(marks.lowPeakDistance(99, 0), 0);  // the bar itself
    EXPECT_EQ(marks.lowPeakDistance(98, 1000), -1);  // not after the bar
    // The search ends at the first record.
    marks.setHighPeak(s, 0, true);
    EXPECT_EQ(marks.highPeakDistance(59, 1000), 59);
    EXPECT_EQ(marks.highPeakDistance(59, 58), -1);
    // A withdrawn mark no longer counts; the next one back does.
    marks.setHighPeak(s, 60, false);
    EXPECT_EQ(marks.highPeakDistance(99, 1000), 99);
}

// ---------------------------------------------------------------------------
// The mark set's highest member

// MarkSet answers every search as a walk over the marks would: marks set and
// cleared at random (mostly near the newest position, now and then far back,
// clearing the highest member among them), one to three of them between
// searches (so that a highest member cleared and the marks that follow meet
// before a search looks for the new one), in sparse and dense sets, with
// searches of every span ending before, at and after the highest member.
TEST(TalvoMarkSet, SearchesMatchAWalkOverTheMarks) {
    std::mt19937 rng(7);
    for (const int density : {2, 20, 200}) {
        talvo::MarkSet set;
        std::vector<bool> marked;
        const auto walk = [&](std::int64_t first, std::int64_t last) -> std::int64_t {
            for (std::int64_t p = std::min<std::int64_t>(last, static_cast<std::int64_t>(marked.size()) - 1);
                 p >= std::max<std::int64_t>(first, 0); --p) {
                if (marked[static_cast<std::size_t>(p)]) return p;
            }
            return -1;
        };
        for (std::int64_t newest = 0; newest < 5000; ++newest) {
            marked.push_back(false);
            set.cover(newest + 1);
            std::uniform_int_distribution<int> dice(0, 999);
            for (int changes = 1 + dice(rng) % 3; changes > 0; --changes) {
                const int roll = dice(rng);
                std::int64_t p = newest - dice(rng) % 4;
                if (roll >= 950) p = newest - dice(rng) % 300;
                if (p >= 0 && roll < 1000 / density + 50) {
                    const bool member = roll % 3 != 0;
                    set.assign(p, member);
                    marked[static_cast<std::size_t>(p)] = member;
                }
            }
            for (int q = 0; q < 4; ++q) {
                const std::int64_t last = newest + 2 - dice(rng) % 40;
                const std::int64_t first = last - dice(rng) % 120;
                ASSERT_EQ(set.lastIn(first, last), walk(first, last))
                    << "density " << density << ", positions " << first << " ... " << last;
            }
        }
    }
}

}  // namespace
