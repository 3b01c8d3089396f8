/*
 * Plans a table of columns first, then fills and prints it in that same order. run() gets the
 * column list from resultColumns(), starts the instances, feeds them the bars and appends one
 * reading per column after each bar, so a cell's place alone tells which bar and column it belongs
 * to. toCsv() walks the same list for the header and the rows, and simulate() joins the two. Bars
 * and instances are counted from 0 in here and from 1 in the calls to the library.
 */
#include "host/simulation.h"

#include "host/host_error.h"

namespace host {

PriceBar formingBar(const PriceBar& complete, int step, int steps) {
    // The last step hands back the given bar itself, so its prices are exact and free of rounding
    // from the interpolation below.
    if (step >= steps) return complete;
    const double f = static_cast<double>(step) / steps;
    const double o = complete.open;
    PriceBar b;
    b.open = complete.open;
    // Open 10, high 14, low 8 and close 12 at step 1 of 4 give f = 0.25, so high 11, low 9.5 and
    // close 10.5.
    b.high = static_cast<float>(o + (complete.high - o) * f);
    b.low = static_cast<float>(o - (o - complete.low) * f);
    b.close = static_cast<float>(o + (complete.close - o) * f);
    return b;
}

std::vector<ResultColumn> resultColumns(const LibraryDescription& desc, const SimulationOptions& options) {
    const std::size_t instanceCount = options.instances.size();
    std::vector<ResultColumn> columns;
    for (std::size_t k = 0; k < instanceCount; ++k) {
        const std::string suffix = instanceCount > 1 ? "[" + std::to_string(k + 1) + "]" : "";
        // kCalc in the getter field tells run() to take the stored CALC result instead of calling
        // a getter; the multiplier index 0 is a filler here.
        columns.push_back({desc.calc.name + suffix, k, ResultColumn::kCalc, 0, ResultType::Int});
        for (std::size_t g = 0; g < desc.getters.size(); ++g) {
            const Getter& getter = desc.getters[g];
            if (getter.args == GetterArgs::Id) {
                columns.push_back({getter.name + suffix, k, g, 0, getter.result});
            } else {
                // An empty multiplier list gives such a getter no column, and run() then never
                // calls it.
                for (std::size_t m = 0; m < options.multipliers.size(); ++m) {
                    columns.push_back(
                        {getter.name + "(" + options.multipliers[m] + ")" + suffix, k, g, m, getter.result});
                }
            }
        }
    }
    return columns;
}

SimulationResult run(const BoundLibrary& library, const std::vector<PriceBar>& bars, const SimulationOptions& options) {
    const std::size_t instanceCount = options.instances.size();
    if (instanceCount == 0) throw HostError("no instance to run");
    if (options.formingSteps < 1) throw HostError("forming steps must be at least 1");

    // Parsed before any INIT, so a bad multiplier throws while the library is still untouched. The
    // order is kept, because ResultColumn::multiplier indexes both the texts and these numbers.
    std::vector<float> multipliers;
    for (const std::string& m : options.multipliers) {
        float x;
        if (!parseFloat(m, x)) throw HostError("multiplier '" + m + "' is not a number");
        multipliers.push_back(x);
    }

    SimulationResult result;
    result.columns = resultColumns(library.desc(), options);
    result.bars = bars.size();
    result.cells.reserve(bars.size() * result.columns.size());

    for (std::size_t k = 0; k < instanceCount; ++k) {
        library.init(options.instances[k], static_cast<std::int32_t>(k + 1));
    }

    std::vector<std::int32_t> calcResults(instanceCount);
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const std::int32_t barNumber = static_cast<std::int32_t>(b + 1);
        // A chart never forms its first bar: the history arrives complete and
        // only the newest bar forms, so bar 1 is fed once.
        const int steps = barNumber == 1 ? 1 : options.formingSteps;
        for (int step = 1; step <= steps; ++step) {
            const PriceBar bar = formingBar(bars[b], step, steps);
            for (std::size_t k = 0; k < instanceCount; ++k) {
                const std::int32_t id = static_cast<std::int32_t>(k + 1);
                library.data(bar, barNumber, id);
                // Each forming step overwrites the result of the step before, so the table shows
                // the CALC of the complete bar.
                calcResults[k] = library.calc(barNumber, id);
            }
        }
        // Cells must be appended in column order, one per column, or SimulationResult::at() would
        // read the wrong ones.
        for (const ResultColumn& c : result.columns) {
            const std::int32_t id = static_cast<std::int32_t>(c.instance + 1);
            if (c.getter == ResultColumn::kCalc) {
                Reading r;
                r.i = calcResults[c.instance];
                result.cells.push_back(r);
            } else {
                // A getter that takes just the identifier gets 0 and its multiplier index is not
                // used, since the list may be empty.
                const float x = library.desc().getters[c.getter].args == GetterArgs::Id ? 0.0f : multipliers[c.multiplier];
                result.cells.push_back(library.get(c.getter, barNumber, x, id));
            }
        }
    }
    return result;
}

std::string toCsv(const SimulationResult& result, const PriceFile& prices) {
    std::string out;
    auto cell = [&](const std::string& text, bool first) {
        if (!first) out += ',';
        out += text;
    };

    bool first = true;
    for (const std::string& name : prices.passThroughNames) { cell(name, first); first = false; }
    // The bar number opens the line only when the file has no pass-through columns.
    cell("bar", first);
    for (const ResultColumn& c : result.columns) cell(c.name, false);
    out += '\n';

    for (std::size_t b = 0; b < result.bars; ++b) {
        first = true;
        if (b < prices.passThrough.size()) {
            for (const std::string& v : prices.passThrough[b]) { cell(v, first); first = false; }
        }
        cell(std::to_string(b + 1), first);
        for (std::size_t c = 0; c < result.columns.size(); ++c) cell(format(result.at(b, c)), false);
        out += '\n';
    }
    return out;
}

std::string simulate(const BoundLibrary& library, const PriceFile& prices, const SimulationOptions& options) {
    return toCsv(run(library, prices.bars, options), prices);
}

}  // namespace host
