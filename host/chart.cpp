/*
 * Turns one simulation run and its price file into a chart model, and that model into a
 * self-contained HTML page. chartModel draws the candles, then goes through the result columns and
 * lets each column's Drawing choose a line, histogram, band, markers, zigzag or divergence lines;
 * the last two also read sibling columns of the same instance. Points are stored as finished JSON
 * text, which toChartHtml only joins. Rows and pivots are indexed from 0, while bars in the model
 * are numbered from 1.
 */
#include "host/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/bound_library.h"
#include "host/host_error.h"
#include "host/text.h"

namespace host {

namespace {

// A JSON string; '<' and '>' are escaped as well, so no text of a price file
// can close the page's script element.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and pass the test for
        // control characters. Unsigned, it is copied through unchanged.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Works character by character on the input, so the '&' of an entity just written is not escaped
// again.
std::string htmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Both int32 and float32 fit a double exactly, so comparing the result with whole numbers such as
// 0 or -1 loses nothing.
double numeric(const Reading& r) { return r.type == ResultType::Int ? r.i : static_cast<double>(r.f); }

// The readings of one run drawn at their bars: row b of the table holds bar
// b+1's readings; where they describe the bar before, bar b's are in row b+1.
class Readings {
public:
    // Keeps a reference to the result, which must outlive this view. The shift is 1 where readings
    // describe the bar before, otherwise 0.
    Readings(const SimulationResult& result, std::size_t shift) : result_(result), shift_(shift) {}

