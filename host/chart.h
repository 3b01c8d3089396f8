// A run drawn the way a trader reads it: the price bars as candlesticks and
// every reading drawn as its library's description says (Drawing), in one
// self-contained HTML page with the charting library inlined, so it opens
// with no network and no file beside it. The chart is built from the run's
// table of readings, the same table the CSV writer reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/library_description.h"
#include "host/price_file.h"
#include "host/simulation.h"

namespace host {

// One series of the chart: the candlesticks, a line or a histogram.
struct ChartSeries {
    enum class Type { Candlestick, Line, Histogram };
    Type type = Type::Line;
    int pane = 0;            // 0 over the price, 1, 2, ... below it
    std::string title;       // the column it draws, as the CSV heads it
    std::string colour;
    // JSON arrays, one per bar it has: [bar, value], [bar] for a gap, or for
    // a band [bar, 1, colour, reading].
    std::string points;
};

// A marker on the price bars.
struct ChartMarker {
    std::size_t bar = 0;  // from 1
    bool above = true;
    std::string shape, colour, text;
    std::string source;  // the column it marks, as the CSV heads it
};

struct ChartModel {
    std::vector<ChartSeries> series;   // the candlesticks first
    std::vector<ChartMarker> markers;  // by bar
    std::vector<std::string> labels;   // per bar: its date and time as the file has them, or its number
    std::size_t zigzagPivots = 0;      // pivots on the zigzags
    std::size_t divergences = 0;       // divergence lines drawn

    std::size_t panes() const;
};

// The chart of a run over the file's bars. formingSteps is the run's: with
// bars formed in steps every reading describes the bar it was read at.
ChartModel chartModel(const LibraryDescription& desc, const SimulationResult& result, const PriceFile& prices,
                      int formingSteps);

// The page: the title over the chart, a legend that shows each series'
// value at the bar under the crosshair.
std::string toChartHtml(const ChartModel& model, const std::string& title);

// The charting library and the page's script, embedded at build time.
extern const char* const kChartLibraryScript;
extern const char* const kChartPageScript;

}  // namespace host
