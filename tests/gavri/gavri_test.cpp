// The swing library through its exports: a hand-worked fixture checked bar
// by bar, then what the getters show between events, the boolean slot of
// INIT and the calls outside the protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gavri/exports.h"
#include "gavri/gavri.h"
#include "tests/support/fixture.h"

namespace {

// Every getter of instance id, in export order.
std::string getters(std::int32_t id) {
    return std::to_string(Gavri_PeakCode(id)) + " " + std::to_string(Gavri_StartBar(id)) + " " +
           std::to_string(Gavri_EndBar(id)) + " " + std::to_string(Gavri_Start2Bar(id)) + " " +
           std::to_string(Gavri_Start3Bar(id)) + " " + std::to_string(Gavri_StartP(id)) + " " +
           std::to_string(Gavri_Start2P(id)) + " " + std::to_string(Gavri_DeleteLast(id)) + " " +
           std::to_string(Gavri_DeleteOld(id));
}

void feed(std::int32_t id, const host::PriceBar& b, std::int32_t bar) {
    ASSERT_EQ(Gavri_DATA(b.open, b.high, b.low, b.close, bar, id), 1);
}

// The CALC results and getters of a run over the fixture bars.
std::vector<std::string> run(std::int32_t id, std::int32_t swingBars, std::int32_t useInsideBars) {
    const auto bars = fixture::bars("fixtures/gavri/bars.csv");
    Gavri_INIT(swingBars, useInsideBars, id);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        feed(id, bars[i], b);
        const std::int32_t calc = Gavri_CALC(b, id);
        rows.push_back(std::to_string(calc) + ": " + getters(id));
    }
    return rows;
}

TEST(Gavri, HandWorkedFixtureThroughTheExports) {
    const auto bars = fixture::bars("fixtures/gavri/bars.csv");
    const auto expected = fixture::table("fixtures/gavri/expected.csv");
    ASSERT_EQ(bars.size(), expected.size());
    const std::int32_t id = 41;
    ASSERT_EQ(Gavri_INIT(2, 1, id), 1);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& row = expected[i];
        const std::int32_t n = fixture::integer(row, "bar");
        feed(id, bars[i], n);
        EXPECT_EQ(Gavri_CALC(n, id), fixture::integer(row, "calc")) << "bar " << n;
        EXPECT_EQ(Gavri_PeakCode(id), fixture::integer(row, "peak")) << "bar " << n;
        EXPECT_EQ(Gavri_StartBar(id), fixture::integer(row, "start")) << "bar " << n;
        EXPECT_EQ(Gavri_EndBar(id), fixture::integer(row, "end")) << "bar " << n;
        EXPECT_EQ(Gavri_Start2Bar(id), fixture::integer(row, "start2")) << "bar " << n;
        EXPECT_EQ(Gavri_Start3Bar(id), fixture::integer(row, "start3")) << "bar " << n;
        EXPECT_EQ(Gavri_StartP(id), fixture::number(row, "startP")) << "bar " << n;
        EXPECT_EQ(Gavri_Start2P(id), fixture::number(row, "start2P")) << "bar " << n;
        EXPECT_EQ(Gavri_DeleteLast(id), fixture::integer(row, "deleteLast")) << "bar " << n;
        EXPECT_EQ(Gavri_DeleteOld(id), 0) << "bar " << n;
    }

    // The same bars on the instance class, for the fields kept in the records.
    gavri::Gavri g(1, 2, true);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        g.store(bars[i].open, bars[i].high, bars[i].low, bars[i].close, static_cast<std::int32_t>(i + 1));
        g.calc(static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(g.bars()[i].barCode, fixture::integer(expected[i], "code")) << "bar " << i + 1;
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& r = g.bars()[i];
        const auto& row = expected[i];
        EXPECT_EQ(r.eventCode, fixture::integer(row, "event")) << "bar " << i + 1;
        EXPECT_EQ(r.highMark, fixture::integer(row, "highMark") == 1) << "bar " << i + 1;
        EXPECT_EQ(r.lowMark, fixture::integer(row, "lowMark") == 1) << "bar " << i + 1;
        EXPECT_EQ(r.highFirst, fixture::integer(row, "highFirst") == 1) << "bar " << i + 1;
    }
}

