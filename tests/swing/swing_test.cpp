// The swing engine: the classification tables, then the engine fed bar by
// bar through its public step only - hand-worked scenarios (scenarios.csv)
// for every row of the inside step, the pivot tests with their start and
// withdrawal rules, the extension and equal-price rules and every kind of
// event, then whole computations for the calls outside the usual order.
//
// The engine runs on an owner's record that carries a field of its own behind
// the engine's, as the libraries that embed it do.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "frame/bar_series.h"
#include "swing/classification.h"
#include "swing/swing_engine.h"
#include "tests/support/fixture.h"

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
// The engine on a series of its owner's records, seen as its owner sees it.

// What one computation shows: its result, the event outputs and the
// committed pivots.
struct Seen {
    bool found;
    int peak, start, end, start2, start3;
    double startPrice, start2Price;
    bool deleteLast;
    int lo, hi;
};

Seen shown(const Engine& e, const swing::SwingEvent& v) {
    return Seen{v.eventFound, v.peakCode,    v.startBar,   v.endBar,  v.start2Bar,  v.start3Bar,
                v.startPrice, v.start2Price, v.deleteLast, e.lowPivot().position, e.highPivot().position};
}

Seen step(Engine& e, int position) {
    const swing::SwingEvent v = e.compute(position);
    // The event returned is the one the engine keeps, except that a position
    // it does not compute reports no event.
    const Seen returned = shown(e, v), kept = shown(e, e.event());
    EXPECT_EQ(std::make_tuple(returned.peak, returned.start, returned.end, returned.start2, returned.start3,
                              returned.startPrice, returned.start2Price, returned.deleteLast),
              std::make_tuple(kept.peak, kept.start, kept.end, kept.start2, kept.start3, kept.startPrice,
                              kept.start2Price, kept.deleteLast));
    return returned;
}

int lastLeg(const Engine& e) { return e.lastLeg(); }

// Everything the owner can read, for "nothing changed" checks.
std::string readable(const Engine& e) {
    std::ostringstream o;
    const Seen s = shown(e, e.event());
    o << s.found << ' ' << s.peak << ' ' << s.start << ' ' << s.end << ' ' << s.start2 << ' ' << s.start3 << ' '
      << s.startPrice << ' ' << s.start2Price << ' ' << s.deleteLast << ' ' << s.lo << ' ' << e.lowPivot().price << ' '
      << s.hi << ' ' << e.highPivot().price << ' ' << lastLeg(e) << ' ' << e.deleteOld();
    return o.str();
}

std::string records(const frame::BarSeries<OwnerBar>& s) {
    std::ostringstream o;
    for (std::size_t p = 0; p < s.size(); ++p) {
        o << s[p].barCode << ',' << s[p].eventCode << ',' << s[p].highMark << s[p].lowMark << s[p].highFirst << ' ';
    }
    return o.str();
}

class EngineTest : public ::testing::Test {
protected:
    void add(float open, float high, float low, float close) {
        OwnerBar b(open, high, low, close, static_cast<std::int32_t>(series.size() + 1));
        b.ownerValue = 42.0;
        series.append(b);
    }
    OwnerBar& at(int p) { return series[static_cast<std::size_t>(p)]; }

    Engine& make(int swingBars, bool useInsideBars = true,
                 swing::SwingOptions options = {ClassifierVariant::InclusiveOutside, true}) {
        engine = std::make_unique<Engine>(options, swingBars, useInsideBars, series);
        return *engine;
    }

    frame::BarSeries<OwnerBar> series;
    std::unique_ptr<Engine> engine;
};

// ---------------------------------------------------------------------------
// Scenarios: each a few bars fed through the engine's step, every output
// checked after every bar and the records' fields after the last one, each
// number worked out by hand beside it in scenarios.csv.

struct Scenario {
    std::string name;
    std::vector<fixture::Row> rows;
};

