// The chart a run gives: every library's getters drawn or said why not, and
// the drawings that read several getters (the swing zigzag, the divergence
// lines, markers with their "nothing here" readings) over small hand-made
// tables of readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/chart.h"
#include "host/library_description.h"
#include "host/simulation.h"
#include "host/text.h"

namespace {

using Kind = host::Drawing::Kind;

bool drawnInAPane(Kind k) { return k == Kind::PaneLine || k == Kind::Histogram || k == Kind::Band; }

TEST(Drawings, EveryGetterOfEveryLibraryIsDrawnOrSaysWhyNot) {
    const std::set<std::string> shapes = {"arrowUp", "arrowDown", "circle", "square"};
    for (const host::LibraryDescription* desc : host::allLibraries()) {
        SCOPED_TRACE(desc->name);
        bool drawsSomething = desc->calcDrawing.kind != Kind::NotDrawn;
        for (const host::Getter& g : desc->getters) {
            SCOPED_TRACE(g.name);
            const host::Drawing& d = g.drawing;
            ASSERT_NE(d.kind, Kind::Unset) << "no drawing described";
            if (d.kind == Kind::NotDrawn) {
                EXPECT_FALSE(d.note.empty()) << "not drawn, and no reason given";
                continue;
            }
            drawsSomething = true;
            if (d.kind == Kind::PartOf) {
                // The drawing it is part of reads it.
                const std::size_t owner = host::getterIndex(*desc, d.note);
                ASSERT_LT(owner, desc->getters.size());
                const std::vector<std::string>& uses = desc->getters[owner].drawing.uses;
                EXPECT_NE(std::find(uses.begin(), uses.end(), g.name), uses.end()) << d.note << " does not read it";
                continue;
            }
            EXPECT_EQ(d.pane > 0, drawnInAPane(d.kind)) << "pane " << d.pane;
            if (d.kind == Kind::Markers) {
                EXPECT_EQ(shapes.count(d.shape), 1u) << d.shape;
            }
            if (d.kind == Kind::Zigzag) {
                EXPECT_EQ(d.uses.size(), 4u);
            }
            if (d.kind == Kind::Divergence) {
                ASSERT_EQ(d.uses.size(), 3u);
                // Its lines run over the values it names, drawn in a pane.
                const std::size_t values = host::getterIndex(*desc, d.uses[1]);
                ASSERT_LT(values, desc->getters.size());
                EXPECT_TRUE(drawnInAPane(desc->getters[values].drawing.kind));
            }
            for (const std::string& used : d.uses) {
                const std::size_t u = host::getterIndex(*desc, used);
                ASSERT_LT(u, desc->getters.size()) << used;
                EXPECT_NE(desc->getters[u].args, host::GetterArgs::BarMultiplierId) << used << " takes a multiplier";
            }
        }
        EXPECT_TRUE(drawsSomething);
    }
}

// A run's table filled by hand: every reading 0 but those set.
struct Table {
    const host::LibraryDescription& desc;
    host::SimulationResult result;

    Table(const char* library, std::size_t bars, std::vector<std::string> multipliers = {})
        : desc(*host::findLibrary(library)) {
        host::SimulationOptions options;
        options.instances.emplace_back();
        options.multipliers = std::move(multipliers);
        result.columns = host::resultColumns(desc, options);
        result.bars = bars;
        result.cells.resize(bars * result.columns.size());
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
            for (std::size_t b = 0; b < bars; ++b) result.cells[b * result.columns.size() + c].type = result.columns[c].type;
        }
    }
    void set(std::size_t bar, const std::string& column, double value) {
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
            if (result.columns[c].name != column) continue;
            host::Reading& r = result.cells[(bar - 1) * result.columns.size() + c];
            if (r.type == host::ResultType::Int) r.i = static_cast<int>(value);
            else r.f = static_cast<float>(value);
            return;
        }
        ADD_FAILURE() << "no column " << column;
    }
    void setRows(std::size_t from, std::size_t to, const std::string& column, double value) {
        for (std::size_t b = from; b <= to; ++b) set(b, column, value);
    }
};

host::PriceFile pricesOf(const std::vector<host::PriceBar>& bars, std::vector<std::string> labels = {}) {
    host::PriceFile file;
    file.bars = bars;
    for (std::size_t b = 0; b < bars.size(); ++b) {
        file.passThrough.push_back({b < labels.size() ? labels[b] : "d" + std::to_string(b + 1)});
    }
    file.passThroughNames = {"Date"};
    return file;
}

