/*
 * Turns the readings of a run into a chart model and the model into one HTML page. ChartBuilder
 * takes the bars one at a time, in order from bar 1, and holds the latest of them in a ring, while
 * zigzag pivots and divergence lines are followed as they come, because a later bar can withdraw
 * them. finish then lays the held rows out by column and moves the labels out of the builder, so
 * it belongs at the end of the run. chartModel does all this for a finished simulation, and
 * writeChartHtml writes the model as JSON ahead of the scripts.
 */
#include "host/chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <sstream>

#include "host/bound_library.h"
#include "host/host_error.h"
#include "host/text.h"
#include "host/timestamp.h"

namespace host {

namespace {

// A JSON string; '<' and '>' are escaped as well, so no text of a price file
// can close the page's script element.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass the test for
        // control characters below; as unsigned it is copied unchanged.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            // The escape has six characters, so with its terminator it takes 7 of the 8 bytes.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The result fits element text and attributes in double quotes; a single quote passes unchanged.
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

// A double holds every int32 and every float32 exactly, so readings of both types can be compared
// without rounding.
double numeric(const Reading& r) { return r.type == ResultType::Int ? r.i : static_cast<double>(r.f); }

// Whether a reading shows something: finite and not the drawing's "none".
bool shows(const Reading& r, const Drawing& d) {
    // The comparison with the "none" texts is made in double: 0 or -1 matches exactly, but a text
    // such as 0.1 is not equal to the float32 nearest to it. Empty or unparsable pieces of the
    // list are skipped.
    const double v = numeric(r);
    if (!std::isfinite(v)) return false;
    for (const std::string& text : splitCommas(d.none)) {
        double none = 0;
        if (!text.empty() && parseDouble(text, none) && v == none) return false;
    }
    return true;
}

// kCalc is a marker and not an index into the getters, so it has to be tested before the lookup.
const Drawing& drawingOf(const LibraryDescription& desc, const ResultColumn& c) {
    return c.getter == ResultColumn::kCalc ? desc.calcDrawing : desc.getters[c.getter].drawing;
}

// The column of another getter of the same instance (the getters a drawing
// uses take no multiplier).
std::size_t columnOf(const std::vector<ResultColumn>& columns, const LibraryDescription& desc, const ResultColumn& of,
                     const std::string& getter) {
    // The instance must match as well as the getter; with two instances in the run, each drawing
    // would otherwise read the columns of the first.
    const std::size_t g = getterIndex(desc, getter);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].instance == of.instance && columns[c].getter == g) return c;
    }
    throw HostError("the drawing of " + of.name + " needs " + getter + ", which the run has no column of");
}

// The decimals a price needs: those of the shortest decimal that reads back
// to it (1.10234f needs 5), at most 8.
int decimalsOf(float price) {
    // to_chars writes no terminator, hence the copy into a string before atoi reads the exponent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, price);
    const std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
    const std::size_t dot = text.find('.');
    // Without an exponent e is npos and min falls back to the length: "1.10234" gives 7 - 1 - 1 =
    // 5. NaN and infinity have no dot and give 0.
    int decimals = dot == std::string::npos ? 0 : static_cast<int>(std::min(e, text.size()) - dot - 1);
    // A negative exponent adds decimals: "1.5e-05" has one digit after the dot, and 1 - (-5) = 6,
    // as in 0.000015. A positive one can push the count below 0, which the clamp lifts back.
    if (e != std::string::npos) decimals -= std::atoi(text.c_str() + e + 1);
    return std::clamp(decimals, 0, 8);
}

// A colour of the same hue as `hex` (#rrggbb) for the k-th line after the
// first of that colour in one pane: darker, then lighter, by turns.
std::string variantColour(const std::string& hex, std::size_t k) {
    // Anything not shaped like #rrggbb comes back unchanged, so a named colour is not varied.
    if (k == 0 || hex.size() != 7 || hex[0] != '#') return hex;
    // Towards black for odd k, white for even, each pair farther: 45%, 70%, 83%, ...
    const double f = (k % 2 ? -1.0 : 1.0) * (1.0 - std::pow(0.55, static_cast<double>((k + 1) / 2)));
    std::string out = "#";
    for (int c = 0; c < 3; ++c) {
        const int v = std::stoi(hex.substr(1 + 2 * c, 2), nullptr, 16);
        // For a channel of 128, k = 1 gives f = -0.45 and 70, k = 2 gives +0.45 and 185, k = 3
        // gives -0.6975 and 39. The result stays within 0 to 255 and so within two hex digits.
        const double w = f < 0 ? v * (1 + f) : v + (255 - v) * f;
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<int>(std::lround(w)));
        out += buffer;
    }
    return out;
}

