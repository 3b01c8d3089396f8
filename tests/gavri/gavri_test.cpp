// The swing library through its exports: a hand-worked fixture checked bar
// by bar, then what the getters show between events, the boolean slot of
// INIT, the calls outside the protocol, and each reading the library
// reference promises a script for unusual call sequences.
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

// A CALC that publishes no event can still withdraw the swing shown before:
// with swingBars <= 1 a leg confirms on its first bar, and an inside bar can
// move a pivot while its row publishes nothing. Bars as open, high, low,
// close; both rows were found by a random search over short series.
struct Withdrawal {
    const char* name;
    std::int32_t swingBars;
    std::vector<host::PriceBar> bars;
};

TEST(Gavri, NoEventCanStillWithdrawTheLastSwing) {
    const std::vector<Withdrawal> rows = {
        // Bar 2 is a down bar closing up (code 2), bar 3 an inside bar closing
        // down (-4) inside it.
        {"swingBars 0", 0, {{53, 60, 49, 56}, {54, 59, 48, 56}, {57, 57, 53, 55}}},
        {"swingBars 1",
         1,
         {{54, 63, 50, 62}, {59, 68, 54, 54}, {53, 71, 52, 57}, {67, 69, 67, 68}, {67, 69, 66, 66}, {68, 68, 67, 67}}},
    };
    for (const auto& row : rows) {
        const std::int32_t id = 60;
        Gavri_INIT(row.swingBars, 1, id);
        std::int32_t calc = 0;
        for (std::size_t i = 0; i < row.bars.size(); ++i) {
            feed(id, row.bars[i], static_cast<std::int32_t>(i + 1));
            calc = Gavri_CALC(static_cast<std::int32_t>(i + 1), id);
        }
        EXPECT_EQ(calc, -1) << row.name;
        EXPECT_EQ(Gavri_PeakCode(id), 0) << row.name;
        EXPECT_EQ(Gavri_StartBar(id), 0) << row.name;
        EXPECT_EQ(Gavri_DeleteLast(id), 1) << row.name;
    }
}

// Without inside bars extending the legs, or with swingBars 2 or more, no
// row moves a pivot without publishing an event: after every CALC that
// computed its bar and returned -1, DeleteLast reads 0. (With inside bars
// and swingBars at most 1 it can read 1, as the test above shows.)
TEST(Gavri, DeleteLastReadsZeroAfterANoEventCalcInEveryOtherSwingSetting) {
    struct Setting {
        std::int32_t swingBars;
        std::int32_t useInsideBars;
    };
    const std::vector<std::vector<host::PriceBar>> series = {fixture::bars("../data/sample-daily.csv"),
                                                             fixture::walk(3000)};
    for (const Setting s : {Setting{-5, 0}, Setting{0, 0}, Setting{1, 0}, Setting{2, 0}, Setting{2, 1},
                            Setting{3, 0}, Setting{3, 1}, Setting{5, 1}, Setting{10, 1}}) {
        SCOPED_TRACE("swingBars " + std::to_string(s.swingBars) + ", useInsideBars " + std::to_string(s.useInsideBars));
        std::size_t quiet = 0;  // CALCs that computed their bar and published no event
        for (const auto& bars : series) {
            const std::int32_t id = 70;
            Gavri_INIT(s.swingBars, s.useInsideBars, id);
            for (std::size_t i = 0; i < bars.size(); ++i) {
                const auto b = static_cast<std::int32_t>(i + 1);
                feed(id, bars[i], b);
                if (Gavri_CALC(b, id) != -1 || b == 1) continue;
                ++quiet;
                ASSERT_EQ(Gavri_DeleteLast(id), 0) << "CALC(" << b << ")";
            }
        }
        EXPECT_GT(quiet, 0u);
    }
}

TEST(Gavri, AfterASkippedBarNumberCalcAddressesTheNthRecord) {
    // The fixture's bars 1-7 fed as bar numbers 1, 2, 3, 5, 6, 7, 8: CALC(n)
    // computes the n-th record, so every CALC and reading matches the run
    // fed without the gap, and CALC(8), the last bar number, finds no record.
    const auto bars = fixture::bars("fixtures/gavri/bars.csv");
    const auto inOrder = run(61, 2, 1);
    const std::int32_t id = 62;
    Gavri_INIT(2, 1, id);
    for (std::int32_t n = 1; n <= 7; ++n) {
        feed(id, bars[static_cast<std::size_t>(n - 1)], n <= 3 ? n : n + 1);
        const std::int32_t calc = Gavri_CALC(n, id);
        EXPECT_EQ(std::to_string(calc) + ": " + getters(id), inOrder[static_cast<std::size_t>(n - 1)]) << "CALC " << n;
    }
    const std::string after7 = getters(id);
    EXPECT_EQ(Gavri_CALC(8, id), -1);
    EXPECT_EQ(getters(id), after7);
}

// A CALC naming a stored record older than the last computed one steps the
// engine at that record while the committed pivots lie after it, so the
// distances back to them are negative.
struct OlderRecord {
    std::int32_t computed;  // fixture bars 1..computed fed and computed in order
    std::int32_t older;     // then CALC of this bar
    std::string readings;   // result and every getter afterwards
};

TEST(Gavri, CalcOfAnOlderRecordCanGiveNegativeDistances) {
    const std::vector<OlderRecord> rows = {
        // After bar 5 the committed low is bar 5 (position 4). Bar 3 (position
        // 2) is an up bar again and confirms the high at itself: event 1,
        // StartBar = 2 - 4 = -2, EndBar = 2 - 2 = 0, StartP the low of bar 5.
        {5, 3, "1: 1 -2 0 0 0 9.500000 0.000000 0 0"},
        // After bar 12 the committed low is bar 11 (position 10). Position 2
        // confirms a high: StartBar 2 - 10 = -8; the high search starts on the
        // bar after the committed low (position 11), past the computed bar,
        // and keeps that start: EndBar 2 - 11 = -9, StartP the low of bar 11.
        {12, 3, "1: 1 -8 -9 0 0 10.250000 0.000000 0 0"},
    };
    const auto bars = fixture::bars("fixtures/gavri/bars.csv");
    for (const auto& row : rows) {
        const std::int32_t id = 63;
        Gavri_INIT(2, 1, id);
        for (std::int32_t b = 1; b <= row.computed; ++b) {
            feed(id, bars[static_cast<std::size_t>(b - 1)], b);
            Gavri_CALC(b, id);
        }
        const std::int32_t calc = Gavri_CALC(row.older, id);
        EXPECT_EQ(std::to_string(calc) + ": " + getters(id), row.readings) << row.computed << " then " << row.older;
    }
}

}  // namespace