std::vector<Scenario> readScenarios() {
    std::vector<Scenario> all;
    try {
        for (const fixture::Row& row : fixture::table("swing/scenarios.csv")) {
            const std::string& name = row.at("scenario");
            if (all.empty() || all.back().name != name) all.push_back({name, {}});
            all.back().rows.push_back(row);
        }
    } catch (const std::exception&) {
        all.clear();  // reported by ScenarioFile.IsRead
    }
    return all;
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = readScenarios();
    return all;
}

// The scenarios whose names begin with one of `groups` (or with none of the
// named groups when `groups` is empty).
std::vector<Scenario> named(std::initializer_list<const char*> groups) {
    static const char* const all[] = {"Inside", "Extension", "EqualPrice"};
    const auto begins = [](const std::string& name, const char* group) { return name.rfind(group, 0) == 0; };
    std::vector<Scenario> chosen;
    for (const Scenario& s : scenarios()) {
        bool in = false;
        if (groups.size() == 0) {
            in = true;
            for (const char* g : all) in = in && !begins(s.name, g);
        }
        for (const char* g : groups) in = in || begins(s.name, g);
        if (in) chosen.push_back(s);
    }
    return chosen;
}

TEST(ScenarioFile, IsRead) { ASSERT_FALSE(scenarios().empty()) << "tests/swing/scenarios.csv"; }

class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, BarByBar) {
    const Scenario& s = GetParam();
    const fixture::Row& first = s.rows.front();
    frame::BarSeries<OwnerBar> series;
    for (const fixture::Row& row : s.rows) {
        OwnerBar b(fixture::number(row, "open"), fixture::number(row, "high"), fixture::number(row, "low"),
                   fixture::number(row, "close"), static_cast<std::int32_t>(series.size() + 1));
        b.ownerValue = 42.0;
        series.append(b);
    }
    const swing::SwingOptions options{ClassifierVariant::InclusiveOutside,
                                      fixture::integer(first, "clearDistances") == 1};
    Engine e(options, fixture::integer(first, "swingBars"), fixture::integer(first, "insideBars") == 1, series);
    for (const fixture::Row& row : s.rows) {
        const int p = fixture::integer(row, "pos");
        const Seen v = step(e, p);
        const std::string where = "pos " + std::to_string(p) + ": " + row.at("how");
        EXPECT_EQ(series[static_cast<std::size_t>(p)].barCode, fixture::integer(row, "code")) << where;
        EXPECT_EQ(v.found, fixture::integer(row, "found") == 1) << where;
        EXPECT_EQ(v.peak, fixture::integer(row, "peak")) << where;
        EXPECT_EQ(v.start, fixture::integer(row, "start")) << where;
        EXPECT_EQ(v.end, fixture::integer(row, "end")) << where;
        EXPECT_EQ(v.start2, fixture::integer(row, "start2")) << where;
        EXPECT_EQ(v.start3, fixture::integer(row, "start3")) << where;
        EXPECT_EQ(v.startPrice, static_cast<double>(fixture::number(row, "startP"))) << where;
        EXPECT_EQ(v.start2Price, static_cast<double>(fixture::number(row, "start2P"))) << where;
        EXPECT_EQ(v.deleteLast, fixture::integer(row, "deleteLast") == 1) << where;
        EXPECT_EQ(v.lo, fixture::integer(row, "lo")) << where;
        EXPECT_EQ(v.hi, fixture::integer(row, "hi")) << where;
    }
    for (const fixture::Row& row : s.rows) {
        const auto& r = series[static_cast<std::size_t>(fixture::integer(row, "pos"))];
        const std::string where = "record " + row.at("pos");
        EXPECT_EQ(r.eventCode, fixture::integer(row, "event")) << where;
        EXPECT_EQ(r.highMark, fixture::integer(row, "highMark") == 1) << where;
        EXPECT_EQ(r.lowMark, fixture::integer(row, "lowMark") == 1) << where;
        EXPECT_EQ(r.highFirst, fixture::integer(row, "highFirst") == 1) << where;
        EXPECT_EQ(r.ownerValue, 42.0) << where;  // the owner's own field is never touched
    }
}