void writeReading(std::ostream& out, const Reading& r) { out << format(r); }

// A value that is not drawn becomes null and is not skipped, so that position k in the array
// remains drawn bar k.
void writeValues(std::ostream& out, const std::vector<ChartValue>& values) {
    out << '[';
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k) out << ',';
        if (values[k].drawn) writeReading(out, values[k].reading);
        else out << "null";
    }
    out << ']';
}

// These words are the "type" of a series in the page's JSON, so a change here has to be matched by
// whatever reads that model.
const char* seriesType(ChartSeries::Type t) {
    switch (t) {
        case ChartSeries::Type::Line: return "line";
        case ChartSeries::Type::Histogram: return "histogram";
        case ChartSeries::Type::Band: return "band";
        case ChartSeries::Type::Path: return "path";
    }
    return "";
}

}  // namespace

// Panes are numbered from 0 and the highest number decides: series in panes 0 and 2 give 3, and a
// model with nothing drawn gives 1. Segments are looked at too, since they carry a pane of their
// own.
std::size_t ChartModel::panes() const {
    int most = 0;
    for (const ChartSeries& s : series) most = std::max(most, s.pane);
    for (const ChartSegment& s : segments) most = std::max(most, s.pane);
    return static_cast<std::size_t>(most) + 1;
}

// An empty result means that no bar was left out; the page's style then hides the notice element.
std::string chartNotice(const ChartModel& model) {
    if (model.leftOut() == 0) return "";
    return "the chart draws the last " + std::to_string(model.candles.size()) + " of " +
           std::to_string(model.totalBars) + " bars (from bar " + std::to_string(model.firstBar) + "); the first " +
           std::to_string(model.leftOut()) + " are left out (--chart-bars N draws another number)";
}

// Resolves once, by name, which columns the drawings read, so that add can work with indices
// alone. shift_ is 1 when a row's readings belong to the bar before it, and keep_ is at least 1
// because it is the divisor that picks a ring slot.
ChartBuilder::ChartBuilder(const LibraryDescription& desc, std::vector<ResultColumn> columns,
                           std::vector<std::string> passThroughNames, int formingSteps, std::size_t barsToKeep)
    : desc_(desc),
      columns_(std::move(columns)),
      passThroughNames_(std::move(passThroughNames)),
      shift_(desc.readingsDescribeBarBefore && formingSteps == 1 ? 1 : 0),
      keep_(std::max<std::size_t>(barsToKeep, 1)) {
    std::size_t instances = 0;
    for (const ResultColumn& c : columns_) instances = std::max(instances, c.instance + 1);
    for (const ResultColumn& c : columns_) {
        // The column count, one past the last index, stands for "not found" until a CALC column of
        // the same instance turns up.
        std::size_t calc = columns_.size();
        for (std::size_t k = 0; k < columns_.size(); ++k) {
            if (columns_[k].instance == c.instance && columns_[k].getter == ResultColumn::kCalc) calc = k;
        }
        if (calc == columns_.size()) throw HostError("the run has no CALC column for " + c.name);
        calcColumn_.push_back(calc);
        // Instances are counted from 0 but shown from 1, and a run with a single instance gets no
        // suffix.
        suffix_.push_back(instances > 1 ? " [" + std::to_string(c.instance + 1) + "]" : "");
    }
    // Rows are numbered from 1, so 0 can mean that CALC has computed nothing yet.
    firstReadyRow_.assign(columns_.size(), 0);
    // 0 is also the index of the first marker kind, so an entry means something only for the
    // columns that get a kind below.
    kindOf_.assign(columns_.size(), 0);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const ResultColumn& col = columns_[c];
        const Drawing& d = drawingOf(desc_, col);
        if (d.kind == Drawing::Kind::Markers) {
            // Taken before the push, the size is the index that the new kind is about to get.
            kindOf_[c] = kinds_.size();
            kinds_.push_back({d.above, d.shape, d.colour, d.text + suffix_[c], col.name});
        } else if (d.kind == Drawing::Kind::Zigzag) {
            // The drawing's uses are positional: start, end, second start, withdrawal flag.
            const std::size_t withdraw = columnOf(columns_, desc_, col, d.uses[3]);
            zigzags_.push_back({c, columnOf(columns_, desc_, col, d.uses[0]), columnOf(columns_, desc_, col, d.uses[1]),
                                columnOf(columns_, desc_, col, d.uses[2]), withdraw, {}, {}});
            kindOf_[c] = kinds_.size();
            // Unlabelled on the chart (they are many); the key names the column.
            kinds_.push_back({true, "circle", "#9e9e9e", suffix_[c].empty() ? "" : suffix_[c].substr(1),
                              columns_[withdraw].name});
        } else if (d.kind == Drawing::Kind::Divergence) {
            // The lines go into the pane of the getter whose values they connect, not into one of
            // the divergence column's own.
            const std::size_t values = columnOf(columns_, desc_, col, d.uses[1]);
            divergences_.push_back({c, columnOf(columns_, desc_, col, d.uses[0]), values,
                                    columnOf(columns_, desc_, col, d.uses[2]),
                                    desc_.getters[columns_[values].getter].drawing.pane, {}});
        }
    }
}

