// Drives a bound library over a price series the way the platform's scripts
// do: INIT once per instance, then for every bar DATA and CALC for each
// instance in turn, and every getter after the bar's last CALC. The run
// gives a table of readings; the CSV writer (and any other view of a run)
// reads that table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/bound_library.h"
#include "host/price_file.h"

namespace host {

struct SimulationOptions {
    // One entry per instance, in INIT order; instance k gets identifier k+1.
    std::vector<std::vector<Value>> instances;
    // Multipliers for the getters that take a bar and a multiplier, as typed
    // (the text heads their columns).
    std::vector<std::string> multipliers;
    // How many times each bar from bar 2 on is fed as it forms, with CALC
    // after each update (1: once, complete). Bar 1 is always fed once.
    int formingSteps = 1;
};

// One column of a run: CALC's result or one getter (at one multiplier) of
// one instance.
struct ResultColumn {
    static constexpr std::size_t kCalc = static_cast<std::size_t>(-1);
    std::string name;        // as the CSV heads it: "Dunra_Stop(1.5)[2]"
    std::size_t instance;    // index into SimulationOptions::instances
    std::size_t getter;      // index into the description's getters, or kCalc
    std::size_t multiplier;  // index into the multipliers, for a getter that takes one
    ResultType type;
};

// One bar of a run as it goes: what a view of the run (the CSV, the chart)
// is given per bar.
struct BarRow {
    std::size_t bar;                                   // from 1
    const PriceBar& prices;                            // the complete bar as read
    const std::vector<std::string>& passThrough;       // the file's date/time fields of this bar
    const Reading* cells;                              // one reading per ResultColumn, in column order
};

// Every reading of a run: row b holds bar b+1's readings after its last CALC.
struct SimulationResult {
    std::vector<ResultColumn> columns;
    std::size_t bars = 0;
    std::vector<Reading> cells;  // bars x columns, row by row

    const Reading& at(std::size_t bar, std::size_t column) const { return cells[bar * columns.size() + column]; }
};

// The prices of a bar after `step` of `steps` updates: the open first, then
// high, low and close moving out linearly until the last step gives the
// complete bar.
PriceBar formingBar(const PriceBar& complete, int step, int steps);

// The columns a run of this library with these options gives, in order:
// per instance CALC's result, then every getter in export order, a getter
// that takes a multiplier once per multiplier.
std::vector<ResultColumn> resultColumns(const LibraryDescription& desc, const SimulationOptions& options);

// Runs the library over the bars (bar b gets bar number b+1).
SimulationResult run(const BoundLibrary& library, const std::vector<PriceBar>& bars, const SimulationOptions& options);

// The run as CSV: a header row, then one row per bar with the price file's
// pass-through columns, the bar number and every column of the run.
std::string toCsv(const SimulationResult& result, const PriceFile& prices);

// run() over the file's bars, as CSV.
std::string simulate(const BoundLibrary& library, const PriceFile& prices, const SimulationOptions& options);

}  // namespace host
