// The swing engine, step by step: the classification tables, every row of
// the inside step, the two pivot tests with their start rules, the extension
// and equal-price rules, every row of the publish table, and whole
// computations for the behaviours that only show across bars.
//
// The engine runs on an owner's record that carries a field of its own behind
// the engine's, as the libraries that embed it do.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/bar_series.h"
#include "swing/classification.h"
#include "swing/swing_engine.h"

namespace {

using swing::ClassifierVariant;

struct OwnerBar : swing::SwingBar {
    using SwingBar::SwingBar;
    double ownerValue = 0.0;
};
using Engine = swing::SwingEngine<OwnerBar>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

frame::PriceBar priceBar(float open, float high, float low, float close) { return {open, high, low, close, 1}; }

// ---------------------------------------------------------------------------
// Classification

// Expected codes for a bar closing above its open (so the code names the
// family: 1 up, 2 down, 3 outside, 4 inside, 0 none), by how its high and low
// compare with the previous bar's, in each variant.
struct FamilyRow {
    int high;  // -1 lower, 0 equal, 1 higher than the previous high
    int low;   // the same for the low
    int inclusiveOutside;
    int strictOutside;
    int strictTrend;
};

std::string familyRowName(const FamilyRow& r) {
    static const char* const rel[] = {"Lower", "Equal", "Higher"};
    return std::string(rel[r.high + 1]) + "High" + rel[r.low + 1] + "Low";
}

class FamilyTable : public ::testing::TestWithParam<FamilyRow> {};

TEST_P(FamilyTable, EachVariantReadsEqualHighsAndLowsItsWay) {
    const FamilyRow& r = GetParam();
    const frame::PriceBar previous = priceBar(7, 10, 5, 8);
    const frame::PriceBar bar = priceBar(7, 10.0f + r.high, 5.0f + r.low, 8);
    const auto code = [&](ClassifierVariant v) { return swing::classifyBar(v, bar, previous, 0, 0, 3); };
    EXPECT_EQ(code(ClassifierVariant::InclusiveOutside), r.inclusiveOutside);
    EXPECT_EQ(code(ClassifierVariant::StrictOutside), r.strictOutside);
    EXPECT_EQ(code(ClassifierVariant::StrictTrend), r.strictTrend);
}

INSTANTIATE_TEST_SUITE_P(Classification, FamilyTable,
                         ::testing::Values(FamilyRow{1, 1, 1, 1, 1},     // higher high, higher low
                                           FamilyRow{1, 0, 3, 0, 1},     // higher high, equal low
                                           FamilyRow{1, -1, 3, 3, 3},    // engulfing
                                           FamilyRow{0, 1, 1, 1, 4},     // equal high, higher low
                                           FamilyRow{0, 0, 3, 4, 4},     // identical range
                                           FamilyRow{0, -1, 3, 0, 2},    // equal high, lower low
                                           FamilyRow{-1, 1, 4, 4, 4},    // within
                                           FamilyRow{-1, 0, 2, 2, 4},    // lower high, equal low
                                           FamilyRow{-1, -1, 2, 2, 2}),  // lower high, lower low
                         [](const auto& info) { return familyRowName(info.param); });

struct SignRow {
    const char* name;
    float open, high, low, close;  // against a previous bar with high 10 and low 5
    int lastLeg;
    int expected;
};

class SignTable : public ::testing::TestWithParam<SignRow> {};

TEST_P(SignTable, CloseAgainstOpenGivesTheSign) {
    const SignRow& r = GetParam();
    const frame::PriceBar previous = priceBar(7, 10, 5, 8);
    const frame::PriceBar bar = priceBar(r.open, r.high, r.low, r.close);
    EXPECT_EQ(swing::classifyBar(ClassifierVariant::InclusiveOutside, bar, previous, 1, r.lastLeg, 3), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Classification, SignTable,
    ::testing::Values(SignRow{"UpClosingUp", 8, 11, 6, 9, 0, 1}, SignRow{"UpDoji", 8, 11, 6, 8, 0, 1},
                      SignRow{"UpClosingDown", 9, 11, 6, 8, 0, -1}, SignRow{"DownClosingUp", 6, 9, 4, 7, 0, 2},
                      SignRow{"DownDoji", 6, 9, 4, 6, 0, -2}, SignRow{"DownClosingDown", 7, 9, 4, 6, 0, -2},
                      SignRow{"OutsideClosingUp", 6, 11, 4, 7, 1, 3},
                      SignRow{"OutsideClosingDown", 7, 11, 4, 6, -1, -3},
                      SignRow{"OutsideDojiAfterUpLeg", 7, 11, 4, 7, 1, -3},
                      SignRow{"OutsideDojiAfterDownLeg", 7, 11, 4, 7, -1, 3},
                      SignRow{"OutsideDojiOnFreshEngine", 7, 11, 4, 7, 0, 0},
                      SignRow{"InsideClosingUp", 7, 9, 6, 8, 0, 4}, SignRow{"InsideClosingDown", 8, 9, 6, 7, 0, -4},
                      SignRow{"InsideDojiFollowsPreviousCode", 7, 9, 6, 7, 0, -4},  // previous code 1, swingBars 3
                      SignRow{"InsideDojiWithoutRange", 7, 7, 7, 7, 0, 0},
                      // A NaN price fails every comparison it takes part in.
                      SignRow{"NaNOpenUp", kNaN, 11, 6, 9, 0, 0}, SignRow{"NaNCloseDown", 7, 9, 4, kNaN, 0, 0},
                      SignRow{"NaNOpenOutside", kNaN, 11, 4, 7, 1, 0},
                      SignRow{"NaNCloseInside", 7, 9, 6, kNaN, 0, 0}, SignRow{"NaNHigh", 7, kNaN, 6, 8, 0, 0},
                      SignRow{"NaNLow", 7, 11, kNaN, 8, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(Classification, NaNInThePreviousBarGivesNoFamily) {
    const frame::PriceBar bar = priceBar(7, 11, 6, 8);
    for (auto v : {ClassifierVariant::InclusiveOutside, ClassifierVariant::StrictOutside, ClassifierVariant::StrictTrend}) {
        EXPECT_EQ(swing::classifyBar(v, bar, priceBar(7, kNaN, 5, 8), 0, 0, 3), 0);
        EXPECT_EQ(swing::classifyBar(v, bar, priceBar(7, 10, kNaN, 8), 0, 0, 3), 0);
    }
}

// The inside doji (inside, close = open, high above low): its code follows the
// previous bar's code, and for up and down bars whether swingBars is below 2.
struct DojiRow {
    int previousCode;
    int shortLegs;  // swingBars 1, 0, -1
    int longLegs;   // swingBars 2, 3
};

class InsideDojiTable : public ::testing::TestWithParam<DojiRow> {};

TEST_P(InsideDojiTable, FollowsThePreviousCode) {
    const DojiRow& r = GetParam();
    const frame::PriceBar previous = priceBar(7, 10, 5, 8);
    const frame::PriceBar doji = priceBar(7, 9, 6, 7);
    const frame::PriceBar flat = priceBar(7, 7, 7, 7);
    for (int swingBars : {1, 0, -1}) {
        EXPECT_EQ(swing::classifyBar(ClassifierVariant::InclusiveOutside, doji, previous, r.previousCode, 1, swingBars),
                  r.shortLegs)
            << "swingBars " << swingBars;
    }
    for (int swingBars : {2, 3}) {
        EXPECT_EQ(swing::classifyBar(ClassifierVariant::InclusiveOutside, doji, previous, r.previousCode, 1, swingBars),
                  r.longLegs)
            << "swingBars " << swingBars;
    }
    // Without a range the doji is 0, whatever came before.
    EXPECT_EQ(swing::classifyBar(ClassifierVariant::InclusiveOutside, flat, previous, r.previousCode, 1, 1), 0);
    EXPECT_EQ(swing::classifyBar(ClassifierVariant::InclusiveOutside, flat, previous, r.previousCode, 1, 2), 0);
}

INSTANTIATE_TEST_SUITE_P(Classification, InsideDojiTable,
                         ::testing::Values(DojiRow{3, 4, 4}, DojiRow{2, -4, 4}, DojiRow{1, 4, -4}, DojiRow{0, 0, 0},
                                           DojiRow{4, 0, 0}, DojiRow{-4, 0, 0}, DojiRow{-1, -4, 4},
                                           DojiRow{-2, 4, -4}, DojiRow{-3, -4, -4}),
                         [](const auto& info) {
                             const int p = info.param.previousCode;
                             return std::string("After") + (p < 0 ? "Minus" : "") + std::to_string(p < 0 ? -p : p);
                         });

// ---------------------------------------------------------------------------
// The engine on a series of its owner's records.

class EngineTest : public ::testing::Test {
protected:
    // Appends bars given as {high, low}; open and close at the middle, so
    // every code is whatever a test writes into barCode.
    void bars(std::initializer_list<std::pair<float, float>> highLow) {
        for (const auto& [h, l] : highLow) add(h, l, 0);
    }
    void add(float high, float low, int code) {
        const float mid = (high + low) / 2;
        OwnerBar b(mid, high, low, mid, static_cast<std::int32_t>(series.size() + 1));
        b.barCode = code;
        b.ownerValue = 42.0;
        series.append(b);
    }
    OwnerBar& at(int p) { return series[static_cast<std::size_t>(p)]; }

    Engine& make(int swingBars, bool useInsideBars = true,
                 swing::SwingOptions options = {ClassifierVariant::InclusiveOutside, true}) {
        engine = std::make_unique<Engine>(options, swingBars, useInsideBars, series);
        return *engine;
    }

    // Puts the engine where a computation of `cur` stands before its leg step:
    // counts and committed pivots as given, working pivots equal to them.
    void prepare(int cur, int up, int down, int upAt, int downAt, int lo, int hi) {
        Engine& e = *engine;
        e.curPos = cur;
        e.upCount = up;
        e.downCount = down;
        e.upCountAtStart = upAt;
        e.downCountAtStart = downAt;
        e.lowPivotPos = lo;
        e.highPivotPos = hi;
        e.lowPivotPrice = at(lo).low;
        e.highPivotPrice = at(hi).high;
        e.workLowPos = lo;
        e.workHighPos = hi;
        e.workLowPrice = e.lowPivotPrice;
        e.workHighPrice = e.highPivotPrice;
        e.deleteLast = false;
    }

    frame::BarSeries<OwnerBar> series;
    std::unique_ptr<Engine> engine;
};

// Every field of the engine, for "nothing changed" checks.
std::string everything(const Engine& e) {
    std::ostringstream o;
    o << e.curPos << ' ' << e.upCount << ' ' << e.downCount << ' ' << e.upCountAtStart << ' ' << e.downCountAtStart
      << ' ' << e.lowPivotPos << ' ' << e.highPivotPos << ' ' << e.lowPivotPrice << ' ' << e.highPivotPrice << ' '
      << e.workLowPos << ' ' << e.workHighPos << ' ' << e.workLowPrice << ' ' << e.workHighPrice << ' ' << e.legHigh
      << ' ' << e.legLow << ' ' << e.lastLeg << " | " << e.peakCode << ' ' << e.startBar << ' ' << e.endBar << ' '
      << e.start2Bar << ' ' << e.start3Bar << ' ' << e.deleteLast << ' ' << e.upSwingShown << ' ' << e.downSwingShown
      << ' ' << e.startPrice << ' ' << e.start2Price << ' ' << e.deleteOld << ' ' << e.pairKind << ' ' << e.eventFound;
    return o.str();
}

std::string records(const frame::BarSeries<OwnerBar>& s) {
    std::ostringstream o;
    for (std::size_t p = 0; p < s.size(); ++p) {
        o << s[p].barCode << ',' << s[p].eventCode << ',' << s[p].highMark << s[p].lowMark << s[p].highFirst << ' ';
    }
    return o.str();
}

TEST_F(EngineTest, ClassifyUsesTheStoredPreviousCodeAndTheCurrentLastLeg) {
    // Position 1 is an inside doji, position 2 an outside doji (open = close).
    bars({{10, 5}, {9, 6}, {11, 4}});
    Engine& e = make(1);
    // Position 2 engulfs position 1 and closes at its open: the sign follows lastLeg.
    e.lastLeg = 1;
    EXPECT_EQ(e.classify(2), -3);
    e.lastLeg = -1;
    EXPECT_EQ(e.classify(2), 3);
    e.lastLeg = 0;
    EXPECT_EQ(e.classify(2), 0);
    // The inside doji follows the code stored on position 0.
    EXPECT_EQ(e.classify(1), 0);
    at(0).barCode = -2;
    EXPECT_EQ(e.classify(1), 4);  // after -2 with swingBars below 2
    // Position 0 has no predecessor; positions without a record give 0.
    EXPECT_EQ(e.classify(0), 0);
    EXPECT_EQ(e.classify(3), 0);
    EXPECT_EQ(e.classify(-1), 0);
    EXPECT_EQ(at(2).barCode, 0);  // classification alone stores nothing
}

TEST_F(EngineTest, TheEngineClassifiesWithItsLibrarysVariant) {
    bars({{10, 5}, {10, 5}});
    at(1).open = 7;
    at(1).close = 8;
    make(3, true, {ClassifierVariant::InclusiveOutside, true}).compute(1);
    EXPECT_EQ(at(1).barCode, 3);
    make(3, true, {ClassifierVariant::StrictOutside, false}).compute(1);
    EXPECT_EQ(at(1).barCode, 4);
    make(3, true, {ClassifierVariant::StrictTrend, false}).compute(1);
    EXPECT_EQ(at(1).barCode, 4);
}

// ---------------------------------------------------------------------------
// The inside step, row by row. Positions 0 to 4 with the previous bar q = 3
// and the inside bar cur = 4:
//   position  0   1   2   3   4
//   high     12  14  13  15  14
//   low       8   9   7  10  11
// Codes are 0 except code(3) = P and code(4) = c. legHigh starts at 5 and
// legLow at 20 (no bar's price) so that every write to them shows.

struct InsideState {
    int up, down, upAt, downAt, lo, hi, wl, wh, lastLeg;
    bool deleteLast;
    double legHigh, legLow;
    bool operator==(const InsideState& o) const {
        return up == o.up && down == o.down && upAt == o.upAt && downAt == o.downAt && lo == o.lo && hi == o.hi &&
               wl == o.wl && wh == o.wh && lastLeg == o.lastLeg && deleteLast == o.deleteLast &&
               legHigh == o.legHigh && legLow == o.legLow;
    }
};

std::ostream& operator<<(std::ostream& out, const InsideState& s) {
    return out << "{up " << s.up << " down " << s.down << " upAt " << s.upAt << " downAt " << s.downAt << " lo " << s.lo
               << " hi " << s.hi << " wl " << s.wl << " wh " << s.wh << " lastLeg " << s.lastLeg << " deleteLast "
               << s.deleteLast << " legHigh " << s.legHigh << " legLow " << s.legLow << "}";
}

struct InsideCase {
    const char* name;
    int P, c, swingBars;
    bool highFirstOfQ;
    int up, down, upAt, downAt, lo, hi;  // before
    int result;
    InsideState after;
};

class InsideStep : public EngineTest, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(InsideStep, Row) {
    const InsideCase& k = GetParam();
    bars({{12, 8}, {14, 9}, {13, 7}, {15, 10}, {14, 11}});
    at(3).barCode = k.P;
    at(4).barCode = k.c;
    at(3).highFirst = k.highFirstOfQ;
    Engine& e = make(k.swingBars);
    prepare(4, k.up, k.down, k.upAt, k.downAt, k.lo, k.hi);
    e.legHigh = 5;
    e.legLow = 20;
    const double lowPrice = e.lowPivotPrice, highPrice = e.highPivotPrice;

    EXPECT_EQ(e.legStep(k.c), k.result);
    const InsideState got{e.upCount,    e.downCount,   e.upCountAtStart, e.downCountAtStart, e.lowPivotPos,
                          e.highPivotPos, e.workLowPos, e.workHighPos,    e.lastLeg,          e.deleteLast,
                          e.legHigh,    e.legLow};
    EXPECT_EQ(got, k.after);
    // Working prices always belong to the working pivots' bars; the committed
    // prices are never touched by the step, even where it moves a position.
    EXPECT_EQ(e.workLowPrice, at(e.workLowPos).low);
    EXPECT_EQ(e.workHighPrice, at(e.workHighPos).high);
    EXPECT_EQ(e.lowPivotPrice, lowPrice);
    EXPECT_EQ(e.highPivotPrice, highPrice);
}

// Each expected state was worked out from the row's rule on the bars above;
// the comment names the path taken.
INSTANTIATE_TEST_SUITE_P(
    InsideRows, InsideStep,
    ::testing::Values(
        // (1, -4): up leg running, start down confirms (s = hi+1 = 2, lows 7 10 11 -> 2; lo 2 > hi 1 -> deleteLast).
        InsideCase{"P1_cMinus4_LowAloneGivesMinusOneWithSwingBars1", 1, -4, 1, false, 2, 0, 2, 0, 2, 1, -1,
                   {0, 1, 2, 0, 2, 1, 2, 1, -1, true, 0, 11}},
        InsideCase{"P1_cMinus4_LowAloneGivesNothingWithLongerLegs", 1, -4, 2, false, 2, 0, 2, 0, 2, 1, 0,
                   {2, 1, 2, 0, 2, 1, 2, 1, -1, false, 5, 11}},
        // Start up confirms (s = 1, highs 14 13 15 14 -> 4) and start down confirms (s = 2 -> 2): both -> 0.
        InsideCase{"P1_cMinus4_BothLegsConfirmedGiveNothing", 1, -4, 1, false, 0, 0, 0, 0, 0, 1, 0,
                   {0, 1, 0, 0, 0, 1, 2, 4, -1, true, 0, 11}},
        InsideCase{"P1_cMinus4_RunningDownLegEndsTheStep", 1, -4, 2, false, 0, 1, 0, 1, 0, 1, 0,
                   {1, 1, 0, 1, 0, 1, 0, 1, 1, false, 14, 20}},
        // (1, 4): guarded by hi = q.
        InsideCase{"P1_c4_NeedsTheHighPivotOnThePreviousBar", 1, 4, 1, false, 0, 0, 0, 0, 2, 1, 0,
                   {0, 0, 0, 0, 2, 1, 2, 1, 0, false, 5, 20}},
        // down 1 confirms (s = hi+1 = 4 -> 4); up restarts at 1 with the working high on this bar.
        InsideCase{"P1_c4_LowThenNewUpLegGivesTwo", 1, 4, 1, false, 0, 0, 0, 0, 2, 3, 2,
                   {1, 0, 0, 0, 2, 3, 4, 4, 1, false, 0, 11}},
        InsideCase{"P1_c4_ShortDownLegOnlyCounts", 1, 4, 3, false, 2, 1, 2, 1, 2, 3, 0,
                   {2, 2, 2, 1, 2, 3, 2, 3, -1, false, 5, 11}},
        // (2, -4) with swingBars 1 and lo = q: the committed high moves to q (working high 3, price 15);
        // start down confirms (s = hi+1 = 4); hi = lo with highFirst(3) set deleteLast, the row clears it.
        InsideCase{"P2_cMinus4_HighPivotMovesToThePreviousBar", 2, -4, 1, true, 0, 2, 0, 2, 3, 1, -2,
                   {0, 1, 0, 0, 3, 3, 4, 3, -1, false, 0, 11}},
        InsideCase{"P2_cMinus4_LongerLegsOnlyStartTheUpLeg", 2, -4, 2, false, 0, 2, 0, 2, 3, 1, 0,
                   {1, 2, 0, 2, 3, 1, 3, 1, 1, false, 14, 20}},
        // (2, 4) with swingBars 1 and lo = q: committed high to q; start down (s = 4 -> 4) then start up
        // (s = lo+1 = 4 -> 4): -3.
        InsideCase{"P2_c4_HighPivotMovesAndBothLegsRestart", 2, 4, 1, false, 0, 3, 0, 3, 3, 1, -3,
                   {1, 0, 0, 0, 3, 3, 4, 4, 1, false, 14, 11}},
        InsideCase{"P2_c4_LongerLegsOnlyStartTheUpLeg", 2, 4, 2, false, 0, 3, 0, 3, 3, 1, 0,
                   {1, 3, 0, 3, 3, 1, 3, 1, 1, false, 14, 20}},
        // (3, 4): low (s = hi+1 = 3, lows 10 11 -> 3) then high (s = lo+1 = 2, highs 13 15 14 -> 4); hi 2 > lo 1.
        InsideCase{"P3_c4_LowAndHighGiveTwo", 3, 4, 1, false, 0, 0, 0, 0, 1, 2, 2,
                   {1, 0, 0, 0, 1, 2, 3, 4, 1, true, 0, 11}},
        InsideCase{"P3_c4_UpLegRestartsWithoutSettingLegHigh", 3, 4, 3, false, 0, 2, 0, 2, 1, 2, 0,
                   {1, 2, 0, 2, 1, 2, 1, 2, 1, false, 5, 20}},
        // (3, -4): only with the down leg empty.
        InsideCase{"P3_cMinus4_StartsAndConfirmsTheDownLeg", 3, -4, 1, false, 2, 0, 2, 0, 1, 2, -1,
                   {0, 1, 2, 0, 1, 2, 3, 2, -1, false, 0, 11}},
        InsideCase{"P3_cMinus4_RunningDownLegChangesNothing", 3, -4, 1, false, 2, 1, 2, 1, 1, 2, 0,
                   {2, 1, 2, 1, 1, 2, 1, 2, 0, false, 5, 20}},
        // (-3, -4): high (s = 2 -> 4; hi 2 > lo 1 -> deleteLast) then low (s = 3 -> 3): -2.
        InsideCase{"PMinus3_cMinus4_HighThenLowGiveMinusTwo", -3, -4, 1, false, 0, 0, 0, 0, 1, 2, -2,
                   {0, 1, 0, 0, 1, 2, 3, 4, -1, true, 0, 11}},
        InsideCase{"PMinus3_cMinus4_RunningUpLegOnlyStartsTheDownLeg", -3, -4, 2, false, 2, 0, 2, 0, 1, 2, 0,
                   {2, 1, 2, 0, 1, 2, 1, 2, -1, false, 5, 11}},
        // (-3, 4): the low is confirmed (working low 3) but only the high decides the result.
        InsideCase{"PMinus3_c4_ConfirmedLowIsNotReported", -3, 4, 1, false, 0, 0, 0, 0, 1, 2, 1,
                   {1, 0, 0, 0, 1, 2, 3, 4, 1, true, 14, 11}},
        InsideCase{"PMinus3_c4_RunningLegsChangeNothing", -3, 4, 2, false, 2, 1, 2, 1, 1, 2, 0,
                   {2, 1, 2, 1, 1, 2, 1, 2, 0, false, 5, 20}},
        // (-2, -4): guarded by lo = q.
        InsideCase{"PMinus2_cMinus4_NeedsTheLowPivotOnThePreviousBar", -2, -4, 2, false, 1, 0, 1, 0, 1, 2, 0,
                   {1, 0, 1, 0, 1, 2, 1, 2, 0, false, 5, 20}},
        // up 2 confirms (s = lo+1 = 4 -> 4); the down leg is empty, so the working low moves here: -2.
        InsideCase{"PMinus2_cMinus4_HighAndLowHereGiveMinusTwo", -2, -4, 2, false, 1, 0, 1, 0, 3, 1, -2,
                   {2, 0, 1, 0, 3, 1, 4, 4, -1, false, 14, 20}},
        InsideCase{"PMinus2_cMinus4_LowMovesHereWithoutAnEvent", -2, -4, 3, false, 1, 0, 1, 0, 3, 1, 0,
                   {2, 0, 1, 0, 3, 1, 4, 1, -1, false, 14, 20}},
        InsideCase{"PMinus2_cMinus4_RunningDownLegOnlyCountsUp", -2, -4, 3, false, 1, 2, 1, 2, 3, 1, 0,
                   {2, 2, 1, 2, 3, 1, 3, 1, 1, false, 14, 20}},
        // (-2, 4): guarded by lo = q.
        InsideCase{"PMinus2_c4_HighConfirmed", -2, 4, 2, false, 1, 0, 1, 0, 3, 1, 1,
                   {2, 0, 1, 0, 3, 1, 3, 4, 1, false, 14, 20}},
        InsideCase{"PMinus2_c4_NeedsTheLowPivotOnThePreviousBar", -2, 4, 2, false, 1, 0, 1, 0, 1, 2, 0,
                   {1, 0, 1, 0, 1, 2, 1, 2, 0, false, 5, 20}},
        // (-1, -4) with swingBars 1 and hi = q: the committed low moves to q; start up (s = lo+1 = 4 -> 4;
        // hi = lo, highFirst(3) false, working low 1 != cur -> deleteLast) and start down (s = 4): 3, deleteLast cleared.
        InsideCase{"PMinus1_cMinus4_LowPivotMovesToThePreviousBar", -1, -4, 1, false, 2, 0, 2, 0, 1, 3, 3,
                   {0, 1, 0, 0, 3, 3, 4, 4, -1, false, 0, 11}},
        // Without the move (hi != q) both legs confirmed give 2 (high s = 2 -> 4, low s = 3 -> 3).
        InsideCase{"PMinus1_cMinus4_BothLegsWithoutTheMoveGiveTwo", -1, -4, 1, false, 0, 0, 0, 0, 1, 2, 2,
                   {0, 1, 0, 0, 1, 2, 3, 4, -1, true, 0, 11}},
        InsideCase{"PMinus1_cMinus4_LongerLegsOnlyStartTheDownLeg", -1, -4, 2, false, 2, 0, 2, 0, 1, 3, 0,
                   {2, 1, 2, 0, 1, 3, 1, 3, -1, false, 5, 11}},
        // (-1, 4) with swingBars 1 and hi = q: committed and working low move to q (price 10), down = 1;
        // start up confirms (s = lo+1 = 4; hi = lo, working low 3 != cur -> deleteLast), the row clears it: 2.
        InsideCase{"PMinus1_c4_LowPivotMovesToThePreviousBar", -1, 4, 1, false, 2, 0, 2, 0, 1, 3, 2,
                   {1, 0, 0, 0, 3, 3, 3, 4, 1, false, 14, 20}},
        InsideCase{"PMinus1_c4_LongerLegsOnlyStartTheDownLeg", -1, 4, 2, false, 2, 0, 2, 0, 1, 3, 0,
                   {2, 1, 2, 0, 1, 3, 1, 3, -1, false, 5, 11}},
        // After a bar of no family or another inside bar nothing happens.
        InsideCase{"AfterNoFamily", 0, 4, 1, false, 0, 0, 0, 0, 1, 2, 0, {0, 0, 0, 0, 1, 2, 1, 2, 0, false, 5, 20}},
        InsideCase{"AfterRisingInside", 4, -4, 1, false, 0, 0, 0, 0, 1, 2, 0, {0, 0, 0, 0, 1, 2, 1, 2, 0, false, 5, 20}},
        InsideCase{"AfterFallingInside", -4, 4, 1, false, 0, 0, 0, 0, 1, 2, 0,
                   {0, 0, 0, 0, 1, 2, 1, 2, 0, false, 5, 20}}),
    [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, WithoutInsideBarsTheInsideStepDoesNotRun) {
    bars({{12, 8}, {14, 9}, {13, 7}, {15, 10}, {14, 11}});
    at(3).barCode = 3;
    at(4).barCode = 4;
    Engine& e = make(1, false);
    prepare(4, 0, 0, 0, 0, 1, 2);
    const std::string before = everything(e);
    EXPECT_EQ(e.legStep(4), 0);
    EXPECT_EQ(e.legStep(-4), 0);
    EXPECT_EQ(everything(e), before);
}

// ---------------------------------------------------------------------------
// The pivot tests. Positions 0 to 4, cur = 4:
//   position  0     1    2    3     4
//   high     10    12   11  10.5  10.8
//   low       9.5   8    9   9.5   9.2
// The search from s keeps the last bar at least as high (as low) as s, so the
// pivot found names the start: s = 1 -> 1, s = 2 -> 2, s = 4 -> 4.

struct StartCase {
    const char* name;
    bool high;  // confirmHigh (pivot = the low pivot at 1) or confirmLow (pivot = the high pivot at 1)
    int pivotCode, curCode;
    int found;
};

class PivotStart : public EngineTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PivotStart, StartPositionRule) {
    const StartCase& k = GetParam();
    bars({{10, 9.5f}, {12, 8}, {11, 9}, {10.5f, 9.5f}, {10.8f, 9.2f}});
    at(1).barCode = k.pivotCode;
    at(4).barCode = k.curCode;
    Engine& e = make(3);
    if (k.high) {
        prepare(4, 3, 2, 0, 0, 1, 0);
        ASSERT_TRUE(e.confirmHigh());
        EXPECT_EQ(e.workHighPos, k.found);
        EXPECT_EQ(e.workHighPrice, at(k.found).high);
        EXPECT_EQ(e.downCount, 0);
    } else {
        prepare(4, 2, 3, 0, 0, 0, 1);
        ASSERT_TRUE(e.confirmLow());
        EXPECT_EQ(e.workLowPos, k.found);
        EXPECT_EQ(e.workLowPrice, at(k.found).low);
        EXPECT_EQ(e.upCount, 0);
        EXPECT_EQ(e.legHigh, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pivots, PivotStart,
    ::testing::Values(
        // confirmHigh: s = lo if code(lo) = 3 and code(cur) != 4; else cur if code(cur) = -3; else lo + 1.
        StartCase{"HighAfterUpOutsideLowStartsThere", true, 3, 1, 1},
        StartCase{"HighAfterUpOutsideLowOnFallingInsideBar", true, 3, -4, 1},
        StartCase{"HighAfterUpOutsideLowOnRisingInsideBar", true, 3, 4, 2},
        StartCase{"HighAfterUpOutsideLowBeatsDownOutsideBar", true, 3, -3, 1},
        StartCase{"HighOnDownOutsideBarStartsAtIt", true, 1, -3, 4},
        StartCase{"HighOnUpOutsideBarStartsAfterTheLow", true, 1, 3, 2},
        StartCase{"HighAfterDownOutsideLowStartsAfterIt", true, -3, 1, 2},
        StartCase{"HighOrdinaryStartsAfterTheLow", true, 0, 1, 2},
        // confirmLow: s = hi if code(hi) = -3 and code(cur) is not 4, -4, -3; else cur if code(cur) = -3;
        // else hi + 1.
        StartCase{"LowAfterDownOutsideHighStartsThere", false, -3, -2, 1},
        StartCase{"LowAfterDownOutsideHighOnUpOutsideBar", false, -3, 3, 1},
        StartCase{"LowAfterDownOutsideHighOnRisingInsideBar", false, -3, 4, 2},
        StartCase{"LowAfterDownOutsideHighOnFallingInsideBar", false, -3, -4, 2},
        StartCase{"LowAfterDownOutsideHighOnDownOutsideBar", false, -3, -3, 4},
        StartCase{"LowOnDownOutsideBarStartsAtIt", false, 1, -3, 4},
        StartCase{"LowAfterUpOutsideHighStartsAfterIt", false, 3, -2, 2},
        StartCase{"LowOrdinaryStartsAfterTheHigh", false, 0, -2, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, SearchKeepsTheLastBarAtLeastAsHighAsTheStartNotTheHighest) {
    // From the start bar on the highs are 10, 12, 11: the pivot lands on the 11.
    bars({{9, 8}, {10, 9}, {12, 9}, {11, 9}});
    Engine& e = make(2);
    prepare(3, 2, 0, 0, 0, 0, 0);
    ASSERT_TRUE(e.confirmHigh());
    EXPECT_EQ(e.workHighPos, 3);
    EXPECT_EQ(e.workHighPrice, 11.0);

    // The mirror: lows 9, 7, 8 from the start give the 8.
    series = {};
    bars({{12, 10}, {12, 9}, {12, 7}, {12, 8}});
    make(2);
    prepare(3, 0, 2, 0, 0, 0, 0);
    ASSERT_TRUE(engine->confirmLow());
    EXPECT_EQ(engine->workLowPos, 3);
    EXPECT_EQ(engine->workLowPrice, 8.0);
}

TEST_F(EngineTest, PivotTestsRefuseShortOrUngrownLegsAndChangeNothing) {
    bars({{10, 9.5f}, {12, 8}, {11, 9}, {10.5f, 9.5f}, {10.8f, 9.2f}});
    Engine& e = make(3);
    struct Counts {
        int count, atStart;
    };
    for (const Counts c : {Counts{2, 0}, Counts{3, 3}, Counts{4, 5}}) {
        prepare(4, c.count, c.count, c.atStart, c.atStart, 1, 0);
        const std::string before = everything(e);
        EXPECT_FALSE(e.confirmHigh()) << c.count << " after " << c.atStart;
        EXPECT_FALSE(e.confirmLow()) << c.count << " after " << c.atStart;
        EXPECT_EQ(everything(e), before);
    }
}

TEST_F(EngineTest, PivotSearchNeverStartsBeyondTheSeries) {
    bars({{10, 9.5f}, {12, 8}, {11, 9}, {10.5f, 9.5f}, {10.8f, 9.2f}});
    Engine& e = make(1);
    // The committed low on the last bar: the high search would start past it.
    prepare(4, 3, 3, 0, 0, 4, 4);
    std::string before = everything(e);
    EXPECT_FALSE(e.confirmHigh());
    EXPECT_FALSE(e.confirmLow());
    EXPECT_EQ(everything(e), before);

    // An older bar computed again (pivots after it): the start lies past the
    // current bar but inside the series, and only that start is read.
    prepare(2, 3, 3, 0, 0, 3, 0);
    EXPECT_TRUE(e.confirmHigh());
    EXPECT_EQ(e.workHighPos, 4);
}

struct DeleteCase {
    const char* name;
    bool high;
    int lo, hi;
    bool highFirstOfPivot;  // highFirst of the bar at hi (= lo where they are equal)
    int otherWorkPos;       // working low for confirmHigh, working high for confirmLow
    int curCode;
    bool deleteLast;
};

class PivotWithdrawal : public EngineTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(PivotWithdrawal, DeleteLastRule) {
    const DeleteCase& k = GetParam();
    bars({{10, 9.5f}, {12, 8}, {11, 9}, {10.5f, 9.5f}, {10.8f, 9.2f}});
    at(4).barCode = k.curCode;
    at(k.hi).highFirst = k.highFirstOfPivot;
    Engine& e = make(1);
    prepare(4, 2, 2, 0, 0, k.lo, k.hi);
    if (k.high) {
        e.workLowPos = k.otherWorkPos;
        ASSERT_TRUE(e.confirmHigh());
    } else {
        e.workHighPos = k.otherWorkPos;
        ASSERT_TRUE(e.confirmLow());
    }
    EXPECT_EQ(e.deleteLast, k.deleteLast);
}

INSTANTIATE_TEST_SUITE_P(
    Pivots, PivotWithdrawal,
    ::testing::Values(
        DeleteCase{"HighMovesTheLatestHigh", true, 1, 2, false, 1, 1, true},
        DeleteCase{"HighOnUpOutsideBarWithTheLowHere", true, 1, 2, false, 4, 3, false},
        DeleteCase{"HighOnUpOutsideBarWithTheLowElsewhere", true, 1, 2, false, 1, 3, true},
        DeleteCase{"HighWithTheLowHereOnOrdinaryBar", true, 1, 2, false, 4, 1, true},
        DeleteCase{"HighAfterLowPivot", true, 2, 1, false, 2, 1, false},
        DeleteCase{"HighBothOnOneBarLowFirst", true, 1, 1, false, 1, 1, true},
        DeleteCase{"HighBothOnOneBarLowFirstLowHere", true, 1, 1, false, 4, 1, false},
        DeleteCase{"HighBothOnOneBarHighFirst", true, 1, 1, true, 1, 1, false},
        DeleteCase{"LowMovesTheLatestLow", false, 2, 1, false, 1, -2, true},
        DeleteCase{"LowOnDownOutsideBarWithTheHighHere", false, 2, 1, false, 4, -3, false},
        DeleteCase{"LowOnDownOutsideBarWithTheHighElsewhere", false, 2, 1, false, 1, -3, true},
        DeleteCase{"LowAfterHighPivot", false, 1, 2, false, 2, -2, false},
        DeleteCase{"LowBothOnOneBarHighFirst", false, 1, 1, true, 1, -2, true},
        DeleteCase{"LowBothOnOneBarHighFirstHighHere", false, 1, 1, true, 4, -2, false},
        DeleteCase{"LowBothOnOneBarLowFirst", false, 1, 1, false, 1, -2, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, ConfirmHighLeavesTheDownLegPriceConfirmLowClearsTheUpLegPrice) {
    bars({{10, 9.5f}, {12, 8}, {11, 9}, {10.5f, 9.5f}, {10.8f, 9.2f}});
    Engine& e = make(1);
    prepare(4, 2, 2, 0, 0, 0, 0);
    e.legHigh = 10.8;
    e.legLow = 9.2;
    ASSERT_TRUE(e.confirmHigh());
    EXPECT_EQ(e.downCount, 0);
    EXPECT_EQ(e.upCount, 2);
    EXPECT_EQ(e.legLow, 9.2);
    e.downCount = 2;
    ASSERT_TRUE(e.confirmLow());
    EXPECT_EQ(e.upCount, 0);
    EXPECT_EQ(e.legHigh, 0.0);
    EXPECT_EQ(e.downCount, 2);
}

// ---------------------------------------------------------------------------
// The extension rule. Six bars, cur = 5; the working pivots, their prices
// and the current bar's high, low and code are set per case. Counts before:
// up 2, down 3.

struct ExtensionCase {
    const char* name;
    int wh, wl;
    double whPrice, wlPrice;
    float high, low;
    int code;
    bool highFirstOfPivot;  // of the bar at wh
    int t;
    bool deleteLastBefore;
    int result;
    bool deleteLast;
    int whAfter, wlAfter, up, down;
};

class ExtensionRule : public EngineTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionRule, Case) {
    const ExtensionCase& k = GetParam();
    bars({{10, 5}, {10, 5}, {10, 5}, {10, 5}, {10, 5}, {k.high, k.low}});
    at(5).barCode = k.code;
    at(k.wh).highFirst = k.highFirstOfPivot;
    Engine& e = make(3);
    prepare(5, 2, 3, 0, 0, 1, 1);
    e.workHighPos = k.wh;
    e.workLowPos = k.wl;
    e.workHighPrice = k.whPrice;
    e.workLowPrice = k.wlPrice;
    e.deleteLast = k.deleteLastBefore;
    EXPECT_EQ(e.extensionRule(k.t), k.result);
    EXPECT_EQ(e.deleteLast, k.deleteLast);
    EXPECT_EQ(e.workHighPos, k.whAfter);
    EXPECT_EQ(e.workLowPos, k.wlAfter);
    EXPECT_EQ(e.upCount, k.up);
    EXPECT_EQ(e.downCount, k.down);
    EXPECT_EQ(e.workHighPrice, k.whAfter == 5 ? static_cast<double>(k.high) : k.whPrice);
    EXPECT_EQ(e.workLowPrice, k.wlAfter == 5 ? static_cast<double>(k.low) : k.wlPrice);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ExtensionRule,
    ::testing::Values(
        ExtensionCase{"HighReachedAfterTheLowTakesTheHigh", 1, 3, 12, 4, 12, 6, 1, false, 0, false, 1, false, 5, 3, 3, 0},
        ExtensionCase{"HighReachedOnTheNewLowsBarGivesTwo", 1, 3, 12, 4, 13, 6, 2, false, -1, false, 2, false, 5, 3, 3, 0},
        ExtensionCase{"HighReachedOnDownOutsideBarGivesMinusTwo", 1, 3, 12, 4, 13, 3, -3, false, -1, true, -2, false, 5,
                      3, 3, 0},
        ExtensionCase{"HighReachedFromOneBarPivotLowFirst", 3, 3, 12, 4, 12, 6, 1, false, 0, false, 1, true, 5, 3, 3, 0},
        ExtensionCase{"HighReachedFromOneBarPivotHighFirst", 3, 3, 12, 4, 12, 6, 1, true, 0, false, 1, false, 5, 3, 3, 0},
        ExtensionCase{"HighNotReachedKeepsTheEventAndIgnoresTheLow", 1, 3, 12, 4, 11.5f, 3, 1, false, 0, false, 0, false,
                      1, 3, 2, 3},
        ExtensionCase{"PairEventsAreNotExtendedOnTheHighSide", 1, 3, 12, 4, 13, 6, 1, false, 2, false, 2, false, 1, 3, 2,
                      3},
        ExtensionCase{"LowReachedAfterTheHighTakesTheLow", 3, 1, 12, 4, 11, 4, -2, false, 0, false, -1, false, 3, 5, 0, 4},
        ExtensionCase{"LowReachedOnTheNewHighsBarGivesMinusTwo", 3, 1, 12, 4, 11, 3.5f, 1, false, 1, false, -2, false, 3,
                      5, 0, 4},
        ExtensionCase{"LowReachedOnUpOutsideBarGivesTwo", 3, 1, 12, 4, 11, 3.5f, 3, false, 1, true, 2, false, 3, 5, 0, 4},
        ExtensionCase{"LowReachedFromOneBarPivotHighFirst", 3, 3, 12, 4, 11, 4, -2, true, 0, false, -1, true, 3, 5, 0, 4},
        ExtensionCase{"HighWinsOnOneBarPivotReachedBothSides", 3, 3, 12, 4, 12.5f, 3, 3, true, 0, false, 1, false, 5, 3,
                      3, 0},
        ExtensionCase{"LowNotReachedKeepsTheEventAndIgnoresTheHigh", 3, 1, 12, 4, 20, 4.5f, 1, false, 0, false, 0, false,
                      3, 1, 2, 3},
        ExtensionCase{"PairEventsAreNotExtendedOnTheLowSide", 3, 1, 12, 4, 11, 3, -2, false, -2, false, -2, false, 3, 1,
                      2, 3}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The equal-price rule: against the committed pivots, for bars that are
// neither outside nor inside. Six bars, cur = 5; committed low 4.0 and high
// 12.0 at the positions given; working pivots equal to them unless the case
// moves the working high.

struct EqualCase {
    const char* name;
    int lo, hi;
    float high, low;
    int code;
    int t;
    double workHighPrice;  // 0: equal to the committed one
    int result;
    bool moved;  // the pivot on the latest committed side moved to the current bar
};

class EqualPriceRule : public EngineTest, public ::testing::WithParamInterface<EqualCase> {};

TEST_P(EqualPriceRule, Case) {
    const EqualCase& k = GetParam();
    bars({{10, 5}, {12, 4}, {10, 5}, {12, 4}, {10, 5}, {k.high, k.low}});
    at(5).barCode = k.code;
    Engine& e = make(3);
    prepare(5, 2, 3, 0, 0, k.lo, k.hi);
    if (k.workHighPrice != 0) e.workHighPrice = k.workHighPrice;
    const std::string before = everything(e);
    EXPECT_EQ(e.equalPriceRule(k.t), k.result);
    if (!k.moved) {
        EXPECT_EQ(everything(e), before);
        return;
    }
    EXPECT_TRUE(e.deleteLast);
    if (k.hi > k.lo) {
        EXPECT_EQ(e.workHighPos, 5);
        EXPECT_EQ(e.workHighPrice, 12.0);
        EXPECT_EQ(e.downCount, 0);
        EXPECT_EQ(e.upCount, 2);
    } else {
        EXPECT_EQ(e.workLowPos, 5);
        EXPECT_EQ(e.workLowPrice, 4.0);
        EXPECT_EQ(e.upCount, 0);
        EXPECT_EQ(e.downCount, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EqualPriceRule,
    ::testing::Values(EqualCase{"RepeatedHighTakesTheHighPivot", 1, 3, 12, 6, 1, 0, 0, 1, true},
                      EqualCase{"RepeatedHighKeepsAnUpEvent", 1, 3, 12, 6, 1, 1, 0, 1, true},
                      EqualCase{"RepeatedHighAfterANewLowGivesMinusTwo", 1, 3, 12, 6, -2, -1, 0, -2, true},
                      EqualCase{"RepeatedHighOnABarOfNoFamily", 1, 3, 12, 6, 0, 0, 0, 1, true},
                      EqualCase{"RepeatedHighOnOutsideBarIgnored", 1, 3, 12, 6, 3, 0, 0, 0, false},
                      EqualCase{"RepeatedHighOnInsideBarIgnored", 1, 3, 12, 6, -4, 0, 0, 0, false},
                      EqualCase{"HighNotExactlyRepeated", 1, 3, 12.000001f, 6, 1, 0, 0, 0, false},
                      EqualCase{"ComparedWithTheCommittedHighNotTheWorkingOne", 1, 3, 12, 6, 1, 0, 13, 1, true},
                      EqualCase{"WorkingHighPriceAloneDoesNotCount", 1, 3, 13, 6, 1, 0, 13, 0, false},
                      EqualCase{"PairEventsUnchanged", 1, 3, 12, 6, 1, 2, 0, 2, false},
                      EqualCase{"RepeatedLowTakesTheLowPivot", 3, 1, 9, 4, 2, 0, 0, -1, true},
                      EqualCase{"RepeatedLowAfterANewHighGivesTwo", 3, 1, 9, 4, -1, 1, 0, 2, true},
                      EqualCase{"RepeatedLowOnOutsideBarIgnored", 3, 1, 9, 4, -3, 0, 0, 0, false},
                      EqualCase{"PivotsOnOneBarChangeNothing", 3, 3, 12, 4, 1, 0, 0, 0, false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Publishing. Eight bars with high 20 + p and low 10 + p; cur = 7, committed
// low 2 and high 4, working low 5 and high 6. Outputs start at sentinels
// (distances 99, prices 77 and 88, shown flags as given, pairKind 9) so that
// what an event does not write shows as kept.

struct Mark {
    int position;
    bool high, low, highFirst;
};

struct PublishCase {
    const char* name;
    int e;
    int start, end, start2, start3;
    double startPrice, start2Price;
    bool upShown, downShown;
    int pairKind;
    std::vector<Mark> marks;  // every marked bar; highFirst starts true on 5 and false elsewhere
};

class Publish : public EngineTest, public ::testing::WithParamInterface<PublishCase> {};

TEST_P(Publish, Row) {
    const PublishCase& k = GetParam();
    for (int p = 0; p < 8; ++p) add(20.0f + p, 10.0f + p, 1);
    at(5).highFirst = true;
    Engine& e = make(3);
    prepare(7, 0, 0, 0, 0, 2, 4);
    e.workLowPos = 5;
    e.workHighPos = 6;
    e.startBar = e.endBar = e.start2Bar = e.start3Bar = 99;
    e.startPrice = 77;
    e.start2Price = 88;
    e.upSwingShown = false;
    e.downSwingShown = false;
    e.pairKind = 9;
    e.eventFound = false;

    e.publish(k.e);
    EXPECT_EQ(e.startBar, k.start);
    EXPECT_EQ(e.endBar, k.end);
    EXPECT_EQ(e.start2Bar, k.start2);
    EXPECT_EQ(e.start3Bar, k.start3);
    EXPECT_EQ(e.startPrice, k.startPrice);
    EXPECT_EQ(e.start2Price, k.start2Price);
    EXPECT_EQ(e.upSwingShown, k.upShown);
    EXPECT_EQ(e.downSwingShown, k.downShown);
    EXPECT_EQ(e.pairKind, k.pairKind);
    EXPECT_EQ(e.eventFound, k.e != 0);
    EXPECT_FALSE(e.deleteOld);
    for (int p = 0; p < 8; ++p) {
        Mark want{p, false, false, p == 5};
        for (const Mark& m : k.marks) {
            if (m.position == p) want = m;
        }
        EXPECT_EQ(at(p).highMark, want.high) << "position " << p;
        EXPECT_EQ(at(p).lowMark, want.low) << "position " << p;
        EXPECT_EQ(at(p).highFirst, want.highFirst) << "position " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, Publish,
    ::testing::Values(
        // Up swing from the committed low (7-2) to the working high (7-6); startPrice = L(2).
        PublishCase{"UpSwing", 1, 5, 1, 99, 99, 12, 88, true, false, 9, {{5, false, false, true}, {6, true, false, true}}},
        // Down swing from the committed high (7-4) to the working low (7-5); startPrice = H(4).
        PublishCase{"DownSwing", -1, 3, 2, 99, 99, 24, 88, false, true, 9, {{5, false, true, false}}},
        // Down to the working low (7-5), up to the working high (7-6), from the committed high (7-4);
        // start2Price = H(4), startPrice = H(2), the high of the low pivot's bar.
        PublishCase{"DownThenUp", 2, 2, 1, 3, 99, 22, 24, true, true, 1,
                    {{5, false, true, true}, {6, true, false, false}}},
        // Up to the working high (7-6), down to the working low (7-5), from the committed low (7-2); no price.
        PublishCase{"UpThenDown", -2, 1, 2, 5, 99, 77, 88, false, false, 2,
                    {{5, false, true, true}, {6, true, false, true}}},
        // The working high's bar is both ends (7-6), after the committed high (7-4).
        PublishCase{"BothEndsOnTheHighsBar", 3, 1, 1, 3, 3, 77, 88, false, false, 9,
                    {{5, false, false, true}, {6, true, true, true}}},
        // The working low's bar is both ends (7-5), after the committed low (7-2).
        PublishCase{"BothEndsOnTheLowsBar", -3, 2, 2, 5, 5, 77, 88, false, false, 9, {{5, true, true, false}}},
        PublishCase{"NoEvent", 0, 99, 99, 99, 99, 77, 88, false, false, 9, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, CommitRecordsTheEventOnTheWorkingLowsBarAndAdoptsTheWorkingPivots) {
    for (int p = 0; p < 8; ++p) add(20.0f + p, 10.0f + p, 1);
    Engine& e = make(3);
    prepare(7, 0, 0, 0, 0, 2, 4);
    e.workLowPos = 5;
    e.workHighPos = 6;
    e.workLowPrice = 15;
    e.workHighPrice = 26;
    at(5).eventCode = -1;
    e.commit(0);  // no event: the bar's earlier event code is overwritten with 0
    EXPECT_EQ(at(5).eventCode, 0);
    EXPECT_EQ(e.lowPivotPos, 5);
    EXPECT_EQ(e.highPivotPos, 6);
    EXPECT_EQ(e.lowPivotPrice, 15.0);
    EXPECT_EQ(e.highPivotPrice, 26.0);
    e.commit(2);
    EXPECT_EQ(at(5).eventCode, 2);
    EXPECT_EQ(at(6).eventCode, 0);
}

// ---------------------------------------------------------------------------
// Whole computations.

TEST_F(EngineTest, RisingBarsConfirmAtTheThirdCountAndKeepMovingTheHigh) {
    for (int p = 0; p < 9; ++p) {
        const float base = 10.0f + p;
        OwnerBar b(base, base + 1, base - 1, base + 0.5f, p + 1);
        b.ownerValue = 42.0;
        series.append(b);
    }
    Engine& e = make(3);
    EXPECT_FALSE(e.compute(1));
    EXPECT_FALSE(e.compute(2));
    EXPECT_EQ(e.upCount, 2);
    for (int p = 3; p < 9; ++p) {
        ASSERT_TRUE(e.compute(p)) << p;
        EXPECT_EQ(e.peakCode, 1);
        EXPECT_EQ(e.startBar, p);  // from the first bar
        EXPECT_EQ(e.endBar, 0);
        EXPECT_TRUE(e.deleteLast) << p;  // first: both pivots on bar 0 (highFirst false); then the high moves
        EXPECT_EQ(e.startPrice, 9.0);
        EXPECT_EQ(e.highPivotPos, p);
        EXPECT_EQ(e.lowPivotPos, 0);
    }
    EXPECT_EQ(at(0).barCode, 0);
    for (int p = 1; p < 9; ++p) {
        EXPECT_EQ(at(p).barCode, 1);
        EXPECT_TRUE(at(p).highMark == (p >= 3));
        EXPECT_EQ(at(p).ownerValue, 42.0);  // the owner's own field is never touched
    }
}

TEST_F(EngineTest, FallingBarsGiveTheirFirstLowWithoutWithdrawal) {
    for (int p = 0; p < 6; ++p) {
        const float base = 20.0f - p;
        series.append(OwnerBar(base, base + 1, base - 1, base - 0.5f, p + 1));
    }
    Engine& e = make(3);
    EXPECT_FALSE(e.compute(1));
    EXPECT_FALSE(e.compute(2));
    ASSERT_TRUE(e.compute(3));
    EXPECT_EQ(e.peakCode, -1);
    EXPECT_EQ(e.startBar, 3);
    EXPECT_EQ(e.endBar, 0);
    EXPECT_FALSE(e.deleteLast);
    EXPECT_EQ(e.startPrice, 21.0);  // the high of bar 0
    EXPECT_EQ(e.legHigh, 0.0);
    EXPECT_TRUE(at(3).lowMark);
    EXPECT_EQ(at(3).eventCode, -1);
    // The next bar moves the low. The committed high is still on bar 0 with
    // price 0.0, so the correction rules stay off: a bar above 0.0 would
    // otherwise "reach" that high and turn the event into a pair.
    ASSERT_TRUE(e.compute(4));
    EXPECT_EQ(e.peakCode, -1);
    EXPECT_EQ(e.startBar, 4);
    EXPECT_TRUE(e.deleteLast);  // the latest committed pivot, the low, moved
    EXPECT_EQ(e.lowPivotPos, 4);
    EXPECT_EQ(e.highPivotPos, 0);
}

TEST_F(EngineTest, UpBarBelowTheLegHighCountsNothing) {
    bars({{10, 5}, {12, 6}, {13, 7}});
    Engine& e = make(3);
    prepare(2, 2, 0, 2, 0, 0, 0);
    e.legHigh = 14;  // left by an earlier bar
    EXPECT_EQ(e.upStep(), 0);
    EXPECT_EQ(e.upCount, 2);
    EXPECT_EQ(e.legHigh, 14.0);
    EXPECT_EQ(e.lastLeg, 0);
    // The mirror: a down bar whose low stays above legLow.
    prepare(2, 0, 2, 0, 2, 0, 0);
    e.legLow = 6.5;
    EXPECT_EQ(e.downStep(), 0);
    EXPECT_EQ(e.downCount, 2);
}

TEST_F(EngineTest, AfterAConfirmedLowARestartedUpLegTakesAnyHigh) {
    // Row (3, 4) restarts the up count without setting legHigh. A confirmed
    // low left legHigh at 0, so the next up bar extends whatever its high;
    // with an old legHigh above that bar it would not.
    bars({{12, 8}, {14, 9}, {13, 7}, {15, 10}, {14, 11}, {14.5f, 11.5f}});
    at(3).barCode = 3;
    at(4).barCode = 4;
    at(5).barCode = 1;
    const auto nextUpBar = [&](double legHighBefore) {
        Engine& e = make(2);
        prepare(4, 0, 0, 0, 0, 1, 2);
        e.legHigh = legHighBefore;
        EXPECT_EQ(e.insideStep(4), 0);  // down 1, up 1: too short for swingBars 2
        EXPECT_EQ(e.upCount, 1);
        EXPECT_EQ(e.legHigh, legHighBefore);
        e.curPos = 5;  // the next computation
        e.upCountAtStart = e.upCount;
        return e.upStep();
    };
    EXPECT_EQ(nextUpBar(0.0), 1);  // 0 <= 14.5: up 2, the high confirmed
    EXPECT_EQ(engine->upCount, 2);
    EXPECT_EQ(engine->legHigh, 14.5);
    EXPECT_EQ(nextUpBar(16.0), 0);  // 14.5 < 16: not counted
    EXPECT_EQ(engine->upCount, 1);
}

TEST_F(EngineTest, UpOutsideBarAfterAnUpLegFindsTheLowButNoHigh) {
    // Low side first confirms the low (up count to 0); the high side restarts
    // the count at 1 while its start value stays 2, so no high on this bar.
    bars({{12, 8}, {14, 9}, {13, 7}, {15, 10}, {16, 6}});
    at(4).barCode = 3;
    Engine& e = make(1);
    prepare(4, 2, 1, 2, 1, 2, 3);
    e.legHigh = 15;
    e.legLow = 7;
    EXPECT_EQ(e.legStep(3), -1);
    EXPECT_EQ(e.workLowPos, 4);
    EXPECT_EQ(e.upCount, 1);
    EXPECT_EQ(e.upCountAtStart, 2);
    EXPECT_EQ(e.workHighPos, 3);
}

TEST_F(EngineTest, DownOutsideBarWithSwingBars1FindsBothPivots) {
    // High side first confirms the high (down count to 0); the low side
    // restarts with its start value 0, so the low is confirmed on the same bar.
    bars({{12, 8}, {14, 9}, {13, 7}, {15, 10}, {16, 6}});
    at(4).barCode = -3;
    Engine& e = make(1);
    prepare(4, 2, 3, 1, 3, 2, 1);
    e.legHigh = 15;
    e.legLow = 7;
    EXPECT_EQ(e.legStep(-3), -2);
    EXPECT_EQ(e.workHighPos, 4);  // s = cur on a down outside bar
    EXPECT_EQ(e.workLowPos, 4);
    EXPECT_EQ(e.downCount, 1);
    EXPECT_EQ(e.downCountAtStart, 0);
    EXPECT_EQ(e.upCount, 0);
}

TEST_F(EngineTest, InsideBarWithoutInsideBarsKeepsItsCodeOnly) {
    bars({{10, 5}, {12, 6}, {13, 7}, {12.5f, 7.5f}});
    at(3).open = 10;
    at(3).close = 11;
    Engine& e = make(2, false);
    e.compute(1);
    e.compute(2);
    const int up = e.upCount, down = e.downCount;
    EXPECT_FALSE(e.compute(3));
    EXPECT_EQ(at(3).barCode, 4);
    EXPECT_EQ(e.upCount, up);
    EXPECT_EQ(e.downCount, down);
    EXPECT_EQ(e.lastLeg, 1);
}

TEST_F(EngineTest, ComputingThePositionWithoutPredecessorOrRecordChangesNothing) {
    bars({{10, 5}, {12, 6}, {13, 7}, {14, 8}});
    Engine& e = make(2);
    e.compute(1);
    e.compute(2);
    const std::string state = everything(e), stored = records(series);
    for (int p : {0, -1, 4, 100, std::numeric_limits<int>::min()}) {
        EXPECT_FALSE(e.compute(p)) << p;
        EXPECT_EQ(everything(e), state) << p;
        EXPECT_EQ(records(series), stored) << p;
    }
}

TEST_F(EngineTest, ComputingABarAgainExtendsItsLegAgain) {
    for (int p = 0; p < 5; ++p) series.append(OwnerBar(10.0f + p, 11.0f + p, 9.0f + p, 10.5f + p, p + 1));
    Engine& e = make(3);
    EXPECT_FALSE(e.compute(1));
    EXPECT_FALSE(e.compute(2));
    EXPECT_TRUE(e.compute(2));  // the same bar counted a third time confirms the high
    EXPECT_EQ(e.peakCode, 1);
    EXPECT_EQ(e.upCount, 3);
}

TEST_F(EngineTest, DistancesAreClearedOnlyWithClearDistances) {
    frame::BarSeries<OwnerBar> other;
    for (int p = 0; p < 6; ++p) {
        const float base = 10.0f + p;
        OwnerBar b(base, base + 1, base - 1, base + 0.5f, p + 1);
        series.append(b);
        other.append(b);
    }
    // A down bar too short to confirm anything after the event.
    series[5] = OwnerBar(14, 14.5f, 12.5f, 13, 6);
    other[5] = OwnerBar(14, 14.5f, 12.5f, 13, 6);
    Engine& cleared = make(3, true, {ClassifierVariant::InclusiveOutside, true});
    Engine kept({ClassifierVariant::InclusiveOutside, false}, 3, true, other);
    for (int p = 1; p <= 4; ++p) {
        cleared.compute(p);
        kept.compute(p);
    }
    ASSERT_EQ(kept.peakCode, 1);
    ASSERT_EQ(kept.startBar, 4);
    EXPECT_FALSE(cleared.compute(5));
    EXPECT_FALSE(kept.compute(5));
    EXPECT_EQ(cleared.startBar, 0);
    EXPECT_EQ(kept.startBar, 4);
    EXPECT_EQ(kept.peakCode, 0);
    EXPECT_FALSE(kept.deleteLast);
    EXPECT_EQ(kept.startPrice, cleared.startPrice);  // prices are kept by both
}

TEST_F(EngineTest, OlderBarsComputedOutOfOrderStayInsideTheSeries) {
    // Pivots well after the bar computed: every search start is checked.
    for (int p = 0; p < 12; ++p) {
        const float wave = (p % 6 < 3) ? static_cast<float>(p % 6) : static_cast<float>(6 - p % 6);
        series.append(OwnerBar(10 + wave, 11 + wave, 9 + wave, 10.5f + wave - (p % 2), p + 1));
    }
    Engine& e = make(1);
    for (int p = 1; p < 12; ++p) e.compute(p);
    for (int p : {11, 3, 1, 7, 2, 11, 11, 5}) {
        e.compute(p);
        EXPECT_GE(e.workLowPos, 0);
        EXPECT_LT(e.workLowPos, 12);
        EXPECT_GE(e.workHighPos, 0);
        EXPECT_LT(e.workHighPos, 12);
    }
}

}  // namespace