const host::ChartSeries* seriesTitled(const host::ChartModel& model, const std::string& title) {
    for (const host::ChartSeries& s : model.series) {
        if (s.title == title) return &s;
    }
    return nullptr;
}

// A series' values over the drawn bars: "1,2.5,null".
std::string valuesOf(const host::ChartModel& model, const std::string& title) {
    const host::ChartSeries* s = seriesTitled(model, title);
    if (s == nullptr) return "no series " + title;
    std::string text;
    for (const host::ChartValue& v : s->values) text += (text.empty() ? "" : ",") + (v.drawn ? host::format(v.reading) : "null");
    return text;
}

// The markers as "bar:text" with bars counted from 1 over the run.
std::string markersOf(const host::ChartModel& model) {
    std::string text;
    for (const host::ChartMarker& m : model.markers) {
        text += (text.empty() ? "" : " ") + std::to_string(model.firstBar + m.bar) + ":" + model.markerKinds[m.kind].text;
    }
    return text;
}

TEST(Chart, SwingEventsJoinTheirPivotsIntoAZigzagAndWithdrawnSwingsAreMarked) {
    // Bar:   1    2    3    4    5     6
    // High:  11   12   13   14   13.5  12
    // Low:   9    10   11   12   11    10
    const host::PriceFile prices = pricesOf({{10, 11, 9, 10}, {10, 12, 10, 11}, {11, 13, 11, 12},
                                             {12, 14, 12, 13}, {13, 13.5f, 11, 11.5f}, {11.5f, 12, 10, 10.5f}});
    Table t("gavri", 6);
    // Bar 4: an up swing from bar 1's low (3 back) to bar 4's high; the
    // withdrawal it reports has no swing before it to take back.
    t.set(4, "Gavri_PeakCode", 1);
    t.set(4, "Gavri_StartBar", 3);
    t.set(4, "Gavri_DeleteLast", 1);
    // Bar 5: that swing withdrawn, the up swing now ends at bar 5.
    t.set(5, "Gavri_PeakCode", 1);
    t.set(5, "Gavri_StartBar", 4);
    t.set(5, "Gavri_DeleteLast", 1);
    // Bar 6: a down swing from bar 5's high (1 back) to bar 6's low.
    t.set(6, "Gavri_PeakCode", -1);
    t.set(6, "Gavri_StartBar", 1);

    const host::ChartModel model = host::chartModel(t.desc, t.result, prices, 1);
    ASSERT_EQ(model.series.size(), 1u);  // the zigzag, beside the candlesticks
    const host::ChartSeries* zigzag = seriesTitled(model, "Gavri_PeakCode");
    ASSERT_NE(zigzag, nullptr);
    EXPECT_EQ(zigzag->pane, 0);
    using Points = std::vector<std::pair<std::size_t, float>>;
    EXPECT_EQ(zigzag->points, (Points{{0, 9.0f}, {4, 13.5f}, {5, 10.0f}}));
    EXPECT_EQ(model.zigzagPivots, 3u);
    EXPECT_EQ(markersOf(model), "4:");  // bar 4's withdrawn high
    EXPECT_TRUE(model.markerKinds[model.markers[0].kind].above);
    EXPECT_EQ(model.markerKinds[model.markers[0].kind].source, "Gavri_DeleteLast");
    EXPECT_EQ(model.labels, (std::vector<std::string>{"d1", "d2", "d3", "d4", "d5", "d6"}));

    // Drawing the last three bars: the pivots and markers within them.
    const host::ChartModel last = host::chartModel(t.desc, t.result, prices, 1, 3);
    EXPECT_EQ(last.firstBar, 4u);
    EXPECT_EQ(seriesTitled(last, "Gavri_PeakCode")->points, (Points{{1, 13.5f}, {2, 10.0f}}));
    EXPECT_EQ(markersOf(last), "4:");
}

