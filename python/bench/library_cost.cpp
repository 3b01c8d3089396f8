// The libraries' own cost per bar, called directly from C++ as a host calls
// them: INIT with the defaults, then per bar DATA, CALC and every getter
// (a bar-and-multiplier getter once per default multiplier), over a random
// walk. The baseline the Python package's step() is measured against
// (time_runs.py).
//
//   library_cost LIBRARY_FOLDER BARS
//
// Prints one line per library: its name and the nanoseconds per bar (the
// best of three runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "host/bound_library.h"
#include "host/library_description.h"
#include "host/price_file.h"
#include "host/text.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIBRARY_FOLDER BARS\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t bars = std::strtoull(argv[2], nullptr, 10);
    const std::vector<host::PriceBar> prices = bench::randomWalk(bars);
    try {
        for (const host::LibraryDescription* desc : host::allLibraries()) {
            const host::BoundLibrary lib(*desc, folder + "/lib" + desc->name + ".so");
            std::vector<float> multipliers;
            for (const std::string& m : host::splitCommas(desc->defaultMultipliers)) {
                float x;
                if (!m.empty() && host::parseFloat(m, x)) multipliers.push_back(x);
            }
            double best = 1e300;
            float sink = 0.0f;
            for (int run = 0; run < 3; ++run) {
                lib.init(host::defaultParams(*desc), 1);
                const auto start = std::chrono::steady_clock::now();
                for (std::size_t b = 0; b < bars; ++b) {
                    const std::int32_t bar = static_cast<std::int32_t>(b + 1);
                    lib.data(prices[b], bar, 1);
                    sink += static_cast<float>(lib.calc(bar, 1));
                    for (std::size_t g = 0; g < desc->getters.size(); ++g) {
                        if (desc->getters[g].args == host::GetterArgs::Id) {
                            const host::Reading r = lib.get(g, bar, 0.0f, 1);
                            sink += r.f + static_cast<float>(r.i);
                        } else {
                            for (float x : multipliers) {
                                const host::Reading r = lib.get(g, bar, x, 1);
                                sink += r.f + static_cast<float>(r.i);
                            }
                        }
                    }
                }
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                best = std::min(best, s);
            }
            lib.init(host::defaultParams(*desc), 1);
            std::printf("%s %.1f %g\n", desc->name.c_str(), best * 1e9 / static_cast<double>(bars), sink * 0.0f);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