// Row n, counted from 1, or nothing once it has been overwritten. With keep_ = 3 and 5 bars added,
// rows 3, 4 and 5 sit in slots 2, 0 and 1, and row 2 is gone. n > bars_ is tested before the
// subtraction, which is unsigned and would wrap.
std::optional<ChartBuilder::Kept> ChartBuilder::row(std::size_t n) const {
    if (n == 0 || n > bars_ || bars_ - n >= prices_.size()) return std::nullopt;
    return Kept{n, (n - 1) % keep_};
}

// Cells are stored as bare 32-bit patterns, row after row; the column's type decides how they are
// read. A Kept names a slot, so it must be used before a later bar takes that slot.
Reading ChartBuilder::cell(const Kept& r, std::size_t column) const {
    Reading reading;
    reading.type = columns_[column].type;
    const std::uint32_t bits = cells_[r.slot * columns_.size() + column];
    if (reading.type == ResultType::Int) std::memcpy(&reading.i, &bits, sizeof bits);
    else std::memcpy(&reading.f, &bits, sizeof bits);
    return reading;
}

// Judged by the CALC column of the same instance. A library that reports readiness is asked row by
// row, so a column can be ready in one row and not in the next; otherwise all rows from the first
// computed one on count as ready.
bool ChartBuilder::ready(const Kept& r, std::size_t column) const {
    const std::size_t calc = calcColumn_[column];
    if (desc_.calcReports == CalcReports::Readiness) return cell(r, calc).i == 1;
    // A library whose CALC reports from the prices: past its warm-up once
    // CALC first computed something.
    return firstReadyRow_[calc] != 0 && r.number >= firstReadyRow_[calc];
}