const auto scenarioName = [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(InsideStep, ScenarioTest, ::testing::ValuesIn(named({"Inside"})), scenarioName);
INSTANTIATE_TEST_SUITE_P(CorrectionRules, ScenarioTest, ::testing::ValuesIn(named({"Extension", "EqualPrice"})),
                         scenarioName);
INSTANTIATE_TEST_SUITE_P(LegsOutsideBarsAndSearch, ScenarioTest, ::testing::ValuesIn(named({})), scenarioName);

// ---------------------------------------------------------------------------
// Classification through the engine.

TEST_F(EngineTest, ClassifyUsesTheStoredPreviousCodeAndTheCurrentLastLeg) {
    // Position 2 engulfs position 1 and closes at its open: its sign follows
    // the last leg. Position 3 is an inside doji: its code follows the code
    // stored on position 2.
    add(10, 11, 9, 10);
    add(10.5f, 12, 10, 11.5f);  // up bar
    add(11, 12.5f, 9.5f, 11);   // outside doji
    add(11, 12, 10, 11);        // inside doji
    Engine& e = make(1);
    EXPECT_EQ(e.classify(2), 0);  // no leg yet
    step(e, 1);
    ASSERT_EQ(lastLeg(e), 1);
    EXPECT_EQ(e.classify(2), -3);
    EXPECT_EQ(e.classify(3), 0);  // the previous code is still 0: nothing stored on position 2 yet
    EXPECT_EQ(at(2).barCode, 0);  // classification alone stores nothing
    step(e, 2);                   // -3: the up side first, then the down side
    ASSERT_EQ(at(2).barCode, -3);
    ASSERT_EQ(lastLeg(e), -1);
    EXPECT_EQ(e.classify(2), 3);  // any position, with the last leg as it stands now
    EXPECT_EQ(e.classify(3), -4);  // an inside doji after -3
    // Position 0 has no predecessor; positions without a record give 0.
    EXPECT_EQ(e.classify(0), 0);
    EXPECT_EQ(e.classify(4), 0);
    EXPECT_EQ(e.classify(-1), 0);
}

TEST_F(EngineTest, TheEngineClassifiesWithItsLibrarysVariant) {
    add(7, 10, 5, 8);
    add(7, 10, 5, 8);
    make(3, true, {ClassifierVariant::InclusiveOutside, true}).compute(1);
    EXPECT_EQ(at(1).barCode, 3);
    make(3, true, {ClassifierVariant::StrictOutside, false}).compute(1);
    EXPECT_EQ(at(1).barCode, 4);
    make(3, true, {ClassifierVariant::StrictTrend, false}).compute(1);
    EXPECT_EQ(at(1).barCode, 4);
}

// ---------------------------------------------------------------------------
// Whole computations.

TEST_F(EngineTest, RisingBarsConfirmAtTheThirdCountAndKeepMovingTheHigh) {
    for (int p = 0; p < 9; ++p) {
        const float base = 10.0f + p;
        add(base, base + 1, base - 1, base + 0.5f);
    }
    Engine& e = make(3);
    EXPECT_FALSE(step(e, 1).found);
    EXPECT_FALSE(step(e, 2).found);
    for (int p = 3; p < 9; ++p) {
        const Seen v = step(e, p);
        ASSERT_TRUE(v.found) << p;
        EXPECT_EQ(v.peak, 1);
        EXPECT_EQ(v.start, p);  // from the first bar
        EXPECT_EQ(v.end, 0);
        EXPECT_TRUE(v.deleteLast) << p;  // first: both pivots on bar 0 (highFirst false); then the high moves
        EXPECT_EQ(v.startPrice, 9.0);
        EXPECT_EQ(v.hi, p);
        EXPECT_EQ(v.lo, 0);
    }
    EXPECT_EQ(at(0).barCode, 0);
    for (int p = 1; p < 9; ++p) {
        EXPECT_EQ(at(p).barCode, 1);
        EXPECT_TRUE(at(p).highMark == (p >= 3));
    }
}

TEST_F(EngineTest, FallingBarsGiveTheirFirstLowWithoutWithdrawal) {
    for (int p = 0; p < 6; ++p) {
        const float base = 20.0f - p;
        add(base, base + 1, base - 1, base - 0.5f);
    }
    Engine& e = make(3);
    EXPECT_FALSE(step(e, 1).found);
    EXPECT_FALSE(step(e, 2).found);
    Seen v = step(e, 3);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.peak, -1);
    EXPECT_EQ(v.start, 3);
    EXPECT_EQ(v.end, 0);
    EXPECT_FALSE(v.deleteLast);
    EXPECT_EQ(v.startPrice, 21.0);  // the high of bar 0
    EXPECT_TRUE(at(3).lowMark);
    EXPECT_EQ(at(3).eventCode, -1);
    // The next bar moves the low. The committed high is still on bar 0 with
    // price 0.0, so the correction rules stay off: a bar above 0.0 would
    // otherwise "reach" that high and turn the event into a pair.
    v = step(e, 4);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.peak, -1);
    EXPECT_EQ(v.start, 4);
    EXPECT_TRUE(v.deleteLast);  // the latest committed pivot, the low, moved
    EXPECT_EQ(v.lo, 4);
    EXPECT_EQ(v.hi, 0);
}

