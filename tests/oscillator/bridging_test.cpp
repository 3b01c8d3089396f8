// The bridging test at lows and highs: the pivots of the second engine
// inside the turn between the two price pivots (step 3), and failing that
// the pivots before the earlier one (step 4); bridgePivotCount 0, the x <= count
// rule, merta's fixed count 2.
//
// The divergence runs from bar 80 (E, position S = 79) to bar 100 (F,
// position G = 99) in a series of 110 bars with high 10 and low 9.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "step_driver.h"

namespace {

using oscillator::Divergence;
using oscillator::PivotRecord;
using steps::Bars;
using steps::ZBar;

std::vector<PivotRecord> pivots(std::initializer_list<std::int32_t> bars) {
    std::vector<PivotRecord> list;
    for (std::int32_t b : bars) list.push_back({b, b + 2});
    return list;
}

struct Turn {
    Bars<ZBar> f{110};
    Divergence d;

    explicit Turn(bool atLows) {
        (atLows ? d.negD : d.posD) = true;
        d.earlierPivot = 80;
        d.laterPivot = 100;
        f.state.lastDivStartBar = 80;
        if (atLows) {
            // The rally between the lows tops at bar 90 (position tp = 89,
            // high 20); the lowest point before it is bar 80 itself
            // (position bp = 79, low 5). Inside: 79 < f - 1 < 89.
            f.bar(90).high = 20.0f;
            f.bar(80).low = 5.0f;
        } else {
            // The dip between the highs bottoms at bar 90 (bp = 89, low 2);
            // the highest point before it is bar 80 (tp = 79, high 15).
            f.bar(90).low = 2.0f;
            f.bar(80).high = 15.0f;
        }
    }
    bool bridges(double count) { return oscillator::bridges(f.series, f.state, d, count); }
};

struct InsideRow {
    const char* name;
    std::vector<PivotRecord> inside;  // the opposite side's list, counted in step 3
    double count;
    bool expected;
};

// Step 3 at lows counts highPivots, at highs lowPivots, with the same bars.
class PivotsInsideTheTurn : public ::testing::TestWithParam<InsideRow> {};

TEST_P(PivotsInsideTheTurn, CountFromTheNewestBackToTheFirstBeforeTheTurn) {
    const InsideRow& r = GetParam();
    for (const bool atLows : {true, false}) {
        Turn t(atLows);
        (atLows ? t.f.state.highPivots : t.f.state.lowPivots) = r.inside;
        EXPECT_EQ(t.bridges(r.count), r.expected) << (atLows ? "at lows" : "at highs");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bridging, PivotsInsideTheTurn,
    ::testing::Values(
        InsideRow{"TwoInsideWithMertasCountTwo", pivots({84, 88}), 2.0, true},
        InsideRow{"OneInsideIsNotEnough", pivots({84}), 2.0, false},
        // f - 1 must lie strictly between the two turning points: 80 and 90 are out.
        InsideRow{"EndsOfTheTurnDoNotCount", pivots({80, 90, 84}), 2.0, false},
        InsideRow{"EndsOfTheTurnDoNotCountButOneIsEnoughForOne", pivots({80, 90, 84}), 1.0, true},
        // The walk stops after the first pivot before bar 79: 85 is not reached.
        InsideRow{"TheWalkStopsBeforeTheTurn", pivots({85, 70, 86, 87}), 3.0, false},
        InsideRow{"TheWalkCountsUpToItsStop", pivots({85, 70, 86, 87}), 2.0, true},
        // Count 0: any turn bridges, with no pivot counted at all.
        InsideRow{"CountZeroNeedsNoPivot", pivots({}), 0.0, true}),
    [](const auto& info) { return info.param.name; });

TEST(Bridging, CountZeroNeedsATurnBetweenThePivots) {
    // At lows, with the highest bar between the lows on the earlier low
    // itself (tp = S), no bar lies before it: bp stays 0 and step 3 is
    // skipped; step 4 never bridges with a count of 0.
    Turn lows(true);
    lows.f.bar(80).high = 30.0f;
    EXPECT_FALSE(lows.bridges(0.0));
    // At highs only positive highs can be the highest point before the dip:
    // with every high there at 0, tp stays 0.
    Turn highs(false);
    for (std::int32_t X = 80; X < 90; ++X) highs.f.bar(X).high = 0.0f;
    EXPECT_FALSE(highs.bridges(0.0));
    highs.f.bar(85).high = 0.5f;
    EXPECT_TRUE(highs.bridges(0.0));
}

struct EarlierRow {
    const char* name;
    std::vector<PivotRecord> sameSide;  // lowPivots at lows, highPivots at highs
    std::int32_t beyondBar;             // a bar that goes beyond the turn (0: none)
    double count;
    bool expected;
};

// Step 4 with no pivot inside the turn: the newest pivot before bar 80 at
// index x must have x > count, and neither it nor the four before it may go
// beyond the turn (at lows: a high above 20; at highs: a low below 2).
class PivotsBeforeTheDivergence : public ::testing::TestWithParam<EarlierRow> {};

TEST_P(PivotsBeforeTheDivergence, BridgeWhenEnoughComeBeforeAndNoneOfTheLastFiveGoesBeyond) {
    const EarlierRow& r = GetParam();
    for (const bool atLows : {true, false}) {
        Turn t(atLows);
        (atLows ? t.f.state.lowPivots : t.f.state.highPivots) = r.sameSide;
        if (r.beyondBar != 0) {
            if (atLows) {
                t.f.bar(r.beyondBar).high = 21.0f;
            } else {
                t.f.bar(r.beyondBar).low = 1.0f;
            }
        }
        EXPECT_EQ(t.bridges(r.count), r.expected) << (atLows ? "at lows" : "at highs");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bridging, PivotsBeforeTheDivergence,
    ::testing::Values(
        // 79 is the newest before bar 80, at index 4: 4 > 2.
        EarlierRow{"FiveBeforeAllWithin", pivots({71, 73, 75, 77, 79, 82}), 0, 2.0, true},
        EarlierRow{"OneOfTheLastFiveGoesBeyond", pivots({71, 73, 75, 77, 79, 82}), 73, 2.0, false},
        EarlierRow{"TheFoundPivotGoesBeyond", pivots({71, 73, 75, 77, 79, 82}), 79, 2.0, false},
        EarlierRow{"APivotAfterTheDivergenceDoesNotCount", pivots({71, 73, 75, 77, 79, 105}), 105, 2.0, true},
        EarlierRow{"OlderThanTheLastFiveDoesNotCount", pivots({65, 71, 73, 75, 77, 79}), 65, 2.0, true},
        // x = 3 > 2 bridges; x = 2 <= 2 never does (at most count + 1 records).
        EarlierRow{"IndexOneAboveTheCount", pivots({73, 75, 77, 79, 82}), 0, 2.0, true},
        EarlierRow{"IndexEqualToTheCount", pivots({75, 77, 79, 82}), 0, 2.0, false},
        EarlierRow{"IndexEqualToAnIntegerCountFromInit", pivots({71, 73, 75, 77, 79}), 0, 4.0, false},
        EarlierRow{"NoPivotBefore", pivots({82, 85}), 0, 2.0, false},
        // A pivot bar with no record cannot be shown to stay within the turn.
        EarlierRow{"PivotWithoutARecord", pivots({0, 73, 75, 77, 79}), 0, 2.0, false}),
    [](const auto& info) { return info.param.name; });

TEST(Bridging, NothingBridgesWithoutAConfirmedDivergenceOrItsBars) {
    Turn t(true);
    t.f.state.highPivots = pivots({84, 88});
    t.d.negD = false;
    EXPECT_FALSE(t.bridges(2.0));
    // A later pivot beyond the series: no such bar, no bridge.
    Turn u(true);
    u.f.state.highPivots = pivots({84, 88});
    u.d.laterPivot = 500;
    EXPECT_FALSE(u.bridges(2.0));
    // An earlier pivot (lastDivStartBar) before the first bar: none either.
    Turn v(true);
    v.f.state.highPivots = pivots({84, 88});
    v.f.state.lastDivStartBar = 0;
    EXPECT_FALSE(v.bridges(2.0));
}

}  // namespace