void ChartBuilder::add(const BarRow& bar) {
    // Slots and pivots are worked out from the bar number, so a gap or a repeated bar would mix up
    // rows; it ends the run with an error instead.
    if (bar.bar != bars_ + 1) throw HostError("the chart was given bar " + std::to_string(bar.bar) + " after bar " +
                                              std::to_string(bars_));
    const std::size_t slot = (bar.bar - 1) % keep_;
    // As bars come without gaps, this holds exactly while the ring is still filling: with keep_ =
    // 3, bars 1 to 3 append, and bar 4 overwrites slot 0.
    if (slot == prices_.size()) {
        prices_.emplace_back();
        labels_.emplace_back();
        cells_.resize(cells_.size() + columns_.size());
    }
    prices_[slot] = bar.prices;
    std::string& label = labels_[slot];
    label.clear();
    // The label joins the time columns with a space, in the order of the file. Names and values
    // are matched by index, so a bar may not have more values than there are names.
    for (std::size_t f = 0; f < bar.passThrough.size(); ++f) {
        if (!isTimeColumn(passThroughNames_[f])) continue;
        label += (label.empty() ? "" : " ") + bar.passThrough[f];
    }
    if (label.empty()) label = "bar " + std::to_string(bar.bar);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const Reading& reading = bar.cells[c];
        // Copies the four bytes of the member that the column's type selects, the same one that
        // cell reads back.
        std::memcpy(&cells_[slot * columns_.size() + c], columns_[c].type == ResultType::Int
                        ? static_cast<const void*>(&reading.i) : static_cast<const void*>(&reading.f), 4);
    }
    // The bar has to be counted before the zigzags and divergences are updated: row refuses
    // numbers above bars_, and a pivot may lie on the bar just added.
    ++bars_;

    const Kept r{bars_, slot};
    // This must come before the divergences, which ask ready about rows up to the new one.
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].getter == ResultColumn::kCalc && firstReadyRow_[c] == 0 &&
            cell(r, c).i != desc_.nothingComputed) {
            firstReadyRow_[c] = bars_;
        }
    }
    // The maximum runs over every bar added, including those that have left the ring since, so the
    // decimals never shrink.
    for (const float p : {bar.prices.open, bar.prices.high, bar.prices.low, bar.prices.close}) {
        decimals_ = std::max(decimals_, decimalsOf(p));
    }
    for (Zigzag& z : zigzags_) addToZigzag(z, r, bars_);
    for (Divergences& d : divergences_) addToDivergences(d, r, bars_);
    prune();
}

// The zigzag through the swing pivots of an event-code column; each
// withdrawn swing leaves a marker where its end pivot stood.
void ChartBuilder::addToZigzag(Zigzag& z, const Kept& r, std::size_t rowNumber) {
    // With a shift of 1, row 10 describes bar 9. The numbers are signed, so that a distance
    // reaching back past bar 1 gives a value below 1, which add drops, and not a huge unsigned
    // one.
    const long long cur = static_cast<long long>(rowNumber) - static_cast<long long>(shift_);  // the computed bar
    auto add = [&](long long barNumber, bool high) {
        if (barNumber < 1) return;
        const std::optional<Kept> at = row(static_cast<std::size_t>(barNumber));
        // A pivot whose bar has left the ring has no price to take any more and is left out.
        if (!at) return;
        const PriceBar& bar = prices_[at->slot];
        const Pivot p{static_cast<std::size_t>(barNumber), high, high ? bar.high : bar.low};
        // A pivot at or before the last one, or on the same side, replaces it.
        while (!z.pivots.empty() && (z.pivots.back().bar >= p.bar || z.pivots.back().high == high)) z.pivots.pop_back();
        // The list thus stays in bar order with highs and lows alternating. After high 10, low 14,
        // high 20, a new high at 23 removes only the high at 20, while a low at 12 removes both 20
        // and 14 and follows the high at 10.
        z.pivots.push_back(p);
    };
    // The withdrawal comes before the event's own pivots, or it would take away the pivot just
    // added. Only the end pivot goes, because the start is also the end of the swing before.
    if (cell(r, z.withdraw).i != 0 && !z.pivots.empty()) {
        z.withdrawn.emplace_back(z.pivots.back().bar, kindOf_[z.column]);
        z.pivots.pop_back();
    }
    const int event = cell(r, z.column).i;
    // The getters give distances back from the computed bar: at bar 50, a start of 12 and an end
    // of 3 mean bars 38 and 47. A distance that the event does not set reads 0 and lands on the
    // computed bar itself, so each case uses just those it needs.
    const long long s = cur - cell(r, z.start).i;
    const long long e = cur - cell(r, z.end).i;
    const long long s2 = cur - cell(r, z.start2).i;
    switch (event) {
        case 1: add(s, false); add(e, true); break;
        case -1: add(s, true); add(e, false); break;
        // A code of 2 or -2 brings two legs at once, here down from s2 to s and up to e.
        case 2: add(s2, true); add(s, false); add(e, true); break;
        case -2: add(s2, false); add(s, true); add(e, false); break;
        // One bar both ends of a swing: the line reaches its far end.
        case 3: add(s2, true); add(s, true); break;
        // Both pivots are on the same side: the first cuts the path back to s2, then the second
        // takes its place at s.
        case -3: add(s2, false); add(s, false); break;
        default: break;
    }
}