TEST_F(EngineTest, InsideBarWithoutInsideBarsKeepsItsCodeOnly) {
    add(7.5f, 10, 5, 8);
    add(9, 12, 6, 11);
    add(10, 13, 7, 12);
    add(10, 12.5f, 7.5f, 11);  // inside, closing up
    add(11, 12.75f, 8, 12);    // up against the inside bar, below the leg high
    add(12, 13.5f, 9, 13);     // up, above the leg high
    Engine& e = make(2, false);
    step(e, 1);
    EXPECT_TRUE(step(e, 2).found);  // up 2: the high
    const Seen v = step(e, 3);
    EXPECT_FALSE(v.found);
    EXPECT_EQ(at(3).barCode, 4);
    EXPECT_EQ(lastLeg(e), 1);
    // The inside bar counted nothing: the next up bar below the leg high
    // counts nothing either, the one above it moves the high.
    EXPECT_FALSE(step(e, 4).found);
    const Seen moved = step(e, 5);
    EXPECT_EQ(moved.peak, 1);
    EXPECT_EQ(moved.hi, 5);
    EXPECT_TRUE(moved.deleteLast);
}

TEST_F(EngineTest, ComputingThePositionWithoutPredecessorOrRecordChangesNothing) {
    add(7.5f, 10, 5, 8);
    add(9, 12, 6, 11);
    add(10, 13, 7, 12);
    add(11, 14, 8, 13);
    Engine& e = make(2);
    step(e, 1);
    step(e, 2);  // an event
    const std::string state = readable(e), stored = records(series);
    for (int p : {0, -1, 4, 100, std::numeric_limits<int>::min()}) {
        EXPECT_FALSE(step(e, p).found) << p;
        EXPECT_EQ(readable(e), state) << p;
        EXPECT_EQ(records(series), stored) << p;
    }
}

TEST_F(EngineTest, ComputingABarAgainExtendsItsLegAgain) {
    for (int p = 0; p < 5; ++p) add(10.0f + p, 11.0f + p, 9.0f + p, 10.5f + p);
    Engine& e = make(3);
    EXPECT_FALSE(step(e, 1).found);
    EXPECT_FALSE(step(e, 2).found);
    const Seen v = step(e, 2);  // the same bar counted a third time confirms the high
    EXPECT_TRUE(v.found);
    EXPECT_EQ(v.peak, 1);
    EXPECT_EQ(v.hi, 2);
}