// Zorvi's readings after bar n's CALC describe bar n-1; CALC's result, read
// with them, is 1 once that bar is past the warm-up.
Table zorviTable() {
    Table t("zorvi", 8);
    t.setRows(3, 8, "Zorvi_CALC", 1);
    const double histogram[8] = {9, 9, 0, 5, -2.5, 7, 1, 6};
    for (std::size_t b = 0; b < 8; ++b) t.set(b + 1, "Zorvi_KXZorvival", histogram[b]);
    // Peak-out distances: 0 before anything is computed and -1 for none draw nothing.
    t.setRows(4, 8, "Zorvi_ZorviP", -1);
    t.set(6, "Zorvi_ZorviP", 2);
    t.set(7, "Zorvi_PosD", 1);
    // A marker read in the warm-up is not drawn.
    t.set(2, "Zorvi_NegD", 1);
    // A divergence from bar 3's peak to bar 5's, then one from bar 4's to
    // bar 6's that replaces its trend line.
    t.set(6, "Zorvi_DivergeStart", 3);
    t.set(6, "Zorvi_DivergeEnd", 5);
    t.set(7, "Zorvi_DivergeStart", 4);
    t.set(7, "Zorvi_DivergeEnd", 6);
    t.set(7, "Zorvi_DeleteLastTL", 1);
    return t;
}

TEST(Chart, ReadingsOfTheBarBeforeAreDrawnThereUnlessBarsFormInSteps) {
    const Table t = zorviTable();
    const std::vector<host::PriceBar> bars(8, host::PriceBar{10, 11, 9, 10});

    const host::ChartModel drawnBack = host::chartModel(t.desc, t.result, pricesOf(bars), 1);
    const host::ChartSeries* h = seriesTitled(drawnBack, "Zorvi_KXZorvival");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->type, host::ChartSeries::Type::Histogram);
    EXPECT_EQ(h->pane, 1);
    // Bar 1 is in the warm-up; bar 8 has no readings yet.
    EXPECT_EQ(valuesOf(drawnBack, "Zorvi_KXZorvival"), "null,0,5,-2.5,7,1,6,null");
    EXPECT_EQ(markersOf(drawnBack), "5:peak-out 6:div");
    // Only the second divergence's line stays, from bar 4 (-2.5) to bar 6 (1).
    ASSERT_EQ(drawnBack.segments.size(), 1u);
    const host::ChartSegment& line = drawnBack.segments[0];
    EXPECT_EQ(line.pane, 1);
    EXPECT_EQ(line.fromBar, 3u);
    EXPECT_EQ(host::format(line.from), "-2.5");
    EXPECT_EQ(line.toBar, 5u);
    EXPECT_EQ(host::format(line.to), "1");

    // Formed in steps, the last CALC of a bar describes that bar.
    const host::ChartModel inPlace = host::chartModel(t.desc, t.result, pricesOf(bars), 3);
    EXPECT_EQ(valuesOf(inPlace, "Zorvi_KXZorvival"), "null,null,0,5,-2.5,7,1,6");
    EXPECT_EQ(markersOf(inPlace), "6:peak-out 7:div");
    ASSERT_EQ(inPlace.segments.size(), 1u);
    EXPECT_EQ(host::format(inPlace.segments[0].from), "5");
    EXPECT_EQ(host::format(inPlace.segments[0].to), "7");
}

TEST(Chart, OnlyTheLastBarsAreDrawnAndTheNoticeSaysWhatWasLeftOut) {
    const Table t = zorviTable();
    const std::vector<host::PriceBar> bars(8, host::PriceBar{10, 11, 9, 10});
    struct Case {
        std::size_t keep, first;
        const char* histogram;
        const char* markers;
        std::size_t lines;  // the divergence from bar 4 needs bar 4 drawn
    };
    for (const Case& c : {Case{8, 1, "null,0,5,-2.5,7,1,6,null", "5:peak-out 6:div", 1},
                          Case{5, 4, "-2.5,7,1,6,null", "5:peak-out 6:div", 1},
                          Case{4, 5, "7,1,6,null", "5:peak-out 6:div", 0},
                          Case{2, 7, "6,null", "", 0}}) {
        SCOPED_TRACE(c.keep);
        const host::ChartModel m = host::chartModel(t.desc, t.result, pricesOf(bars), 1, c.keep);
        EXPECT_EQ(m.firstBar, c.first);
        EXPECT_EQ(m.candles.size(), c.keep);
        EXPECT_EQ(m.labels.front(), "d" + std::to_string(c.first));
        EXPECT_EQ(valuesOf(m, "Zorvi_KXZorvival"), c.histogram);
        EXPECT_EQ(markersOf(m), c.markers);
        EXPECT_EQ(m.segments.size(), c.lines);
        EXPECT_EQ(m.leftOut(), 8 - c.keep);
    }
    EXPECT_EQ(host::chartNotice(host::chartModel(t.desc, t.result, pricesOf(bars), 1)), "");
    EXPECT_EQ(host::chartNotice(host::chartModel(t.desc, t.result, pricesOf(bars), 1, 5)),
              "the chart draws the last 5 of 8 bars (from bar 4); the first 3 are left out "
              "(--chart-bars N draws another number)");
}

