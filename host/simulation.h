// Drives a bound library over a price file the way the platform's scripts
// do: INIT once per instance, then for every bar DATA and CALC for each
// instance in turn, and every getter after the bar's last CALC.
#pragma once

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

// The prices of a bar after `step` of `steps` updates: the open first, then
// high, low and close moving out linearly until the last step gives the
// complete bar.
PriceBar formingBar(const PriceBar& complete, int step, int steps);

// The simulation's CSV: a header row, then one row per bar with the
// pass-through columns, the bar number, and per instance CALC's result and
// every getter.
std::string simulate(const BoundLibrary& library, const PriceFile& prices, const SimulationOptions& options);

}  // namespace host