// One line per divergence, from the earlier peak to the later one on the
// drawn values; a divergence whose trend line is replaced removes the line
// before it.
void ChartBuilder::addToDivergences(Divergences& d, const Kept& r, std::size_t) {
    // The removal is handled before the test for a new divergence, so it also works in a row that
    // brings no line.
    if (cell(r, d.remove).i != 0 && !d.lines.empty()) d.lines.pop_back();
    // Both ends are absolute bar numbers, unlike the zigzag's distances, so shift_ matters only
    // when their values are looked up.
    const double to = numeric(cell(r, d.column));
    const double from = numeric(cell(r, d.start));
    if (to == 0.0) return;
    Line line{false, 0, 0, {}, {}};
    // The value drawn at a bar: in its own row, or the row after.
    auto valueAt = [&](double barNumber, Reading& out) {
        // Written as a negation so that NaN is refused too, before the conversion to an integer.
        if (!(barNumber >= 1.0) || barNumber > static_cast<double>(bars_)) return false;
        const std::optional<Kept> at = row(static_cast<std::size_t>(barNumber) + shift_);
        // The value must still be in the ring and past the warm-up. With a shift of 1, the value
        // of bar 9 is sought in row 10 and is missing while that row has not been added.
        if (!at || !ready(*at, d.values) || !shows(cell(*at, d.values), Drawing{})) return false;
        out = cell(*at, d.values);
        return true;
    };
    // Both values are copied now, because their rows may be overwritten before finish runs.
    if (from < to && valueAt(from, line.a) && valueAt(to, line.b)) {
        line.drawable = true;
        line.from = static_cast<std::size_t>(from);
        line.to = static_cast<std::size_t>(to);
    }
    // A line that cannot be drawn is stored as well; otherwise the next removal would hit the line
    // before it.
    d.lines.push_back(line);
}

// What the drawings carry from before the drawn bars: the few pivots and
// lines a withdrawal could still reach back to.
void ChartBuilder::prune() {
    constexpr std::size_t kReach = 64;
    // The first bar still held: with keep_ = 100 and 250 bars it is 151.
    const std::size_t first = bars_ >= keep_ ? bars_ - keep_ + 1 : 1;
    // The oldest pivot goes only while the 65th in the list also lies before the drawn bars, so up
    // to 64 earlier pivots stay behind for withdrawals to uncover.
    for (Zigzag& z : zigzags_) {
        while (z.pivots.size() > kReach && z.pivots[kReach].bar < first) z.pivots.pop_front();
        // Withdrawn markers are final and need no such reserve. The loop looks at the front alone,
        // so an old one may linger behind a newer one; finish tests every bar again.
        while (!z.withdrawn.empty() && z.withdrawn.front().first < first) {
            z.withdrawn.pop_front();
        }
    }
    for (Divergences& d : divergences_) {
        // At least the 64 newest lines stay, drawable or not, and a front line that is still
        // visible stops the pruning.
        while (d.lines.size() > kReach && (!d.lines.front().drawable || d.lines.front().from < first)) {
            d.lines.pop_front();
        }
    }
}