TEST(Chart, LinesLeaveGapsWhereThereIsNoLineOrTheWarmUpRunsAndBandsCarryEachCode) {
    const std::vector<host::PriceBar> bars(3, host::PriceBar{10, 11, 9, 10});
    Table dunra("dunra", 3, {"2"});
    dunra.setRows(1, 3, "Dunra_Warn(2)", -42);
    dunra.set(1, "Dunra_Warn(2)", 9);  // in the warm-up
    dunra.set(2, "Dunra_Warn(2)", 9.5);
    dunra.set(1, "Dunra_CALC", -1);
    dunra.setRows(2, 3, "Dunra_CALC", 1);
    const host::ChartModel lines = host::chartModel(dunra.desc, dunra.result, pricesOf(bars), 1);
    ASSERT_NE(seriesTitled(lines, "Dunra_Warn(2)"), nullptr);
    EXPECT_EQ(seriesTitled(lines, "Dunra_Warn(2)")->pane, 0);
    EXPECT_EQ(valuesOf(lines, "Dunra_Warn(2)"), "null,9.5,null");  // -42: no line

    // Yolta's CALC reports from the prices: nothing is drawn before it first computes something.
    Table yolta("yolta", 4);
    yolta.set(2, "Yolta_CALC", 1);
    yolta.set(4, "Yolta_CALC", -2);
    const host::ChartModel band = host::chartModel(yolta.desc, yolta.result, pricesOf({4, bars[0]}), 1);
    ASSERT_NE(seriesTitled(band, "Yolta_CALC"), nullptr);
    EXPECT_EQ(seriesTitled(band, "Yolta_CALC")->type, host::ChartSeries::Type::Band);
    EXPECT_EQ(seriesTitled(band, "Yolta_CALC")->pane, 1);
    EXPECT_EQ(valuesOf(band, "Yolta_CALC"), "null,1,0,-2");
}

TEST(Chart, TheLinesOfOnePaneHaveDistinctColoursAndStyles) {
    // Every library with its default multipliers and two instances.
    for (const host::LibraryDescription* desc : host::allLibraries()) {
        SCOPED_TRACE(desc->name);
        host::SimulationOptions options;
        options.instances.resize(2);
        options.multipliers = host::splitCommas(desc->defaultMultipliers);
        host::SimulationResult result;
        result.columns = host::resultColumns(*desc, options);
        result.bars = 1;
        result.cells.resize(result.columns.size());
        const host::ChartModel model = host::chartModel(*desc, result, pricesOf({{10, 11, 9, 10}}), 1);
        for (const host::ChartSeries& a : model.series) {
            EXPECT_EQ(a.colour.size(), 7u) << a.title << " " << a.colour;
            for (const host::ChartSeries& b : model.series) {
                if (&a == &b || a.pane != b.pane || a.type == host::ChartSeries::Type::Band) continue;
                EXPECT_NE(a.colour, b.colour) << a.title << " and " << b.title;
            }
        }
    }
    // Dunra's multipliers apart by line style as well.
    Table dunra("dunra", 1, host::splitCommas(host::findLibrary("dunra")->defaultMultipliers));
    const host::ChartModel model = host::chartModel(dunra.desc, dunra.result, pricesOf({{10, 11, 9, 10}}), 1);
    std::set<int> styles;
    for (const std::string& m : host::splitCommas(dunra.desc.defaultMultipliers)) {
        styles.insert(seriesTitled(model, "Dunra_Dev3(" + m + ")")->style);
    }
    EXPECT_EQ(styles.size(), 3u);
}

