// A run drawn the way a trader reads it: the price bars as candlesticks and
// every reading drawn as its library's description says (Drawing), in one
// self-contained HTML page with the charting library inlined, so it opens
// with no network and no file beside it.
//
// The chart is built bar by bar as the run goes (ChartBuilder), keeping
// only the most recent bars it draws, so its memory does not grow with the
// price file; the page holds the series as columns of numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/library_description.h"
#include "host/price_file.h"
#include "host/simulation.h"

namespace host {

// The bars a chart draws unless told otherwise: the most recent ones.
constexpr std::size_t kDefaultChartBars = 200000;

// One value of a drawn series at one drawn bar; nothing where `drawn` is false.
struct ChartValue {
    bool drawn = false;
    Reading reading;
};

// One series of the chart below or over the candlesticks.
struct ChartSeries {
    enum class Type {
        Line,       // one value per drawn bar
        Histogram,  // columns from 0, one value per drawn bar
        Band,       // a full-height column per drawn bar, coloured by its reading
        Path,       // a line through the points only (the zigzag)
    };
    Type type = Type::Line;
    int pane = 0;          // 0 over the price, 1, 2, ... below it
    std::string title;     // the column it draws, as the CSV heads it
    std::string colour;
    int style = 0;         // Line: 0 solid, 1 dashed, 2 dotted
    std::vector<ChartValue> values;  // Line, Histogram, Band: one per drawn bar
    // Path: (index of the drawn bar from 0, value), by bar.
    std::vector<std::pair<std::size_t, float>> points;
};

// A line between the two peaks of a divergence, in a pane.
struct ChartSegment {
    int pane = 0;
    std::string colour;
    std::size_t fromBar = 0, toBar = 0;  // indexes of drawn bars, from 0
    Reading from, to;
};

// What one kind of marker looks like and marks; the page keys each kind.
struct ChartMarkerKind {
    bool above = true;
    std::string shape, colour, text;
    std::string source;  // the column it marks, as the CSV heads it
};

// A marker on the price bars.
struct ChartMarker {
    std::size_t bar = 0;   // index of the drawn bar, from 0
    std::size_t kind = 0;  // into ChartModel::markerKinds
};

struct ChartModel {
    std::size_t totalBars = 0;  // bars of the run
    std::size_t firstBar = 1;   // the bar number of the first drawn bar
    std::vector<PriceBar> candles;  // the drawn bars
    // Each drawn bar's date and time as the file has them (its pass-through
    // fields joined by a space), or "bar N" for a file without such fields.
    std::vector<std::string> labels;
    // The labels as seconds since 1970 (the file's clock, taken as UTC), when
    // every drawn bar's label is a date or date and time and they increase.
    std::vector<std::int64_t> times;
    int priceDecimals = 0;  // the most decimals any price needs
    std::vector<ChartSeries> series;
    std::vector<ChartSegment> segments;     // the divergence lines
    std::vector<ChartMarkerKind> markerKinds;
    std::vector<ChartMarker> markers;  // by bar
    std::size_t zigzagPivots = 0;      // pivots on the zigzags

    std::size_t panes() const;
    std::size_t leftOut() const { return totalBars - candles.size(); }
};

// What a chart leaves out, in a sentence; empty when it draws every bar.
std::string chartNotice(const ChartModel& model);

// Builds the chart of a run bar by bar. formingSteps is the run's: with bars
// formed in steps every reading describes the bar it was read at; else the
// readings of a library whose first CALC of a bar completes the bar before
// are drawn at that bar. Only the last `barsToKeep` bars are drawn (markers,
// zigzag and divergence lines within them); what the drawings carry from
// earlier bars is kept small.
class ChartBuilder {
public:
    ChartBuilder(const LibraryDescription& desc, std::vector<ResultColumn> columns,
                 std::vector<std::string> passThroughNames, int formingSteps,
                 std::size_t barsToKeep = kDefaultChartBars);

    // The next bar of the run, with the readings after its last CALC.
    void add(const BarRow& row);
    // The chart, once, after the last bar.
    ChartModel finish();

private:
    // A kept row: its bar number and its slot in the ring.
    struct Kept {
        std::size_t number = 0;
        std::size_t slot = 0;
    };
    struct Pivot {
        std::size_t bar;  // bar number
        bool high;
        float price;
    };
    struct Line {
        bool drawable;
        std::size_t from, to;  // bar numbers
        Reading a, b;
    };
    struct Zigzag {
        std::size_t column, start, end, start2, withdraw;
        std::deque<Pivot> pivots;
        std::deque<std::pair<std::size_t, std::size_t>> withdrawn;  // (bar number, marker kind), by row
    };
    struct Divergences {
        std::size_t column, start, values, remove;
        int pane;
        std::deque<Line> lines;
    };

    // The row of bar number n if it is kept, else nothing.
    std::optional<Kept> row(std::size_t n) const;
    Reading cell(const Kept& r, std::size_t column) const;
    // Whether a row's readings of a column are past the warm-up of their instance.
    bool ready(const Kept& r, std::size_t column) const;
    void addToZigzag(Zigzag& z, const Kept& r, std::size_t rowNumber);
    void addToDivergences(Divergences& d, const Kept& r, std::size_t rowNumber);
    void prune();

    const LibraryDescription& desc_;
    std::vector<ResultColumn> columns_;
    std::vector<std::string> passThroughNames_;
    std::size_t shift_;  // rows between a bar and the row its readings are in
    std::size_t keep_;
    std::vector<std::size_t> calcColumn_;  // per column: its instance's CALC column
    std::vector<std::size_t> firstReadyRow_;  // per CALC column, for a library whose CALC reports prices: 0 while none
    std::vector<std::string> suffix_;  // per column: " [k]" with several instances
    // The last keep_ rows, a ring: bar n in slot (n - 1) % keep_. A reading
    // takes the 4 bytes of its column's type.
    std::vector<PriceBar> prices_;
    std::vector<std::string> labels_;
    std::vector<std::uint32_t> cells_;  // per slot, one per column
    std::size_t bars_ = 0;   // rows added
    int decimals_ = 0;
    std::vector<Zigzag> zigzags_;
    std::vector<Divergences> divergences_;
    std::vector<ChartMarkerKind> kinds_;
    std::vector<std::size_t> kindOf_;  // per column: its marker kind, for a Markers drawing
};

// The chart of a finished run over the file's bars (every bar read), drawing
// the last barsToKeep of them.
ChartModel chartModel(const LibraryDescription& desc, const SimulationResult& result, const PriceFile& prices,
                      int formingSteps, std::size_t barsToKeep = kDefaultChartBars);

// The page: the title and what was left out over the chart, a legend that
// shows each series' value at the bar under the crosshair, a key of the
// markers, a title on every pane.
void writeChartHtml(std::ostream& out, const ChartModel& model, const std::string& title);
std::string toChartHtml(const ChartModel& model, const std::string& title);

// The charting library and the page's script, embedded at build time.
extern const char* const kChartLibraryScript;
extern const char* const kChartPageScript;

}  // namespace host