    std::size_t bars() const { return result_.bars; }
    // The reading drawn at bar index b (from 0), or null past the table.
    const Reading* at(std::size_t b, std::size_t column) const {
        // With 5 bars and a shift of 1, index 3 reads row 4 and index 4 gives null, as no later
        // row describes the last bar.
        return b + shift_ < result_.bars ? &result_.at(b + shift_, column) : nullptr;
    }
    // The reading drawn at the bar with this number (from 1).
    const Reading* atBarNumber(double bar, std::size_t column) const {
        // Written as a negation so that NaN is refused too, before the cast to an index. A
        // fraction is cut off: 2.7 means bar 2.
        if (!(bar >= 1.0) || bar > static_cast<double>(result_.bars)) return nullptr;
        return at(static_cast<std::size_t>(bar) - 1, column);
    }
    // The bar number a row's readings describe.
    long long describedBar(std::size_t row) const {
        // Signed arithmetic, because with a shift of 1 row 0 describes bar 0, which lies before
        // the first bar.
        return static_cast<long long>(row) + 1 - static_cast<long long>(shift_);
    }

private:
    const SimulationResult& result_;
    std::size_t shift_;
};

// Whether a reading shows something: finite and not the drawing's "none".
bool shows(const Reading* r, const Drawing& d) {
    if (r == nullptr) return false;
    const double v = numeric(*r);
    if (!std::isfinite(v)) return false;
    // The list may name several values: with "0,-1" both 0 and -1 count as nothing to show. An
    // entry that is empty or not a number hides nothing.
    for (const std::string& text : splitCommas(d.none)) {
        double none = 0;
        if (!text.empty() && parseDouble(text, none) && v == none) return false;
    }
    return true;
}

// A reading that shows nothing leaves the bar number alone, [7] rather than [7,44.03], so the bar
// keeps its entry in the series.
std::string point(std::size_t bar, const Reading* r, const Drawing& d) {
    std::string p = "[" + std::to_string(bar);
    if (shows(r, d)) p += "," + format(*r);
    return p + "]";
}

// points is the inside of a JSON array; toChartHtml adds the outer brackets.
void addPoint(ChartSeries& s, const std::string& p) {
    if (!s.points.empty()) s.points += ',';
    s.points += p;
}

// The column of another getter of the same instance (the getters a drawing
// uses take no multiplier).
std::size_t columnOf(const SimulationResult& result, const LibraryDescription& desc, const ResultColumn& of,
                     const std::string& getter) {
    // Matching the instance as well as the getter keeps two instances of one library apart. A
    // column that is needed but absent ends the whole drawing with an error instead of leaving out
    // a part.
    const std::size_t g = getterIndex(desc, getter);
    for (std::size_t c = 0; c < result.columns.size(); ++c) {
        if (result.columns[c].instance == of.instance && result.columns[c].getter == g) return c;
    }
    throw HostError("the drawing of " + of.name + " needs " + getter + ", which the run has no column of");
}

// A corner of the zigzag. The price is the bar's high or low from the price file, not a price
// reported by the library.
struct Pivot {
    std::size_t bar;  // index, from 0
    bool high;
    float price;
};

// The zigzag through the swing pivots of an event-code column; each
// withdrawn swing leaves a marker where its end pivot stood.
void drawZigzag(ChartModel& model, const LibraryDescription& desc, const SimulationResult& result,
                const Readings& readings, const PriceFile& prices, std::size_t column, const std::string& suffix) {
    const ResultColumn& col = result.columns[column];
    const Drawing& d = desc.getters[col.getter].drawing;
    // The order of d.uses is fixed by the description's zigzag(): start, end, second start,
    // withdrawal. These columns and the event code are read through .i, so their getters must
    // return integers.
    const std::size_t start = columnOf(result, desc, col, d.uses[0]);
    const std::size_t end = columnOf(result, desc, col, d.uses[1]);
    const std::size_t start2 = columnOf(result, desc, col, d.uses[2]);
    const std::size_t withdraw = columnOf(result, desc, col, d.uses[3]);

    std::vector<Pivot> pivots;
    auto add = [&](long long bar, bool high) {
        // A distance reaching back before the first bar, or a row describing no bar, gives an
        // index outside the file; such a pivot is dropped.
        if (bar < 0 || bar >= static_cast<long long>(prices.bars.size())) return;
        const std::size_t b = static_cast<std::size_t>(bar);
        const Pivot p{b, high, high ? prices.bars[b].high : prices.bars[b].low};
        // A pivot at or before the last one, or on the same side, replaces it.
        while (!pivots.empty() && (pivots.back().bar >= b || pivots.back().high == high)) pivots.pop_back();
        // What remains is earlier and on the other side, so bars strictly rise and highs alternate
        // with lows. Adding a high at 9 to a high at 5 and a low at 9 removes both and leaves just
        // the new high.
        pivots.push_back(p);
    };
    for (std::size_t row = 0; row < result.bars; ++row) {
        const long long cur = readings.describedBar(row) - 1;  // index of the computed bar
        // Withdrawal comes before the row's own event. The other way round, it would take away the
        // pivot that this row has just added.
        if (result.at(row, withdraw).i != 0 && !pivots.empty()) {
            const Pivot& gone = pivots.back();
            // gone refers into the vector, so the marker must be built before pop_back. substr(1)
            // drops the suffix's leading space, turning " [2]" into "[2]".
            model.markers.push_back({gone.bar + 1, gone.high, "circle", "#9e9e9e", suffix.empty() ? "" : suffix.substr(1),
                                     result.columns[withdraw].name});
            pivots.pop_back();
        }
        const int event = result.at(row, column).i;
        // The library reports distances back from the computed bar. With cur at 9, a start of 4
        // gives index 5, which is bar 6.
        const long long s = cur - result.at(row, start).i;
        const long long e = cur - result.at(row, end).i;
        const long long s2 = cur - result.at(row, start2).i;
        switch (event) {
            // The sign tells the side of the swing's end, and pivots go in from oldest to newest.
            // Codes 2 and -2 put a second start in front, so 2 adds high, low, high.
            case 1: add(s, false); add(e, true); break;
            case -1: add(s, true); add(e, false); break;
            case 2: add(s2, true); add(s, false); add(e, true); break;
            case -2: add(s2, false); add(s, true); add(e, false); break;
            // One bar both ends of a swing: the line reaches its far end.
            case 3: add(s2, true); add(s, true); break;
            case -3: add(s2, false); add(s, false); break;
            default: break;
        }
    }
    ChartSeries s{ChartSeries::Type::Line, 0, col.name, d.colour, ""};
    // Drawn after the last row, since later rows can still replace or withdraw a pivot.
    for (const Pivot& p : pivots) addPoint(s, "[" + std::to_string(p.bar + 1) + "," + formatFloat(p.price) + "]");
    // Added up rather than assigned, because several zigzag columns can draw into one model.
    model.zigzagPivots += pivots.size();
    model.series.push_back(std::move(s));
}

// One line per divergence, from the earlier peak to the later one on the
// drawn values; a divergence whose trend line is replaced removes the line
// before it.
void drawDivergences(ChartModel& model, const LibraryDescription& desc, const SimulationResult& result,
                     const Readings& readings, std::size_t column) {
    const ResultColumn& col = result.columns[column];
    const Drawing& d = desc.getters[col.getter].drawing;
    // The order of d.uses is start, values, removal. Unlike the zigzag's distances, start and the
    // column's own reading are absolute bar numbers counted from 1.
    const std::size_t start = columnOf(result, desc, col, d.uses[0]);
    const std::size_t values = columnOf(result, desc, col, d.uses[1]);
    const std::size_t remove = columnOf(result, desc, col, d.uses[2]);
    const Drawing& valueDrawing = desc.getters[result.columns[values].getter].drawing;

    std::vector<ChartSeries> lines;
    for (std::size_t row = 0; row < result.bars; ++row) {
        // Done before the skips below, so a row that only removes still takes effect, and before
        // the push, so a row's own new line survives its removal.
        if (result.at(row, remove).i != 0 && !lines.empty()) lines.pop_back();
        const double to = numeric(result.at(row, column));
        const double from = numeric(result.at(row, start));
        // A reading of 0 means the row reports no divergence.
        if (to == 0.0) continue;
        // Looked up through Readings, so the shift applies and both ends lie on the value line as
        // it is drawn.
        const Reading* a = readings.atBarNumber(from, values);
        const Reading* b = readings.atBarNumber(to, values);
        // from < to also refuses NaN. The end values are tested against a default Drawing, not
        // against the value getter's own list of values to hide.
        if (!(from < to) || !shows(a, Drawing{}) || !shows(b, Drawing{})) continue;
        // The line goes into the pane of the values it connects, not the pane of the divergence
        // getter.
        ChartSeries s{ChartSeries::Type::Line, valueDrawing.pane, "divergence", d.colour, ""};
        addPoint(s, "[" + std::to_string(static_cast<long long>(from)) + "," + format(*a) + "]");
        addPoint(s, "[" + std::to_string(static_cast<long long>(to)) + "," + format(*b) + "]");
        lines.push_back(std::move(s));
    }
    model.divergences += lines.size();
    for (ChartSeries& s : lines) model.series.push_back(std::move(s));
}

// Exactly 1 or -1 gets the strong colour and other values of that sign the pale one, so 0.5 is
// pale green. Zero, NaN and a missing reading come out grey.
std::string bandColour(const Reading* r) {
    if (r == nullptr) return "#eeeeee";
    const double v = numeric(*r);
    if (v == 1) return "#26a69a";
    if (v > 0) return "#b2dfdb";
    if (v == -1) return "#ef5350";
    if (v < 0) return "#ffcdd2";
    return "#eeeeee";
}

}  // namespace

// Counts up to the highest pane in use, so series in panes 0 and 2 give 3. Without any series the
// result is 1.
std::size_t ChartModel::panes() const {
    int most = 0;
    for (const ChartSeries& s : series) most = std::max(most, s.pane);
    return static_cast<std::size_t>(most) + 1;
}

ChartModel chartModel(const LibraryDescription& desc, const SimulationResult& result, const PriceFile& prices,
                      int formingSteps) {
    // The drawing code uses result rows and price bars under the same index, which holds only if
    // both have the same length.
    if (result.bars != prices.bars.size()) throw HostError("the run and the price file differ in their bars");
    ChartModel model;
    // The shift applies only with a single forming step; with another count the readings are drawn
    // at their own row.
    const Readings readings(result, desc.readingsDescribeBarBefore && formingSteps == 1 ? 1 : 0);

    for (std::size_t b = 0; b < prices.bars.size(); ++b) {
        std::string label;
        // passThrough may be shorter than the bars. A bar without such text falls back to its
        // number, so there is one label per bar.
        if (b < prices.passThrough.size()) {
            for (const std::string& v : prices.passThrough[b]) label += (label.empty() ? "" : " ") + v;
        }
        model.labels.push_back(label.empty() ? "bar " + std::to_string(b + 1) : label);
    }

    ChartSeries candles{ChartSeries::Type::Candlestick, 0, "price", "", ""};
    for (std::size_t b = 0; b < prices.bars.size(); ++b) {
        const PriceBar& p = prices.bars[b];
        addPoint(candles, "[" + std::to_string(b + 1) + "," + formatFloat(p.open) + "," + formatFloat(p.high) + "," +
                              formatFloat(p.low) + "," + formatFloat(p.close) + "]");
    }
    model.series.push_back(std::move(candles));

    std::size_t instances = 0;
    // Instances are numbered from 0, hence the + 1. The suffix appears only when there are
    // several: instance 1 of two is shown as " [2]".
    for (const ResultColumn& c : result.columns) instances = std::max(instances, c.instance + 1);
    for (std::size_t c = 0; c < result.columns.size(); ++c) {
        const ResultColumn& col = result.columns[c];
        // kCalc marks the column of CALC's own result and is no index into getters, so it has to
        // be tested before the lookup.
        const Drawing& d = col.getter == ResultColumn::kCalc ? desc.calcDrawing : desc.getters[col.getter].drawing;
        const std::string suffix = instances > 1 ? " [" + std::to_string(col.instance + 1) + "]" : "";
        switch (d.kind) {
            case Drawing::Kind::OverlayLine:
            case Drawing::Kind::PaneLine:
            case Drawing::Kind::Histogram: {
                const bool line = d.kind != Drawing::Kind::Histogram;
                ChartSeries s{line ? ChartSeries::Type::Line : ChartSeries::Type::Histogram, d.pane, col.name, d.colour, ""};
                for (std::size_t b = 0; b < result.bars; ++b) addPoint(s, point(b + 1, readings.at(b, c), d));
                model.series.push_back(std::move(s));
                break;
            }
            case Drawing::Kind::Band: {
                // Full-height columns coloured by the reading, which the legend shows.
                ChartSeries s{ChartSeries::Type::Histogram, d.pane, col.name, "#607d8b", ""};
                for (std::size_t b = 0; b < result.bars; ++b) {
                    // A point is the bar, a constant height of 1, the colour and, if there is one,
                    // the reading. The height carries no information.
                    const Reading* r = readings.at(b, c);
                    addPoint(s, "[" + std::to_string(b + 1) + ",1," + jsonString(bandColour(r)) +
                                    (r != nullptr ? "," + format(*r) : "") + "]");
                }
                model.series.push_back(std::move(s));
                break;
            }
            case Drawing::Kind::Markers:
                for (std::size_t b = 0; b < result.bars; ++b) {
                    if (shows(readings.at(b, c), d)) model.markers.push_back({b + 1, d.above, d.shape, d.colour, d.text + suffix, col.name});
                }
                break;
            case Drawing::Kind::Zigzag: drawZigzag(model, desc, result, readings, prices, c, suffix); break;
            case Drawing::Kind::Divergence: drawDivergences(model, desc, result, readings, c); break;
            // Nothing is drawn for these here. A PartOf column still matters: the zigzag or
            // divergence that uses it finds it through columnOf.
            case Drawing::Kind::Unset:
            case Drawing::Kind::NotDrawn:
            case Drawing::Kind::PartOf: break;
        }
    }
    // By bar, markers of one bar in the order they were made.
    std::vector<std::size_t> order(model.markers.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // std::sort does not keep equal elements in order, so the index decides between markers of one
    // bar. Markers at bars 7, 3, 7 give the order 1, 0, 2.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return model.markers[a].bar != model.markers[b].bar ? model.markers[a].bar < model.markers[b].bar : a < b;
    });
    std::vector<ChartMarker> sorted;
    sorted.reserve(order.size());
    // order holds each index once, so no marker is moved from twice.
    for (std::size_t k : order) sorted.push_back(std::move(model.markers[k]));
    model.markers = std::move(sorted);
    return model;
}