ChartModel ChartBuilder::finish() {
    ChartModel model;
    model.totalBars = bars_;
    // Without any bars this is 0 - 0 + 1 = 1, and the loops over the drawn bars do nothing.
    model.firstBar = bars_ - prices_.size() + 1;
    model.priceDecimals = decimals_;
    model.markerKinds = kinds_;
    const std::size_t n = prices_.size();
    for (std::size_t b = 0; b < n; ++b) {
        // The numbers from firstBar to bars_ are exactly the rows held, so row has a result here;
        // going through it puts the ring back into bar order.
        const std::size_t slot = row(model.firstBar + b)->slot;
        model.candles.push_back(prices_[slot]);
        model.labels.push_back(std::move(labels_[slot]));
    }
    // Times when every label is one and they increase; else the labels alone.
    for (const std::string& label : model.labels) {
        // Whole seconds: the chart's time axis has no finer unit.
        const std::optional<Timestamp> t = parseTimestamp(label);
        // One label that is no time, or two bars within the same second, discards all the times
        // collected, and the page falls back to the labels.
        if (!t || (!model.times.empty() && t->seconds <= model.times.back())) {
            model.times.clear();
            break;
        }
        model.times.push_back(t->seconds);
    }

    // The readings drawn at drawn bar b (from 0), or null.
    auto drawnRow = [&](std::size_t b) { return row(model.firstBar + b + shift_); };

    // The order of the columns becomes the order of the series, which later decides which of two
    // equal colours stays as it is.
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const ResultColumn& col = columns_[c];
        const Drawing& d = drawingOf(desc_, col);
        switch (d.kind) {
            case Drawing::Kind::OverlayLine:
            case Drawing::Kind::PaneLine:
            case Drawing::Kind::Histogram:
            case Drawing::Kind::Band: {
                ChartSeries s;
                s.type = d.kind == Drawing::Kind::Histogram ? ChartSeries::Type::Histogram
                         : d.kind == Drawing::Kind::Band    ? ChartSeries::Type::Band
                                                            : ChartSeries::Type::Line;
                s.pane = d.pane;
                s.title = col.name;
                s.colour = d.kind == Drawing::Kind::Band ? "#607d8b" : d.colour;
                s.values.resize(n);
                for (std::size_t b = 0; b < n; ++b) {
                    const std::optional<Kept> r = drawnRow(b);
                    // The entry keeps its default and leaves a gap. With a shift of 1 this
                    // includes the last drawn bar, whose readings would come with a row not yet
                    // added.
                    if (!r || !ready(*r, c)) continue;
                    const Reading v = cell(*r, c);
                    // A band accepts any finite reading, so a value that the drawing lists as
                    // "none" is kept as well; the other types leave a gap there.
                    if (d.kind == Drawing::Kind::Band ? std::isfinite(numeric(v)) : shows(v, d)) s.values[b] = {true, v};
                }
                model.series.push_back(std::move(s));
                break;
            }
            case Drawing::Kind::Markers:
                for (std::size_t b = 0; b < n; ++b) {
                    const std::optional<Kept> r = drawnRow(b);
                    if (r && ready(*r, c) && shows(cell(*r, c), d)) model.markers.push_back({b, kindOf_[c]});
                }
                break;
            case Drawing::Kind::Zigzag: {
                // The constructor made one Zigzag for each column of this kind, so the search
                // finds it.
                const Zigzag& z = *std::find_if(zigzags_.begin(), zigzags_.end(), [&](const Zigzag& x) { return x.column == c; });
                ChartSeries s;
                s.type = ChartSeries::Type::Path;
                s.title = col.name;
                s.colour = d.colour;
                for (const Pivot& p : z.pivots) {
                    // Pivots kept from before the drawn bars are skipped, so the path begins at
                    // the first pivot inside the chart and not at its left edge.
                    if (p.bar >= model.firstBar) s.points.emplace_back(p.bar - model.firstBar, p.price);
                }
                model.zigzagPivots += s.points.size();
                model.series.push_back(std::move(s));
                for (const auto& w : z.withdrawn) {
                    if (w.first >= model.firstBar) model.markers.push_back({w.first - model.firstBar, w.second});
                }
                break;
            }
            case Drawing::Kind::Divergence: {
                const Divergences& v =
                    *std::find_if(divergences_.begin(), divergences_.end(), [&](const Divergences& x) { return x.column == c; });
                for (const Line& l : v.lines) {
                    // A line that begins before the drawn bars is left out whole, not cut. Testing
                    // the start is enough, as a drawable line ends after it starts.
                    if (!l.drawable || l.from < model.firstBar) continue;
                    model.segments.push_back({v.pane, d.colour, l.from - model.firstBar, l.to - model.firstBar, l.a, l.b});
                }
                break;
            }
            case Drawing::Kind::Unset:
            case Drawing::Kind::NotDrawn:
            case Drawing::Kind::PartOf: break;
        }
    }
    // The lines of one pane in distinct colours: a colour met again in the
    // pane (the same getter at another multiplier or instance) is varied, and
    // its line dashed or dotted.
    std::vector<std::pair<int, std::string>> seen;  // (pane, base colour) per series so far
    for (ChartSeries& s : model.series) {
        if (s.type == ChartSeries::Type::Band) continue;
        const std::pair<int, std::string> key{s.pane, s.colour};
        // The key holds the colour from before any variation, so k counts the earlier series of
        // the same base colour. The third red line of a pane gets k = 2: the lighter variant and
        // style 2.
        const std::size_t k = static_cast<std::size_t>(std::count(seen.begin(), seen.end(), key));
        seen.push_back(key);
        s.colour = variantColour(s.colour, k);
        if (s.type == ChartSeries::Type::Line) s.style = static_cast<int>(k % 3);
    }
    // By bar, markers of one bar in the order they were made.
    std::stable_sort(model.markers.begin(), model.markers.end(),
                     [](const ChartMarker& a, const ChartMarker& b) { return a.bar < b.bar; });
    return model;
}

