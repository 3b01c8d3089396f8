// The chart a run gives: every library's getters drawn or said why not, and
// the drawings that read several getters (the swing zigzag, the divergence
// lines, markers with their "nothing here" readings) over small hand-made
// tables of readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/chart.h"
#include "host/library_description.h"
#include "host/simulation.h"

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

    Table(const char* library, std::size_t bars) : desc(*host::findLibrary(library)) {
        host::SimulationOptions options;
        options.instances.emplace_back();
        result.columns = host::resultColumns(desc, options);
        result.bars = bars;
        result.cells.resize(bars * result.columns.size());
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
            for (std::size_t b = 0; b < bars; ++b) result.cells[b * result.columns.size() + c].type = result.columns[c].type;
        }
    }
    void set(std::size_t bar, const std::string& getter, double value) {
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
            if (result.columns[c].name != getter) continue;
            host::Reading& r = result.cells[(bar - 1) * result.columns.size() + c];
            if (r.type == host::ResultType::Int) r.i = static_cast<int>(value);
            else r.f = static_cast<float>(value);
            return;
        }
        ADD_FAILURE() << "no column " << getter;
    }
};

host::PriceFile pricesOf(const std::vector<host::PriceBar>& bars) {
    host::PriceFile file;
    file.bars = bars;
    for (std::size_t b = 0; b < bars.size(); ++b) file.passThrough.push_back({"d" + std::to_string(b + 1)});
    file.passThroughNames = {"Date"};
    return file;
}

const host::ChartSeries* seriesTitled(const host::ChartModel& model, const std::string& title) {
    for (const host::ChartSeries& s : model.series) {
        if (s.title == title) return &s;
    }
    return nullptr;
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
    ASSERT_EQ(model.series.size(), 2u);  // the candlesticks and the zigzag
    const host::ChartSeries* zigzag = seriesTitled(model, "Gavri_PeakCode");
    ASSERT_NE(zigzag, nullptr);
    EXPECT_EQ(zigzag->pane, 0);
    EXPECT_EQ(zigzag->points, "[1,9],[5,13.5],[6,10]");
    EXPECT_EQ(model.zigzagPivots, 3u);
    ASSERT_EQ(model.markers.size(), 1u);  // bar 4's withdrawn high
    EXPECT_EQ(model.markers[0].bar, 4u);
    EXPECT_TRUE(model.markers[0].above);
    EXPECT_EQ(model.labels, (std::vector<std::string>{"d1", "d2", "d3", "d4", "d5", "d6"}));
}

TEST(Chart, ReadingsOfTheBarBeforeAreDrawnThereUnlessBarsFormInSteps) {
    const std::vector<host::PriceBar> bars(8, host::PriceBar{10, 11, 9, 10});
    Table t("zorvi", 8);
    // The histogram read after bar n's CALC is bar n-1's.
    const double histogram[8] = {0, 0, 0, 5, -2.5, 7, 1, 6};
    for (std::size_t b = 0; b < 8; ++b) t.set(b + 1, "Zorvi_KXZorvival", histogram[b]);
    // Peak-out distances: 0 before anything is computed and -1 for none draw nothing.
    for (std::size_t b = 4; b <= 8; ++b) t.set(b, "Zorvi_ZorviP", -1);
    t.set(6, "Zorvi_ZorviP", 2);
    t.set(7, "Zorvi_PosD", 1);
    // A divergence from bar 3's peak to bar 5's, then one from bar 4's to
    // bar 6's that replaces its trend line.
    t.set(6, "Zorvi_DivergeStart", 3);
    t.set(6, "Zorvi_DivergeEnd", 5);
    t.set(7, "Zorvi_DivergeStart", 4);
    t.set(7, "Zorvi_DivergeEnd", 6);
    t.set(7, "Zorvi_DeleteLastTL", 1);

    const host::ChartModel drawnBack = host::chartModel(t.desc, t.result, pricesOf(bars), 1);
    const host::ChartSeries* h = seriesTitled(drawnBack, "Zorvi_KXZorvival");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->type, host::ChartSeries::Type::Histogram);
    EXPECT_EQ(h->pane, 1);
    EXPECT_EQ(h->points, "[1,0],[2,0],[3,5],[4,-2.5],[5,7],[6,1],[7,6],[8]");
    ASSERT_EQ(drawnBack.markers.size(), 2u);
    EXPECT_EQ(drawnBack.markers[0].bar, 5u);
    EXPECT_EQ(drawnBack.markers[0].text, "peak-out");
    EXPECT_EQ(drawnBack.markers[1].bar, 6u);
    EXPECT_EQ(drawnBack.markers[1].text, "div");
    // Only the second divergence's line stays, from bar 4 (-2.5) to bar 6 (1).
    EXPECT_EQ(drawnBack.divergences, 1u);
    const host::ChartSeries* line = seriesTitled(drawnBack, "divergence");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pane, 1);
    EXPECT_EQ(line->points, "[4,-2.5],[6,1]");

    // Formed in steps, the last CALC of a bar describes that bar.
    const host::ChartModel inPlace = host::chartModel(t.desc, t.result, pricesOf(bars), 3);
    EXPECT_EQ(seriesTitled(inPlace, "Zorvi_KXZorvival")->points, "[1,0],[2,0],[3,0],[4,5],[5,-2.5],[6,7],[7,1],[8,6]");
    ASSERT_EQ(inPlace.markers.size(), 2u);
    EXPECT_EQ(inPlace.markers[0].bar, 6u);
    EXPECT_EQ(seriesTitled(inPlace, "divergence")->points, "[4,5],[6,7]");
}

