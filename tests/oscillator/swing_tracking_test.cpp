// Swing tracking (the swing high and low steps, the outside-bar step with its
// look-back and clearing walk), mark clearing and pivot recording, on small
// hand-built series, in zorvi's and merta's shapes.
//
// Unless a case says otherwise the run is stage n = 20 of an aligned series
// of 20 bars: the computed bar is bar 20 (position 19, "cur"), the bar
// before it bar 19 (position 18, "q"); every bar has high 10, low 9 and
// oscillator 1.0; swingHighBar and swingLowBar start at 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "step_driver.h"

namespace {

using oscillator::EventFlags;
using oscillator::FixedSwings;
using oscillator::SwingTrackingOptions;
using steps::Bars;
using steps::code;
using steps::MBar;
using steps::ZBar;

constexpr std::int32_t kN = 20;
const SwingTrackingOptions kZorvi{7, true};
SwingTrackingOptions merta(std::int32_t alignBars) { return {alignBars, false}; }

// ---------------------------------------------------------------------------
// Steps 1 and 2: which flags fix a swing high or low, and where.

struct ConditionRow {
    const char* name;
    EventFlags a;           // this bar's flags
    EventFlags previous;    // the flags stored on bar 19
    std::int32_t high;      // expected swingHighBar (1: unchanged)
    std::int32_t low;       // expected swingLowBar
};

EventFlags withdrawn(std::int32_t c) { return code(c, true); }

class SwingConditions : public ::testing::TestWithParam<ConditionRow> {};

// Bar 11 carries an event, with a high above and a low below the computed
// bar, so a search for the nearest event bar succeeds on both sides and lands
// on bar 11 unless bar 19 carries an event itself. Bar 19's range lies
// inside bar 20's extremes in the direction the search compares: its high
// 11 is above 10, its low 8.5 below 9 (and bar 20 is no outside bar).
TEST_P(SwingConditions, FixTheSwingTheFlagsName) {
    const ConditionRow& r = GetParam();
    Bars<ZBar> f(kN);
    f.prices(11, 9.5f, 12.0f, 8.0f, 9.5f);
    f.storeFlags(11, code(-1));
    f.prices(19, 9.5f, 11.0f, 8.5f, 9.5f);
    f.storeFlags(19, r.previous);
    f.index();
    const FixedSwings fixed = oscillator::trackSwings(f.series, f.state, r.a, kN, kZorvi);
    EXPECT_EQ(f.state.swingHighBar, r.high);
    EXPECT_EQ(f.state.swingLowBar, r.low);
    EXPECT_EQ(fixed.high, r.high != 1);
    EXPECT_EQ(fixed.low, r.low != 1);
    EXPECT_EQ(f.state.swingHighChanged, r.high != 1);
    EXPECT_EQ(f.state.swingLowChanged, r.low != 1);
}

// V false: bar 19's own swings decide and it becomes the swing (19).
// V true: the nearest event bar at or below bar 19 becomes it (19 when bar 19
// has an event, else 11).
INSTANTIATE_TEST_SUITE_P(
    Steps1And2, SwingConditions,
    ::testing::Values(
        ConditionRow{"NoEventAfterHighThenLow", {}, code(-2), 19, 1},
        ConditionRow{"NoEventAfterLowThenHigh", {}, code(2), 1, 19},
        ConditionRow{"NoEventAfterSingleHigh", {}, code(1), 1, 1},  // no second swing on bar 19
        ConditionRow{"NoEventAfterSingleLow", {}, code(-1), 1, 1},
        ConditionRow{"FirstSwingLow", code(-1), {}, 11, 1},
        ConditionRow{"FirstSwingLowNextToAnEventBar", code(2), code(1), 19, 1},
        ConditionRow{"FirstSwingHigh", code(1), {}, 1, 11},
        ConditionRow{"FirstSwingHighThenLow", code(-2), code(-1), 1, 19},
        // Withdrawn: only after a bar whose second swing is of the other side.
        ConditionRow{"WithdrawnLowAfterHighThenLow", withdrawn(-1), code(-2), 19, 1},
        ConditionRow{"WithdrawnLowAfterLowThenHigh", withdrawn(-1), code(2), 1, 1},
        ConditionRow{"WithdrawnLowAfterNoSecondSwing", withdrawn(-1), code(1), 1, 1},
        ConditionRow{"WithdrawnHighAfterLowThenHigh", withdrawn(1), code(2), 1, 19},
        ConditionRow{"WithdrawnHighAfterHighThenLow", withdrawn(1), code(-2), 1, 1},
        // Codes 3, -3 and 0 are no event, whatever else the engine says.
        ConditionRow{"WithdrawalWithoutSwingAfterHighThenLow", withdrawn(0), code(-2), 19, 1},
        ConditionRow{"CodeThreeAfterNothing", code(3), {}, 1, 1}),
    [](const auto& info) { return info.param.name; });

TEST(SwingTracking, TheSearchTakesTheNearestEventBarAndComparesItsPrice) {
    // Bars 5 and 11 carry events; bar 20 (the computed one) carries a stale
    // event flag from an earlier store, which the search must not see.
    Bars<ZBar> f(kN);
    f.prices(5, 9.5f, 30.0f, 1.0f, 9.5f);
    f.storeFlags(5, code(1));
    f.prices(11, 9.5f, 9.5f, 9.2f, 9.5f);  // lower high and higher low than bar 20
    f.storeFlags(11, code(-1));
    f.storeFlags(20, code(1));
    f.index();

    // A first swing low: bar 11's high 9.5 is below bar 20's 10, so the high
    // stays at 1 and is not fixed; its saved value is taken all the same.
    f.state.swingHighBar = 7;
    FixedSwings fixed = oscillator::trackSwings(f.series, f.state, code(-1), kN, kZorvi);
    EXPECT_EQ(f.state.swingHighBar, 7);
    EXPECT_EQ(f.state.savedSwingHighBar, 7);
    EXPECT_FALSE(fixed.high);
    EXPECT_FALSE(f.state.swingHighChanged);

    // A first swing high: bar 20's low 9 is below bar 11's 9.2, so no low.
    fixed = oscillator::trackSwings(f.series, f.state, code(1), kN, kZorvi);
    EXPECT_FALSE(fixed.low);
    EXPECT_EQ(f.state.swingLowBar, 1);

    // Once mark clearing takes bar 11's swing back, bar 5 is the nearest.
    oscillator::clearMarks(f.series, f.state, true, false, 19);
    ASSERT_FALSE(f.bar(11).aEvent);
    fixed = oscillator::trackSwings(f.series, f.state, code(1), kN, kZorvi);
    EXPECT_TRUE(fixed.low);
    EXPECT_EQ(f.state.swingLowBar, 5);
    fixed = oscillator::trackSwings(f.series, f.state, code(-1), kN, kZorvi);
    EXPECT_TRUE(fixed.high);
    EXPECT_EQ(f.state.swingHighBar, 5);
}

TEST(SwingTracking, AChangeLeftFromTheSameBarIsUndoneWhenNoConditionHolds) {
    // Unaligned runs keep the change flags: a bar that fixes nothing puts
    // back the value saved before the earlier change of the same bar; a bar
    // that fixes again keeps the first saved value.
    Bars<ZBar> f(kN);
    f.storeFlags(19, code(-2));
    f.index();
    f.state.swingHighBar = 9;
    f.state.savedSwingHighBar = 4;
    f.state.swingHighChanged = true;
    oscillator::trackSwings(f.series, f.state, code(1), kN, kZorvi);  // high condition false
    EXPECT_EQ(f.state.swingHighBar, 4);

    f.state.swingHighBar = 9;
    oscillator::trackSwings(f.series, f.state, EventFlags{}, kN, kZorvi);  // bar 19: high then low
    EXPECT_EQ(f.state.swingHighBar, 19);
    EXPECT_EQ(f.state.savedSwingHighBar, 4);
}

// ---------------------------------------------------------------------------
// Step 3: outside bars.

// Bar 20 falls through bar 19's range: open 12, close 9, high 15, low 8;
// bar 19 has high 14, low 9. Its event is a high, then a low (code -2).
Bars<ZBar> fallingOutsideBar() {
    Bars<ZBar> f(kN);
    f.prices(20, 12.0f, 15.0f, 8.0f, 9.0f);
    f.prices(19, 10.0f, 14.0f, 9.0f, 10.0f);
    f.state.swingHighBar = 3;
    return f;
}

struct LookbackRow {
    const char* name;
    std::int32_t limit;      // the look-back limit (7 in zorvi)
    std::int32_t stopBar;    // bar where the look-back stops on a non-positive oscillator (0: none)
    std::int32_t markedBar;  // bar carrying a swing-high mark (0: none)
    std::int32_t highBar;    // bar given a high of 16, above the outside bar's 15 (0: none)
    bool reverted;           // swingHighBar keeps its old value 3, high not fixed
};

class FallingOutsideBar : public ::testing::TestWithParam<LookbackRow> {};

// The look-back: F = 2 at bar 19 (position 18); each bar passed adds one
// while F < limit; t = n - F is the position where it stopped, bar t + 1.
TEST_P(FallingOutsideBar, BecomesTheSwingHighUnlessTheLookBackFindsAHigherBar) {
    const LookbackRow& r = GetParam();
    Bars<ZBar> f = fallingOutsideBar();
    if (r.stopBar != 0) f.bar(r.stopBar).oscillator = 0.0f;
    if (r.markedBar != 0) f.bar(r.markedBar).swingHighMark = true;
    if (r.highBar != 0) f.prices(r.highBar, 10.0f, 16.0f, 9.0f, 10.0f);
    f.index();
    const FixedSwings fixed = oscillator::trackSwings(f.series, f.state, code(-2), kN, {r.limit, true});
    EXPECT_EQ(f.state.swingHighBar, r.reverted ? 3 : kN);
    EXPECT_EQ(fixed.high, !r.reverted);
    EXPECT_TRUE(f.state.swingHighChanged);
    EXPECT_EQ(f.state.savedSwingHighBar, 3);
}

INSTANTIATE_TEST_SUITE_P(
    OutsideBars, FallingOutsideBar,
    ::testing::Values(
        // Passing bars 19 and 18 (F = 4), stopping at bar 17 (t = 16): bar 17 higher.
        LookbackRow{"StopsAtZeroOscillatorWithHigherHigh", 7, 17, 0, 17, true},
        LookbackRow{"StopsAtZeroOscillatorWithLowerHigh", 7, 17, 0, 16, false},
        LookbackRow{"StopsAtASwingHighMark", 7, 0, 18, 18, true},
        // Five bars passed (19 ... 15), F = 7 ends it: t = 13, bar 14.
        LookbackRow{"LimitEndsItAtTheSixthBarBack", 7, 0, 0, 14, true},
        LookbackRow{"ABarBeyondTheLimitDoesNotCount", 7, 0, 0, 13, false},
        LookbackRow{"AStopBeyondTheLimitDoesNotCount", 7, 13, 0, 13, false},
        // merta: the limit is alignBars. With 2 nothing is passed and t is
        // bar 19, which the outside bar reaches: never reverted.
        LookbackRow{"MertaAlignTwoComparesOnlyTheBarBefore", 2, 0, 0, 17, false},
        LookbackRow{"MertaAlignFourPassesTwoBars", 4, 0, 0, 17, true},
        LookbackRow{"MertaAlignFourStopsShortOfAnOlderHigh", 4, 0, 0, 16, false},
        // A huge limit runs to the first stop: bar 3, far back, is higher.
        LookbackRow{"MertaHugeAlignRunsToTheFirstStop", 2000000000, 3, 0, 3, true},
        // No stop at all: past position 0, t = -1, nothing to compare.
        LookbackRow{"MertaHugeAlignWithoutStopComparesNothing", 2000000000, 0, 0, 0, false}),
    [](const auto& info) { return info.param.name; });

TEST(OutsideBars, ANaNOscillatorStopsTheLookBackAndTheFirstBarIsNeverCompared) {
    // NaN is not greater than 0.0: the look-back stops at bar 19 (t = 18),
    // whose high 14 the outside bar exceeds.
    Bars<ZBar> f = fallingOutsideBar();
    f.bar(19).oscillator = std::numeric_limits<float>::quiet_NaN();
    f.prices(18, 10.0f, 16.0f, 9.0f, 10.0f);
    f.index();
    EXPECT_TRUE(oscillator::trackSwings(f.series, f.state, code(-2), kN, kZorvi).high);

    // At highs the look-back's position 0 (bar 1) is not compared (t >= 1).
    Bars<ZBar> g = fallingOutsideBar();
    g.prices(1, 10.0f, 99.0f, 9.0f, 10.0f);
    g.bar(1).oscillator = 0.0f;
    g.index();
    EXPECT_TRUE(oscillator::trackSwings(g.series, g.state, code(-2), kN, merta(2000000000)).high);
}

TEST(OutsideBars, ABarNeverComputedStopsTheLookBack) {
    // Bars 1 ... 14 computed (oscillator 1.0), bars 15 ... 20 appended by
    // DATA only, the CALCs for them skipped: their oscillator is still 0.0,
    // so the look-back stops at bar 19 at once (t = 18) and bar 14's higher
    // high, where it would end over computed bars, is never compared. Bars
    // 19 and 20 carry only the prices DATA gave them.
    Bars<ZBar> f(14);
    f.prices(14, 10.0f, 16.0f, 9.0f, 10.0f);
    f.index();
    for (std::int32_t b = 15; b <= kN; ++b) f.series.append(ZBar(9.5f, 10.0f, 9.0f, 9.5f, b));
    f.prices(20, 12.0f, 15.0f, 8.0f, 9.0f);
    f.prices(19, 10.0f, 14.0f, 9.0f, 10.0f);
    f.state.swingHighBar = 3;
    const FixedSwings fixed = oscillator::trackSwings(f.series, f.state, code(-2), kN, kZorvi);
    EXPECT_TRUE(fixed.high);
    EXPECT_EQ(f.state.swingHighBar, kN);
}

TEST(OutsideBars, ARisingOutsideBarIsTheMirrorAndComparesPositionZero) {
    // Bar 20 rises through bar 19: open 9, close 12, low 8, high 15; event
    // low then high (code 2). The look-back walks over negative oscillators
    // and stops at a non-negative one or a swing-low mark; t >= 0 counts.
    const auto rising = [] {
        Bars<ZBar> f(kN);
        for (std::int32_t b = 1; b <= kN; ++b) f.bar(b).oscillator = -1.0f;
        f.prices(20, 9.0f, 15.0f, 8.0f, 12.0f);
        f.prices(19, 10.0f, 14.0f, 9.0f, 10.0f);
        f.state.swingLowBar = 3;
        return f;
    };
    Bars<ZBar> f = rising();
    f.prices(17, 10.0f, 10.0f, 7.0f, 10.0f);  // lower low at bar 17, where a mark stops the walk
    f.bar(17).swingLowMark = true;
    f.index();
    FixedSwings fixed = oscillator::trackSwings(f.series, f.state, code(2), kN, kZorvi);
    EXPECT_EQ(f.state.swingLowBar, 3);
    EXPECT_FALSE(fixed.low);

    Bars<ZBar> g = rising();
    g.prices(13, 10.0f, 10.0f, 7.0f, 10.0f);  // beyond bar 14, where zorvi's walk ends
    g.index();
    fixed = oscillator::trackSwings(g.series, g.state, code(2), kN, kZorvi);
    EXPECT_EQ(g.state.swingLowBar, kN);
    EXPECT_TRUE(fixed.low);

    // merta with a huge limit: the walk stops at bar 1 (position 0, t = 0,
    // oscillator 0.0), whose lower low reverts the outside bar.
    Bars<ZBar> h = rising();
    h.prices(1, 10.0f, 10.0f, 7.0f, 10.0f);
    h.bar(1).oscillator = 0.0f;
    h.index();
    fixed = oscillator::trackSwings(h.series, h.state, code(2), kN, merta(2000000000));
    EXPECT_EQ(h.state.swingLowBar, 3);
    EXPECT_FALSE(fixed.low);

    // Closing down (or a doji) it is no rising outside bar; nor is a bar
    // that does not reach bar 19's high.
    Bars<ZBar> k = rising();
    k.prices(20, 12.0f, 15.0f, 8.0f, 12.0f);
    k.index();
    EXPECT_FALSE(oscillator::trackSwings(k.series, k.state, code(2), kN, kZorvi).low);
    Bars<ZBar> m = rising();
    m.prices(20, 9.0f, 13.0f, 8.0f, 12.0f);
    m.index();
    EXPECT_FALSE(oscillator::trackSwings(m.series, m.state, code(2), kN, kZorvi).low);
}

// The clearing walk of a withdrawn falling outside bar (zorvi): from bar 19
// down to the first bar marked a swing low by both engines, every bar passed
// that has an event flag and a swing-high mark loses both.
struct Marked {
    bool aEvent, swingHighMark, swingLowMark, pivotLowMark;
};

TEST(OutsideBars, TheClearingWalkTakesBackSwingHighsDownToTheLastPivotLow) {
    const auto build = [] {
        Bars<ZBar> f = fallingOutsideBar();
        const auto mark = [&](std::int32_t X, Marked m) {
            f.bar(X).aEvent = m.aEvent;
            f.bar(X).swingHighMark = m.swingHighMark;
            f.bar(X).swingLowMark = m.swingLowMark;
            f.bar(X).pivotLowMark = m.pivotLowMark;
        };
        mark(19, {true, true, false, false});  // cleared
        mark(17, {true, true, false, false});  // cleared
        mark(16, {true, false, true, false});  // no swing-high mark: kept
        mark(15, {false, true, false, false});  // no event flag: kept
        mark(13, {true, true, true, true});    // the stop: kept, walk ends
        mark(10, {true, true, false, false});  // below the stop: kept
        f.index();
        return f;
    };
    const auto marks = [](Bars<ZBar>& f) {
        std::string s;
        for (std::int32_t X : {19, 17, 16, 15, 13, 10}) {
            s += std::to_string(X) + (f.bar(X).aEvent ? "E" : "-") + (f.bar(X).swingHighMark ? "H" : "-") + " ";
        }
        return s;
    };
    Bars<ZBar> zorvi = build();
    oscillator::trackSwings(zorvi.series, zorvi.state, code(-2, true), kN, kZorvi);
    EXPECT_EQ(marks(zorvi), "19-- 17-- 16E- 15-H 13EH 10EH ");

    Bars<ZBar> notWithdrawn = build();
    oscillator::trackSwings(notWithdrawn.series, notWithdrawn.state, code(-2), kN, kZorvi);
    EXPECT_EQ(marks(notWithdrawn), "19EH 17EH 16E- 15-H 13EH 10EH ");

    Bars<ZBar> mertaShape = build();
    oscillator::trackSwings(mertaShape.series, mertaShape.state, code(-2, true), kN, merta(7));
    EXPECT_EQ(marks(mertaShape), "19EH 17EH 16E- 15-H 13EH 10EH ");

    // The cleared bars no longer stop a later look-back, nor does the index
    // still list them as event bars.
    EXPECT_EQ(zorvi.state.marks.event.atOrBelow(18), 15);  // bar 16
}

TEST(OutsideBars, TheRisingClearingWalkTakesBackSwingLowsDownToTheLastPivotHigh) {
    Bars<ZBar> f(kN);
    f.prices(20, 9.0f, 15.0f, 8.0f, 12.0f);
    f.prices(19, 10.0f, 14.0f, 9.0f, 10.0f);
    f.storeFlags(18, code(-1));          // event, swing-low mark: cleared
    f.storeFlags(16, code(2));           // both marks, event: loses event and low mark
    f.storeFlags(14, code(-2));          // the stop once marked by the second engine too
    f.bar(14).pivotHighMark = true;
    f.storeFlags(12, code(-1));          // below the stop: kept
    f.index();
    oscillator::trackSwings(f.series, f.state, code(2, true), kN, kZorvi);
    EXPECT_FALSE(f.bar(18).aEvent);
    EXPECT_FALSE(f.bar(18).swingLowMark);
    EXPECT_FALSE(f.bar(16).aEvent);
    EXPECT_FALSE(f.bar(16).swingLowMark);
    EXPECT_TRUE(f.bar(16).swingHighMark);
    EXPECT_TRUE(f.bar(16).aSecondEvent);  // the walk clears the first swing's flag only
    EXPECT_TRUE(f.bar(14).aEvent);
    EXPECT_TRUE(f.bar(12).aEvent);
    EXPECT_TRUE(f.bar(12).swingLowMark);
}

// ---------------------------------------------------------------------------
// Mark clearing.

struct ClearingRow {
    const char* name;
    bool replaced;
    bool eventHigh;
    std::int32_t w;
    const char* expected;  // flags of bars 12, 15, 17, 18 after the step
};

class MarkClearing : public ::testing::TestWithParam<ClearingRow> {};

// Bar 12: low then high (code 2); bar 15: high then low (code -2); bar 17: a
// low (code -1); bar 18: a high (code 1). Each bar is written as its first
// flag, its second flag and its marks: e.g. "EhSlHL" is an event whose first
// swing is a high and second a low, with both marks; "-" for a cleared flag.
std::string flags(const ZBar& r) {
    std::string s;
    s += r.aEvent ? (r.aEventHigh ? "Eh" : "El") : "-";
    s += r.aSecondEvent ? (r.aSecondEventHigh ? "Sh" : "Sl") : "-";
    s += r.swingHighMark ? "H" : "";
    s += r.swingLowMark ? "L" : "";
    return s;
}

TEST_P(MarkClearing, TheLatestSwingOfTheSameSideLosesItsFlagAndMark) {
    const ClearingRow& r = GetParam();
    Bars<ZBar> f(kN);
    f.storeFlags(12, code(2));
    f.storeFlags(15, code(-2));
    f.storeFlags(17, code(-1));
    f.storeFlags(18, code(1));
    f.index();
    oscillator::clearMarks(f.series, f.state, r.replaced, r.eventHigh, r.w);
    const std::string after = flags(f.bar(12)) + " " + flags(f.bar(15)) + " " + flags(f.bar(17)) + " " + flags(f.bar(18));
    EXPECT_EQ(after, r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    MarkClearing, MarkClearing,
    ::testing::Values(
        ClearingRow{"NotWithdrawnClearsNothing", false, true, 19, "ElShHL EhSlHL El-L Eh-H"},
        // w = 19: the walk starts at position 18, bar 19 (nothing), then bar 18.
        ClearingRow{"HighFromTheWindowEnd", true, true, 19, "ElShHL EhSlHL El-L --"},
        ClearingRow{"LowPassesTheHighBar", true, false, 19, "ElShHL EhSlHL -- Eh-H"},
        // w = 17: bar 18 sits at position w and is not read; bar 15 loses
        // its first swing (the high) and keeps the second (the low).
        ClearingRow{"HighFirstSwingBelowTheWindowKeepsItsSecondLow", true, true, 17, "ElShHL -SlL El-L Eh-H"},
        ClearingRow{"LowSecondSwingKeepsTheFirstHigh", true, false, 16, "ElShHL Eh-H El-L Eh-H"},
        ClearingRow{"HighSecondSwingKeepsTheFirstLow", true, true, 14, "El-L EhSlHL El-L Eh-H"},
        ClearingRow{"NothingBelowTheWindowClearsNothing", true, true, 12 - 1, "ElShHL EhSlHL El-L Eh-H"},
        // A window end beyond the series starts at its last record.
        ClearingRow{"WindowEndBeyondTheSeries", true, true, 1000, "ElShHL EhSlHL El-L --"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Pivot recording.

TEST(PivotRecording, FilesNewPivotsOfTheSecondEngineOnceAndNeverUpToBar68) {
    oscillator::DivergenceState st;
    const auto file = [&](EventFlags b, std::int32_t startBar, std::int32_t n) { oscillator::recordPivot(st, b, startBar, n); };
    file(code(1), 2, 70);    // pivot 68: never recorded
    file(code(1), 1, 70);    // pivot 69, a high first: highPivots
    file(code(-2), 0, 69);   // 69 again, but in highPivots' last record: dropped
    file(code(1), 0, 69);    // the same
    file(code(-1), 3, 75);   // pivot 72, a low: lowPivots
    file(code(2), 2, 76);    // pivot 74, a low first (code 2): lowPivots
    file(EventFlags{}, 0, 80);  // no event
    file(code(3), 0, 81);    // code 3 is no event
    file(code(1), 5, 80);    // 75
    file(code(1), 6, 75);    // 69 again after 75: recorded (only the last record counts)
    file(code(-1), -2147483647, 100);  // beyond any bar number: not recorded
    const auto list = [](const std::vector<oscillator::PivotRecord>& l) {
        std::string s;
        for (const auto& p : l) s += std::to_string(p.pivotBar) + "@" + std::to_string(p.recordedAt) + " ";
        return s;
    };
    EXPECT_EQ(list(st.highPivots), "69@70 75@80 69@75 ");
    EXPECT_EQ(list(st.lowPivots), "72@75 74@76 ");
}

}  // namespace
