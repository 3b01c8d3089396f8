// How the floor benchmarks measure and report: in each iteration the library
// (DATA + CALC + every getter per bar, through its exports) and its floor
// kernel run over the same bars, each timed on its own, so both see the same
// load. Each row carries library_ns, floor_ns (per bar) and their ratio as
// counters, and the whole run ends with one table of them
// (library, set, series, library ns, floor ns, ratio).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace floorkernel {

struct FloorFigures {
    std::string library, set, series;
    double libraryNs, floorNs;
};

inline std::vector<FloorFigures>& floorFigures() {
    static std::vector<FloorFigures> figures;
    return figures;
}

// The table of every floor comparison measured in this run.
inline void printFloorReport() {
    const std::vector<FloorFigures>& figures = floorFigures();
    if (figures.empty()) return;
    std::printf("\nThe libraries against their exact floor kernels, ns per bar (library: DATA + CALC + every\n"
                "getter through the exports; floor: the same numeric work on flat arrays)\n\n");
    std::printf("%-8s %-7s %-8s %10s %10s %7s\n", "library", "set", "series", "library", "floor", "ratio");
    for (const FloorFigures& f : figures) {
        std::printf("%-8s %-7s %-8s %10.1f %10.1f %7.2f\n", f.library.c_str(), f.set.c_str(), f.series.c_str(),
                    f.libraryNs, f.floorNs, f.libraryNs / f.floorNs);
    }
    std::fflush(stdout);
}

// Keeps a row (the latest measurement of the same name replaces an earlier
// one); the table is printed once when the benchmark binary exits.
inline void recordFloorFigures(const FloorFigures& row) {
    // The rows exist before the report is registered, so that they are
    // destroyed only after it has run.
    static const bool registered = [] {
        floorFigures();
        return std::atexit(printFloorReport) == 0;
    }();
    (void)registered;
    for (FloorFigures& f : floorFigures()) {
        if (f.library == row.library && f.set == row.set && f.series == row.series) {
            f = row;
            return;
        }
    }
    floorFigures().push_back(row);
}

// One comparison: `init` makes a fresh library instance, `library` feeds it
// every bar, `floor` builds a kernel and feeds it every bar (its
// construction, one allocation of the columns, is timed with it).
template <class Init, class Library, class Floor>
void compareWithFloor(benchmark::State& state, std::size_t bars, const FloorFigures& names, Init&& init,
                      Library&& library, Floor&& floor) {
    using Clock = std::chrono::steady_clock;
    double libraryS = 0.0, floorS = 0.0;
    for (auto _ : state) {
        init();
        const auto t0 = Clock::now();
        library();
        const auto t1 = Clock::now();
        floor();
        const auto t2 = Clock::now();
        const double l = std::chrono::duration<double>(t1 - t0).count();
        const double f = std::chrono::duration<double>(t2 - t1).count();
        libraryS += l;
        floorS += f;
        state.SetIterationTime(l + f);
    }
    const double total = static_cast<double>(bars) * static_cast<double>(state.iterations());
    FloorFigures row = names;
    row.libraryNs = libraryS * 1e9 / total;
    row.floorNs = floorS * 1e9 / total;
    state.counters["library_ns"] = row.libraryNs;
    state.counters["floor_ns"] = row.floorNs;
    state.counters["ratio"] = row.libraryNs / row.floorNs;
    recordFloorFigures(row);
}

}  // namespace floorkernel
