#include "host/simulation.h"

#include "host/host_error.h"

namespace host {

PriceBar formingBar(const PriceBar& complete, int step, int steps) {
    if (step >= steps) return complete;
    const double f = static_cast<double>(step) / steps;
    const double o = complete.open;
    PriceBar b;
    b.open = complete.open;
    b.high = static_cast<float>(o + (complete.high - o) * f);
    b.low = static_cast<float>(o - (o - complete.low) * f);
    b.close = static_cast<float>(o + (complete.close - o) * f);
    return b;
}

std::string simulate(const BoundLibrary& library, const PriceFile& prices, const SimulationOptions& options) {
    const LibraryDescription& desc = library.desc();
    const std::size_t instanceCount = options.instances.size();
    if (instanceCount == 0) throw HostError("no instance to run");
    if (options.formingSteps < 1) throw HostError("forming steps must be at least 1");

    std::vector<float> multipliers;
    for (const std::string& m : options.multipliers) {
        float x;
        if (!parseFloat(m, x)) throw HostError("multiplier '" + m + "' is not a number");
        multipliers.push_back(x);
    }

    std::string out;
    auto cell = [&](const std::string& text, bool first) {
        if (!first) out += ',';
        out += text;
    };

    // Header.
    bool first = true;
    for (const std::string& name : prices.passThroughNames) { cell(name, first); first = false; }
    cell("bar", first);
    for (std::size_t k = 0; k < instanceCount; ++k) {
        const std::string suffix = instanceCount > 1 ? "[" + std::to_string(k + 1) + "]" : "";
        cell(desc.calc.name + suffix, false);
        for (const Getter& g : desc.getters) {
            const std::string& name = g.name;
            if (g.args == GetterArgs::Id) {
                cell(name + suffix, false);
            } else {
                for (const std::string& m : options.multipliers) cell(name + "(" + m + ")" + suffix, false);
            }
        }
    }
    out += '\n';

    for (std::size_t k = 0; k < instanceCount; ++k) {
        library.init(options.instances[k], static_cast<std::int32_t>(k + 1));
    }

    std::vector<std::int32_t> calcResults(instanceCount);
    for (std::size_t b = 0; b < prices.bars.size(); ++b) {
        const std::int32_t barNumber = static_cast<std::int32_t>(b + 1);
        // A chart never forms its first bar: the history arrives complete and
        // only the newest bar forms, so bar 1 is fed once.
        const int steps = barNumber == 1 ? 1 : options.formingSteps;
        for (int step = 1; step <= steps; ++step) {
            const PriceBar bar = formingBar(prices.bars[b], step, steps);
            for (std::size_t k = 0; k < instanceCount; ++k) {
                const std::int32_t id = static_cast<std::int32_t>(k + 1);
                library.data(bar, barNumber, id);
                calcResults[k] = library.calc(barNumber, id);
            }
        }

        first = true;
        for (const std::string& v : prices.passThrough[b]) { cell(v, first); first = false; }
        cell(std::to_string(barNumber), first);
        for (std::size_t k = 0; k < instanceCount; ++k) {
            const std::int32_t id = static_cast<std::int32_t>(k + 1);
            cell(std::to_string(calcResults[k]), false);
            for (std::size_t g = 0; g < desc.getters.size(); ++g) {
                if (desc.getters[g].args == GetterArgs::Id) {
                    cell(format(library.get(g, barNumber, 0.0f, id)), false);
                } else {
                    for (float x : multipliers) cell(format(library.get(g, barNumber, x, id)), false);
                }
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace host