TEST_F(EngineTest, DistancesAreClearedOnlyWithClearDistances) {
    frame::BarSeries<OwnerBar> other;
    for (int p = 0; p < 6; ++p) {
        const float base = 10.0f + p;
        OwnerBar b(base, base + 1, base - 1, base + 0.5f, p + 1);
        if (p == 5) b = OwnerBar(14, 14.5f, 12.5f, 13, 6);  // a down bar too short to confirm anything
        series.append(b);
        other.append(b);
    }
    Engine& cleared = make(3, true, {ClassifierVariant::InclusiveOutside, true});
    Engine kept({ClassifierVariant::InclusiveOutside, false}, 3, true, other);
    Seen k{};
    for (int p = 1; p <= 4; ++p) {
        step(cleared, p);
        k = step(kept, p);
    }
    ASSERT_EQ(k.peak, 1);
    ASSERT_EQ(k.start, 4);
    const Seen c = step(cleared, 5);
    k = step(kept, 5);
    EXPECT_FALSE(c.found);
    EXPECT_FALSE(k.found);
    EXPECT_EQ(c.start, 0);
    EXPECT_EQ(k.start, 4);
    EXPECT_EQ(k.peak, 0);
    EXPECT_FALSE(k.deleteLast);
    EXPECT_EQ(k.startPrice, c.startPrice);  // prices are kept by both
}

// Long runs after prices that order against nothing (NaN), against
// everything (+inf) or at zero, at a trend's start, right after a pivot and
// mid-trend. The pivot search keeps the last bar reaching the start bar's
// price, so a start bar whose price nothing reaches keeps the pivot on
// itself bar after bar; the results checked bar by bar are those of a full
// scan.
class LongRun : public EngineTest {
protected:
    static constexpr int kBars = 3000;
    // A bar rising (step > 0) or falling from `open` by a quarter of `step`'s
    // size each side.
    void trendBar(float open, float step) {
        const float close = open + step / 2;
        add(open, std::fmax(open, close) + std::fabs(step) / 4, std::fmin(open, close) - std::fabs(step) / 4, close);
    }
    void trend(int n, float from, float step) {
        for (int i = 0; i < n; ++i) trendBar(from + step * static_cast<float>(i), step);
    }
};

TEST_F(LongRun, NaNHighAtTheStartHoldsTheHighPivot) {
    trend(kBars, 100, 0.25f);
    at(1).high = kNaN;
    Engine& e = make(3);
    for (int p = 1; p < kBars; ++p) {
        const Seen v = step(e, p);
        if (p < 5) {  // positions 1 and 2 have no family (NaN high); the up leg counts 3 at position 5
            ASSERT_FALSE(v.found) << p;
            continue;
        }
        // The search starts on position 1, which nothing reaches: the high stays there.
        ASSERT_EQ(v.peak, 1) << p;
        ASSERT_EQ(v.start, p) << p;
        ASSERT_EQ(v.end, p - 1) << p;
        ASSERT_EQ(v.hi, 1) << p;
        ASSERT_EQ(v.lo, 0) << p;
        ASSERT_TRUE(v.deleteLast) << p;
    }
}

TEST_F(LongRun, NaNLowAtTheStartHoldsTheLowPivot) {
    trend(kBars, 2000, -0.25f);
    at(1).low = kNaN;
    Engine& e = make(3);
    for (int p = 1; p < kBars; ++p) {
        const Seen v = step(e, p);
        if (p < 5) {
            ASSERT_FALSE(v.found) << p;
            continue;
        }
        ASSERT_EQ(v.peak, -1) << p;
        ASSERT_EQ(v.start, p) << p;
        ASSERT_EQ(v.end, p - 1) << p;
        ASSERT_EQ(v.lo, 1) << p;
        ASSERT_EQ(v.hi, 0) << p;
        ASSERT_EQ(v.deleteLast, p > 5) << p;  // from the second event on the low moves... onto itself
    }
}