std::string toChartHtml(const ChartModel& model, const std::string& title) {
    // Indexed by the numeric value of ChartSeries::Type, so the names must stay in the order of
    // its enumerators.
    static const char* const kTypes[] = {"Candlestick", "Line", "Histogram"};
    std::string json = "{\"title\":" + jsonString(title) + ",\"panes\":" + std::to_string(model.panes()) + ",\"labels\":[";
    for (std::size_t b = 0; b < model.labels.size(); ++b) json += (b ? "," : "") + jsonString(model.labels[b]);
    json += "],\"series\":[";
    for (std::size_t k = 0; k < model.series.size(); ++k) {
        const ChartSeries& s = model.series[k];
        // The std::string makes the first + a concatenation; two character pointers cannot be
        // added. s.points goes in unescaped because it is already JSON.
        json += std::string(k ? "," : "") + "{\"type\":\"" + kTypes[static_cast<int>(s.type)] + "\",\"pane\":" +
                std::to_string(s.pane) + ",\"title\":" + jsonString(s.title) + ",\"colour\":" + jsonString(s.colour) +
                ",\"points\":[" + s.points + "]}";
    }
    json += "],\"markers\":[";
    for (std::size_t k = 0; k < model.markers.size(); ++k) {
        const ChartMarker& m = model.markers[k];
        // A marker is an array whose meaning lies in the positions: bar, above, shape, colour,
        // text. The page script must read them in the same order.
        json += std::string(k ? "," : "") + "[" + std::to_string(m.bar) + "," + (m.above ? "true" : "false") + "," +
                jsonString(m.shape) + "," + jsonString(m.colour) + "," + jsonString(m.text) + "]";
    }
    json += "]}";

    std::string page;
    // The title is escaped anew for HTML here and in the heading; its JSON copy uses other escapes
    // and would show them as text.
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + htmlText(title) + "</title>\n";
    page += "<style>\n"
            "html, body { margin: 0; height: 100%; font: 13px sans-serif; color: #222; background: #fff; }\n"
            "body { display: flex; flex-direction: column; }\n"
            "header { padding: 6px 10px; border-bottom: 1px solid #ddd; }\n"
            "header h1 { font-size: 15px; margin: 0 0 4px 0; }\n"
            "#legend { min-height: 2.6em; }\n"
            "#legend span { margin-right: 12px; white-space: nowrap; }\n"
            "#chart { flex: 1; min-height: 300px; }\n"
            "</style>\n</head>\n<body>\n";
    page += "<header><h1>" + htmlText(title) + "</h1><div id=\"legend\"></div></header>\n<div id=\"chart\"></div>\n";
    // A script element of type application/json is not executed. It stands before the code, so the
    // page script finds it already parsed.
    page += "<script id=\"chart-model\" type=\"application/json\">" + json + "</script>\n";
    page += "<script>\n";
    // Scripts run in page order, so the chart library has run before the page script starts.
    page += kChartLibraryScript;
    page += "\n</script>\n<script>\n";
    page += kChartPageScript;
    page += "\n</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace host