TEST(Gavri, FreshInstanceAndBarOneShowZeros) {
    const std::int32_t id = 42;
    Gavri_INIT(3, 1, id);
    const std::string zeros = "0 0 0 0 0 0.000000 0.000000 0 0";
    EXPECT_EQ(getters(id), zeros);
    feed(id, {10, 11, 9, 10.5f}, 1);
    EXPECT_EQ(Gavri_CALC(1, id), -1);
    EXPECT_EQ(getters(id), zeros);
    // A known instance without an event reads 0 where an unknown one reads -1.
    EXPECT_EQ(Gavri_PeakCode(id), 0);
    EXPECT_EQ(Gavri_PeakCode(id + 1000), -1);
    EXPECT_EQ(Gavri_CALC(1, id + 1000), -1);
}

TEST(Gavri, BetweenEventsOnlyThePricesStay) {
    // Fixture bar 5 publishes -1 with startP 13; bar 6 has no event.
    const auto rows = run(43, 2, 1);
    EXPECT_EQ(rows[4], "1: -1 2 0 0 0 13.000000 0.000000 0 0");
    EXPECT_EQ(rows[5], "-1: 0 0 0 0 0 13.000000 0.000000 0 0");
    // After the pair event of bar 16 both prices stay through bar 17's event 1,
    // which sets only startP.
    EXPECT_EQ(rows[16], "1: 1 1 0 0 0 9.800000 13.000000 1 0");
}

TEST(Gavri, InsideBarFlagKeepsOnlyTheLowestByte) {
    const auto with = run(44, 2, 1);
    const auto without = run(45, 2, 0);
    EXPECT_NE(with, without);  // the inside bar 6 counts in the up leg of bar 7 only with inside bars
    EXPECT_EQ(with[6], "1: 1 2 0 0 0 9.500000 0.000000 0 0");
    EXPECT_EQ(without[6], "-1: 0 0 0 0 0 13.000000 0.000000 0 0");
    EXPECT_EQ(run(46, 2, 256), without);
    EXPECT_EQ(run(47, 2, 257), with);
    EXPECT_EQ(run(48, 2, -256), without);
}

TEST(Gavri, CalcOutsideTheSeriesChangesNothing) {
    const auto bars = fixture::bars("fixtures/gavri/bars.csv");
    const std::int32_t id = 49;
    Gavri_INIT(2, 1, id);
    for (std::int32_t b = 1; b <= 9; ++b) {
        feed(id, bars[static_cast<std::size_t>(b - 1)], b);
        Gavri_CALC(b, id);
    }
    const std::string after9 = getters(id);
    for (std::int32_t b : {10, 0, -3, 1}) {
        EXPECT_EQ(Gavri_CALC(b, id), -1) << b;
        EXPECT_EQ(getters(id), after9) << b;
    }
    // The run goes on as if nothing had been asked.
    for (std::int32_t b = 10; b <= 17; ++b) {
        feed(id, bars[static_cast<std::size_t>(b - 1)], b);
        Gavri_CALC(b, id);
    }
    EXPECT_EQ(getters(id), run(50, 2, 1).back().substr(3));
}

TEST(Gavri, BarNumbersNamePositions) {
    // A series that starts at bar 7: CALC(b) computes position b - 1, as for
    // every bar-numbered call; CALC(7) has no record there.
    const auto bars = fixture::bars("fixtures/gavri/bars.csv");
    gavri::Gavri g(1, 2, true);
    for (std::size_t i = 0; i < 5; ++i) {
        g.store(bars[i].open, bars[i].high, bars[i].low, bars[i].close, static_cast<std::int32_t>(i + 7));
    }
    ASSERT_EQ(g.bars().size(), 5u);
    EXPECT_EQ(g.calc(7), -1);
    EXPECT_EQ(g.bars()[4].barCode, 0);
    EXPECT_EQ(g.calc(2), -1);
    EXPECT_EQ(g.calc(3), 1);  // the third record, as fixture bar 3
    EXPECT_EQ(g.engine().event().peakCode, 1);
    EXPECT_EQ(g.engine().event().startBar, 2);
}

}  // namespace