TEST(Chart, LinesLeaveGapsWhereThereIsNoLineAndBandsColourEachBar) {
    const std::vector<host::PriceBar> bars(3, host::PriceBar{10, 11, 9, 10});
    host::SimulationOptions options;
    options.instances.emplace_back();
    options.multipliers = {"2"};

    Table dunra("dunra", 3);
    dunra.result.columns = host::resultColumns(dunra.desc, options);
    dunra.result.cells.assign(3 * dunra.result.columns.size(), host::Reading{host::ResultType::Float, 0, -42.0f});
    dunra.result.cells[1 * dunra.result.columns.size() + 1].f = 9.5f;  // Dunra_Warn(2) at bar 2
    const host::ChartModel lines = host::chartModel(dunra.desc, dunra.result, pricesOf(bars), 1);
    const host::ChartSeries* warn = seriesTitled(lines, "Dunra_Warn(2)");
    ASSERT_NE(warn, nullptr);
    EXPECT_EQ(warn->pane, 0);
    EXPECT_EQ(warn->points, "[1],[2,9.5],[3]");  // -42: no line

    Table yolta("yolta", 3);
    yolta.set(1, "Yolta_CALC", 0);
    yolta.set(2, "Yolta_CALC", 1);
    yolta.set(3, "Yolta_CALC", -2);
    const host::ChartModel band = host::chartModel(yolta.desc, yolta.result, pricesOf(bars), 1);
    const host::ChartSeries* code = seriesTitled(band, "Yolta_CALC");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->pane, 1);
    EXPECT_EQ(code->points, "[1,1,\"#eeeeee\",0],[2,1,\"#26a69a\",1],[3,1,\"#ffcdd2\",-2]");
}

TEST(Chart, ThePageCarriesEverythingAndNoTextOfTheFileEndsItsScripts) {
    host::ChartModel model;
    model.labels = {"</script><b>&"};
    model.series.push_back({host::ChartSeries::Type::Candlestick, 0, "price", "", "[1,1,2,0.5,1.5]"});
    const std::string page = host::toChartHtml(model, "a <title>");
    // The model, the charting library and the page's script, each closed once.
    std::size_t closings = 0;
    for (std::size_t at = page.find("</script>"); at != std::string::npos; at = page.find("</script>", at + 1)) ++closings;
    EXPECT_EQ(closings, 3u);
    EXPECT_NE(page.find("\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""), std::string::npos);
    EXPECT_NE(page.find("<title>a &lt;title&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find(host::kChartLibraryScript), std::string::npos);
    EXPECT_NE(page.find(host::kChartPageScript), std::string::npos);
    // Nothing is fetched: no script, style or frame comes from elsewhere.
    for (const char* fetching : {"<script src", "<link", "<iframe", "<img"}) {
        EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
    }
}

}  // namespace
