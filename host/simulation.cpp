/*
 * Drives the instances of a bound library bar by bar and turns what they report into a table and
 * then CSV text. The streaming run pulls bars from a source and hands a row to a sink as each bar
 * ends; the table run wraps it with a sink that appends the cells to one flat vector, which toCsv
 * later cuts back into rows. The column list ties these together: its order is the order of the
 * cells and of the CSV header, so a run and its output must share one list. Instance indexes count
 * from 0, while the identifiers passed to the library count from 1.
 */
#include "host/simulation.h"

#include <sstream>

#include "host/host_error.h"

namespace host {

// Each price moves from the open by the fraction step/steps. With open 10, high 14, low 8 and
// close 12, step 1 of 4 gives f = 0.25 and so high 11, low 9.5 and close 10.5.
PriceBar formingBar(const PriceBar& complete, int step, int steps) {
    // The last step returns the bar as read, so its prices do not pass through the interpolation
    // and its rounding to float.
    if (step >= steps) return complete;
    // The cast is needed: an integer division would give 0 for each step from 1 up to the one
    // before the last.
    const double f = static_cast<double>(step) / steps;
    const double o = complete.open;
    PriceBar b;
    b.open = complete.open;
    b.high = static_cast<float>(o + (complete.high - o) * f);
    b.low = static_cast<float>(o - (o - complete.low) * f);
    b.close = static_cast<float>(o + (complete.close - o) * f);
    return b;
}

// With two instances, one getter by identifier, one getter by multiplier and two multipliers, each
// instance has 1 + 1 + 2 = 4 columns, 8 in all. An empty multiplier list leaves the getters that
// take one without a column.
std::vector<ResultColumn> resultColumns(const LibraryDescription& desc, const SimulationOptions& options) {
    const std::size_t instanceCount = options.instances.size();
    std::vector<ResultColumn> columns;
    for (std::size_t k = 0; k < instanceCount; ++k) {
        // A lone instance keeps the plain names; from two instances on, each name carries its
        // one-based number, which keeps the headings of different instances apart.
        const std::string suffix = instanceCount > 1 ? "[" + std::to_string(k + 1) + "]" : "";
        columns.push_back({desc.calc.name + suffix, k, ResultColumn::kCalc, 0, ResultType::Int});
        for (std::size_t g = 0; g < desc.getters.size(); ++g) {
            const Getter& getter = desc.getters[g];
            if (getter.args == GetterArgs::Id) {
                // The multiplier index 0 is a placeholder here; run() looks at the getter's
                // argument kind before it uses the index.
                columns.push_back({getter.name + suffix, k, g, 0, getter.result});
            } else {
                for (std::size_t m = 0; m < options.multipliers.size(); ++m) {
                    columns.push_back(
                        {getter.name + "(" + options.multipliers[m] + ")" + suffix, k, g, m, getter.result});
                }
            }
        }
    }
    return columns;
}

// The columns must come from resultColumns() with the same library description and options,
// because their instance, getter and multiplier indexes are used here without a range check.
// Returns the number of bars read, 0 for an empty source.
std::size_t run(const BoundLibrary& library, BarSource& bars, const SimulationOptions& options,
                const std::vector<ResultColumn>& columns, const std::function<void(const BarRow&)>& sink) {
    const std::size_t instanceCount = options.instances.size();
    if (instanceCount == 0) throw HostError("no instance to run");
    if (options.formingSteps < 1) throw HostError("forming steps must be at least 1");

    // Parsed before the first INIT, so a bad multiplier ends the run before any instance is set
    // up. The order of the texts is kept, which lets a column's multiplier index serve both lists.
    std::vector<float> multipliers;
    for (const std::string& m : options.multipliers) {
        float x;
        if (!parseFloat(m, x)) throw HostError("multiplier '" + m + "' is not a number");
        multipliers.push_back(x);
    }

    for (std::size_t k = 0; k < instanceCount; ++k) {
        library.init(options.instances[k], static_cast<std::int32_t>(k + 1));
    }

    // Overwritten at each forming step, so after the step loop it holds each instance's result for
    // the complete bar.
    std::vector<std::int32_t> calcResults(instanceCount);
    // One buffer serves all bars and is overwritten by the next one.
    std::vector<Reading> cells(columns.size());
    PriceBar complete;
    std::vector<std::string> passThrough;
    std::size_t count = 0;
    while (bars.next(complete, passThrough)) {
        ++count;
        const std::int32_t barNumber = static_cast<std::int32_t>(count);
        // A chart never forms its first bar: the history arrives complete and
        // only the newest bar forms, so bar 1 is fed once.
        const int steps = barNumber == 1 ? 1 : options.formingSteps;
        // All instances receive a step before any receives the next. With 3 forming steps and 2
        // instances, bar 1 takes 2 DATA/CALC pairs and each later bar takes 6. The getters wait
        // until the last of them, so they read the state of the complete bar.
        for (int step = 1; step <= steps; ++step) {
            const PriceBar bar = formingBar(complete, step, steps);
            for (std::size_t k = 0; k < instanceCount; ++k) {
                const std::int32_t id = static_cast<std::int32_t>(k + 1);
                library.data(bar, barNumber, id);
                calcResults[k] = library.calc(barNumber, id);
            }
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const ResultColumn& column = columns[c];
            const std::int32_t id = static_cast<std::int32_t>(column.instance + 1);
            // This test must come before the getter index is used: kCalc is the largest
            // std::size_t and not a position in the getter list.
            if (column.getter == ResultColumn::kCalc) {
                cells[c].i = calcResults[column.instance];
            } else {
                // A getter without a multiplier gets 0.0f and the list is not touched, which
                // matters when no multipliers were given and index 0 does not exist.
                const float x =
                    library.desc().getters[column.getter].args == GetterArgs::Id ? 0.0f : multipliers[column.multiplier];
                cells[c] = library.get(column.getter, barNumber, x, id);
            }
        }
        // The row refers to this loop's own bar, fields and cells, so a sink that needs them after
        // it returns must copy them.
        sink(BarRow{count, complete, passThrough, cells.data()});
    }
    return count;
}

SimulationResult run(const BoundLibrary& library, const std::vector<PriceBar>& bars, const SimulationOptions& options) {
    SimulationResult result;
    // The columns must be filled in before the run starts, since the sink below uses their count
    // to know how many cells to copy.
    result.columns = resultColumns(library.desc(), options);
    result.cells.reserve(bars.size() * result.columns.size());
    BarList source(bars);
    // Appending whole rows in bar order puts bar b (from 0) at cell b * columns.size(), the layout
    // that at() and toCsv() index by.
    result.bars = run(library, source, options, result.columns, [&](const BarRow& row) {
        result.cells.insert(result.cells.end(), row.cells, row.cells + result.columns.size());
    });
    return result;
}

// Quotes a field when it holds a comma, a quote or a line break, and doubles each quote inside it:
// a"b becomes "a""b". Other texts, the empty one included, come back unchanged.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

// Writes the header at once, so even a run without bars yields a heading line. Of the columns just
// their count is kept; the rows given to add() must follow the same column order.
CsvWriter::CsvWriter(std::ostream& out, const std::vector<std::string>& passThroughNames,
                     const std::vector<ResultColumn>& columns)
    : out_(out), columns_(columns.size()) {
    std::string header;
    for (const std::string& name : passThroughNames) header += csvField(name) + ",";
    header += "bar";
    for (const ResultColumn& c : columns) header += "," + csvField(c.name);
    out_ << header << '\n';
}

// Expects at least as many cells as the constructor was given columns, since the row carries no
// count of its own. The line is built in a member buffer and written in one call.
void CsvWriter::add(const BarRow& row) {
    line_.clear();
    for (const std::string& v : row.passThrough) {
        line_ += csvField(v);
        line_ += ',';
    }
    line_ += std::to_string(row.bar);
    for (std::size_t c = 0; c < columns_; ++c) {
        line_ += ',';
        line_ += format(row.cells[c]);
    }
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

// Row b takes its cells from offset b * columns.size(): with 3 columns, bar 3 starts at cell 6.
// The prices should be those the result was run over, because bars and fields are matched by
// position alone.
std::string toCsv(const SimulationResult& result, const PriceFile& prices) {
    std::ostringstream out;
    CsvWriter writer(out, prices.passThroughNames, result.columns);
    // A named object rather than a temporary, so that the reference stored in BarRow binds to a
    // vector that is still alive when add() reads it.
    static const std::vector<std::string> none;
    for (std::size_t b = 0; b < result.bars; ++b) {
        const PriceBar bar = b < prices.bars.size() ? prices.bars[b] : PriceBar{};
        writer.add(BarRow{b + 1, bar, b < prices.passThrough.size() ? prices.passThrough[b] : none,
                          result.cells.data() + b * result.columns.size()});
    }
    return out.str();
}

std::string simulate(const BoundLibrary& library, const PriceFile& prices, const SimulationOptions& options) {
    return toCsv(run(library, prices.bars, options), prices);
}

}  // namespace host