TEST_F(LongRun, NaNHighRightAfterASwingLowHoldsTheHighThroughTheRally) {
    trend(20, 100, 1);   // up to a high on position 19
    trend(20, 120, -1);  // down to a low on position 39
    trendBar(101.5f, 1);  // its low above the swing low's, its high not a number
    at(40).high = kNaN;
    trend(kBars - 41, 102, 0.25f);
    Engine& e = make(3);
    for (int p = 1; p < 40; ++p) step(e, p);
    ASSERT_EQ(e.lowPivot().position, 39);
    for (int p = 40; p < kBars; ++p) {
        const Seen v = step(e, p);
        if (p < 44) {  // the bar after the NaN high has no family either; the rally counts 3 at 44
            ASSERT_FALSE(v.found) << p;
            continue;
        }
        ASSERT_EQ(v.peak, 1) << p;
        ASSERT_EQ(v.start, p - 39) << p;
        ASSERT_EQ(v.end, p - 40) << p;
        ASSERT_EQ(v.hi, 40) << p;
        ASSERT_EQ(v.lo, 39) << p;
        ASSERT_EQ(v.deleteLast, p > 44) << p;
    }
}

TEST_F(LongRun, UnorderableHighsMidTrend) {
    struct Case {
        const char* name;
        float high;      // at position 500 of a steady rise
        int lastEvent;   // the last position with an event before the run resumes (or for good)
        int resumes;     // the first position with an event again, kBars for never
    };
    // NaN: positions 500 and 501 have no family, the rise resumes at 502 with
    // the pivot on each new bar. +inf: position 500 takes the high and no
    // later bar reaches the leg's extreme again. Zero: position 500 lies
    // within the bar before (an inside bar without an event) and the rise
    // resumes on the next bar.
    for (const Case k : {Case{"NaN", kNaN, 499, 502}, Case{"Infinity", std::numeric_limits<float>::infinity(), 500, kBars},
                         Case{"Zero", 0.0f, 499, 501}}) {
        SCOPED_TRACE(k.name);
        series = {};
        trend(kBars, 100, 0.25f);
        at(500).high = k.high;
        Engine& e = make(3);
        for (int p = 1; p < kBars; ++p) {
            const Seen v = step(e, p);
            const bool expected = (p >= 3 && p <= k.lastEvent) || p >= k.resumes;
            ASSERT_EQ(v.found, expected) << p;
            if (!expected) continue;
            ASSERT_EQ(v.peak, 1) << p;
            ASSERT_EQ(v.end, 0) << p;
            ASSERT_EQ(v.hi, p) << p;
        }
    }
}

TEST_F(LongRun, ZeroPricesAtTheStartAreReachedByEveryBar) {
    add(0, 0, 0, 0);
    trend(kBars - 1, 100, 0.25f);
    Engine& e = make(3);
    for (int p = 1; p < kBars; ++p) {
        const Seen v = step(e, p);
        ASSERT_EQ(v.found, p >= 3) << p;
        if (p < 3) continue;
        ASSERT_EQ(v.peak, 1) << p;
        ASSERT_EQ(v.start, p) << p;
        ASSERT_EQ(v.end, 0) << p;
        ASSERT_EQ(v.startPrice, 0.0) << p;
    }
}

TEST_F(EngineTest, BarsComputedAgainOrOutOfOrderStayInsideTheSeries) {
    // Pivots well after the bar computed: every search start is checked.
    for (int p = 0; p < 12; ++p) {
        const float wave = (p % 6 < 3) ? static_cast<float>(p % 6) : static_cast<float>(6 - p % 6);
        add(10 + wave, 11 + wave, 9 + wave, 10.5f + wave - (p % 2));
    }
    Engine& e = make(1);
    for (int p = 1; p < 12; ++p) step(e, p);
    for (int p : {11, 3, 1, 7, 2, 11, 11, 5}) {
        const Seen v = step(e, p);
        EXPECT_GE(v.lo, 0);
        EXPECT_LT(v.lo, 12);
        EXPECT_GE(v.hi, 0);
        EXPECT_LT(v.hi, 12);
    }
    // The last bar becomes the low, then is computed again as it keeps
    // forming: the high search would start past the series' end.
    add(10, 10.5f, 8, 8.5f);
    const Seen low = step(e, 12);
    ASSERT_EQ(low.lo, 12);
    at(12).high = 12;
    at(12).close = 11.5f;
    const Seen again = step(e, 12);
    EXPECT_LE(again.lo, 12);
    EXPECT_LE(again.hi, 12);
}

}  // namespace