TEST(Chart, TimesAndPriceDecimalsComeFromTheFile) {
    struct Case {
        std::vector<std::string> labels;
        std::vector<std::int64_t> times;  // empty: the labels alone
    };
    const std::int64_t day = 19724LL * 86400;  // 2024-01-02
    for (const Case& c : {Case{{"2024-01-02", "2024-01-03"}, {day, day + 86400}},
                          Case{{"2024.01.02 10:31", "2024.01.02 10:32:30"}, {day + 37860, day + 37950}},
                          Case{{"20240102T10:31:00.5", "2024/01/03"}, {day + 37860, day + 86400}},
                          // Newest first, repeated, or not dates: no times.
                          Case{{"2024-01-03", "2024-01-02"}, {}},
                          Case{{"2024-01-02", "2024-01-02"}, {}},
                          Case{{"2024-13-02", "2024-14-02"}, {}},
                          Case{{"2024-01-02 25:00", "2024-01-03"}, {}},
                          Case{{"d1", "d2"}, {}}}) {
        SCOPED_TRACE(c.labels[0]);
        Table t("fenco", 2, {"1"});
        const host::ChartModel m =
            host::chartModel(t.desc, t.result, pricesOf({2, host::PriceBar{10, 11, 9, 10}}, c.labels), 1);
        EXPECT_EQ(m.labels, c.labels);
        EXPECT_EQ(m.times, c.times);
    }
    // A file without date or time fields: the bar numbers.
    host::PriceFile numbered;
    numbered.bars.assign(2, host::PriceBar{10, 11, 9, 10});
    Table t("fenco", 2, {"1"});
    const host::ChartModel m = host::chartModel(t.desc, t.result, numbered, 1);
    EXPECT_EQ(m.labels, (std::vector<std::string>{"bar 1", "bar 2"}));
    EXPECT_TRUE(m.times.empty());

    struct Decimals {
        host::PriceBar bar;
        int decimals;
    };
    for (const Decimals& c : {Decimals{{1.10234f, 1.1025f, 1.1f, 1.10241f}, 5}, Decimals{{45.11f, 45.72f, 44.9f, 45}, 2},
                              Decimals{{110.123f, 110.2f, 109.9f, 110}, 3}, Decimals{{3000, 3010, 2990, 3005}, 0},
                              Decimals{{1e-7f, 1e-7f, 1e-7f, 1e-7f}, 7}}) {
        Table t("fenco", 1, {"1"});
        EXPECT_EQ(host::chartModel(t.desc, t.result, pricesOf({c.bar}), 1).priceDecimals, c.decimals) << c.bar.open;
    }
}

TEST(Chart, ThePageCarriesEverythingAndNoTextOfTheFileEndsItsScripts) {
    Table t("fenco", 1, {"1"});
    host::ChartModel model = host::chartModel(t.desc, t.result, pricesOf({{1, 2, 0.5f, 1.5f}}, {"</script><b>&"}), 1);
    const std::string page = host::toChartHtml(model, "a <title>");
    // The model, the charting library and the page's script, each closed once.
    std::size_t closings = 0;
    for (std::size_t at = page.find("</script>"); at != std::string::npos; at = page.find("</script>", at + 1)) ++closings;
    EXPECT_EQ(closings, 3u);
    EXPECT_NE(page.find("\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""), std::string::npos);
    EXPECT_NE(page.find("<title>a &lt;title&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find(host::kChartLibraryScript), std::string::npos);
    EXPECT_NE(page.find(host::kChartPageScript), std::string::npos);
    // The series as columns of numbers.
    EXPECT_NE(page.find("\"candles\":{\"open\":[1],\"high\":[2],\"low\":[0.5],\"close\":[1.5]}"), std::string::npos);
    // A price that is not a number, fed as it is, stays valid JSON.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Table two("fenco", 2, {"1"});
    const std::string odd =
        host::toChartHtml(host::chartModel(two.desc, two.result, pricesOf({{nan, 2, 1, 1.5f}, {1, inf, 1, 1}}), 1), "");
    EXPECT_NE(odd.find("\"candles\":{\"open\":[null,1],\"high\":[2,null],\"low\":[1,1],\"close\":[1.5,1]}"),
              std::string::npos);
    // Nothing is fetched: no script, style or frame comes from elsewhere.
    for (const char* fetching : {"<script src", "<link", "<iframe", "<img"}) {
        EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
    }
}

}  // namespace