ChartModel chartModel(const LibraryDescription& desc, const SimulationResult& result, const PriceFile& prices,
                      int formingSteps, std::size_t barsToKeep) {
    if (result.bars != prices.bars.size()) throw HostError("the run and the price file differ in their bars");
    ChartBuilder builder(desc, result.columns, prices.passThroughNames, formingSteps, barsToKeep);
    const std::vector<std::string> none;
    for (std::size_t b = 0; b < result.bars; ++b) {
        // Bars without pass-through text get an empty row, and add then labels them by number.
        const std::vector<std::string>& passThrough = b < prices.passThrough.size() ? prices.passThrough[b] : none;
        // The results lie bar after bar, one reading per column, so with 4 columns the readings of
        // the third bar start at index 8.
        builder.add(BarRow{b + 1, prices.bars[b], passThrough, &result.cells[b * result.columns.size()]});
    }
    return builder.finish();
}

// Writes straight to the stream in page order. The chart element and the JSON come before the
// scripts, which a browser runs as it reaches them and which therefore find both in place.
void writeChartHtml(std::ostream& out, const ChartModel& model, const std::string& title) {
    const std::string notice = chartNotice(model);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << htmlText(title)
        << "</title>\n";
    out << "<style>\n"
           "html, body { margin: 0; height: 100%; font: 13px sans-serif; color: #222; background: #fff; }\n"
           "body { display: flex; flex-direction: column; }\n"
           "header { padding: 6px 10px; border-bottom: 1px solid #ddd; }\n"
           "header h1 { font-size: 15px; margin: 0 0 4px 0; }\n"
           "#notice { color: #8a5a00; margin-bottom: 4px; }\n"
           "#notice:empty { display: none; }\n"
           "#legend, #key { min-height: 1.4em; }\n"
           "#legend span, #key span { margin-right: 12px; white-space: nowrap; display: inline-block; }\n"
           "#key b { font-size: 15px; }\n"
           "#chart { flex: 1; min-height: 300px; position: relative; }\n"
           ".pane-title { position: absolute; left: 8px; z-index: 3; padding: 1px 4px; font-size: 12px;"
           " color: #222; background: rgba(255, 255, 255, 0.85); pointer-events: none; }\n"
           "</style>\n</head>\n<body>\n";
    out << "<header><h1>" << htmlText(title) << "</h1><div id=\"notice\">" << htmlText(notice)
        << "</div><div id=\"legend\"></div><div id=\"key\"></div></header>\n<div id=\"chart\"></div>\n";

    // The model: every series a column of numbers over the drawn bars.
    out << "<script id=\"chart-model\" type=\"application/json\">{\"first\":" << model.firstBar
        << ",\"total\":" << model.totalBars << ",\"decimals\":" << model.priceDecimals;
    if (!model.times.empty()) {
        // The first time, then the steps between bars in the largest unit that divides them all.
        std::int64_t unit = 0;
        // Starting from 0 works because gcd(0, x) is x. Times 0, 3600 and 10800 have steps of 3600
        // and 7200, so the unit is 3600 and the steps are written as 1 and 2.
        for (std::size_t b = 1; b < model.times.size(); ++b) unit = std::gcd(unit, model.times[b] - model.times[b - 1]);
        // A single bar has no steps and would leave the unit at 0.
        if (unit == 0) unit = 1;
        out << ",\"times\":{\"start\":" << model.times[0] << ",\"unit\":" << unit << ",\"steps\":[";
        for (std::size_t b = 1; b < model.times.size(); ++b) {
            out << (b > 1 ? "," : "") << (model.times[b] - model.times[b - 1]) / unit;
        }
        out << "]}";
    } else {
        out << ",\"labels\":[";
        for (std::size_t b = 0; b < model.labels.size(); ++b) out << (b ? "," : "") << jsonString(model.labels[b]);
        out << "]";
    }
    out << ",\"candles\":{";
    const char* names[] = {"open", "high", "low", "close"};
    for (int p = 0; p < 4; ++p) {
        out << (p ? "," : "") << '"' << names[p] << "\":[";
        for (std::size_t b = 0; b < model.candles.size(); ++b) {
            const PriceBar& c = model.candles[b];
            // A price that is not a number (fed as it is) leaves the bar empty.
            const float v = p == 0 ? c.open : p == 1 ? c.high : p == 2 ? c.low : c.close;
            // JSON has no NaN or infinity, hence null.
            out << (b ? "," : "") << (std::isfinite(v) ? formatFloat(v) : "null");
        }
        out << "]";
    }
    out << "},\"panes\":" << model.panes() << ",\"series\":[";
    for (std::size_t k = 0; k < model.series.size(); ++k) {
        const ChartSeries& s = model.series[k];
        out << (k ? "," : "") << "{\"type\":\"" << seriesType(s.type) << "\",\"pane\":" << s.pane
            << ",\"title\":" << jsonString(s.title) << ",\"colour\":" << jsonString(s.colour) << ",\"style\":" << s.style;
        // A path lists its own bar numbers beside the prices, since it has points at pivots alone;
        // the other types have one value per drawn bar.
        if (s.type == ChartSeries::Type::Path) {
            out << ",\"bars\":[";
            for (std::size_t p = 0; p < s.points.size(); ++p) out << (p ? "," : "") << s.points[p].first;
            out << "],\"values\":[";
            for (std::size_t p = 0; p < s.points.size(); ++p) out << (p ? "," : "") << formatFloat(s.points[p].second);
            out << "]";
        } else {
            out << ",\"values\":";
            writeValues(out, s.values);
        }
        out << "}";
    }
    // The divergence lines: from bar, from value, to bar, to value.
    out << "],\"segments\":[";
    for (std::size_t k = 0; k < model.segments.size(); ++k) {
        const ChartSegment& s = model.segments[k];
        out << (k ? "," : "") << "[" << s.pane << "," << jsonString(s.colour) << "," << s.fromBar << ","
            << format(s.from) << "," << s.toBar << "," << format(s.to) << "]";
    }
    out << "],\"markerKinds\":[";
    // Markers refer to these kinds by index, so they have to be written in the model's order and
    // without gaps.
    for (std::size_t k = 0; k < model.markerKinds.size(); ++k) {
        const ChartMarkerKind& m = model.markerKinds[k];
        out << (k ? "," : "") << "{\"above\":" << (m.above ? "true" : "false") << ",\"shape\":" << jsonString(m.shape)
            << ",\"colour\":" << jsonString(m.colour) << ",\"text\":" << jsonString(m.text)
            << ",\"source\":" << jsonString(m.source) << "}";
    }
    out << "],\"markers\":{\"bars\":[";
    // Bars and kinds are parallel arrays: entry k of both describes the same marker.
    for (std::size_t k = 0; k < model.markers.size(); ++k) out << (k ? "," : "") << model.markers[k].bar;
    out << "],\"kinds\":[";
    for (std::size_t k = 0; k < model.markers.size(); ++k) out << (k ? "," : "") << model.markers[k].kind;
    out << "]}}</script>\n";

    // The scripts go in unescaped, so neither text may contain a closing script tag.
    out << "<script>\n" << kChartLibraryScript << "\n</script>\n<script>\n" << kChartPageScript
        << "\n</script>\n</body>\n</html>\n";
}

// Builds the whole page in memory; writeChartHtml can send it to a file without that copy.
std::string toChartHtml(const ChartModel& model, const std::string& title) {
    std::ostringstream out;
    writeChartHtml(out, model, title);
    return out.str();
}

}  // namespace host
