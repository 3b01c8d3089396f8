// Every library: nanoseconds per bar (DATA, CALC and every getter, as a
// script calls them) on 10^5 rising, falling, flat and long-leg bars, clean
// and with one odd price (NaN, infinity or zero in a high, a low, a close or
// a whole bar, at the start, right after a swing pivot or mid-trend), next to
// a random walk of the same length. Each library is its deliverable, loaded
// by file name and bound through its host description as the host does, so
// one loop drives all eight. A backward scan that reached back to the odd
// price would show here as a cost growing with the series, far above the
// random walk's.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/bound_library.h"
#include "host/library_description.h"
#include "tests/stall/odd_series.h"

namespace {

using host::PriceBar;
using namespace stall;

constexpr std::size_t kBars = 100000;

void run(benchmark::State& state, const host::LibraryDescription& desc, const std::vector<PriceBar>& bars) {
    const host::BoundLibrary lib(desc, std::string(SUITE_LIBRARY_DIR) + "/lib" + desc.name + ".so");
    const std::vector<host::Value> params = host::defaultParams(desc);
    constexpr std::int32_t id = 1;
    for (auto _ : state) {
        lib.init(params, id);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            lib.data(bars[i], b, id);
            benchmark::DoNotOptimize(lib.calc(b, id));
            for (std::size_t g = 0; g < desc.getters.size(); ++g) benchmark::DoNotOptimize(lib.get(g, b, 2.0f, id));
        }
    }
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(bars.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A spoiled bar of the table: which oddity, in which field, where.
struct Spoil {
    std::size_t oddity;  // index into kOddities
    Field field;
    Place place;
};

// Each oddity, each field and each place at least once.
const Spoil kSpoils[] = {
    {0, Field::High, Place::Start},      {0, Field::Bar, Place::AfterPivot}, {0, Field::Close, Place::MidTrend},
    {1, Field::High, Place::AfterPivot}, {1, Field::Low, Place::MidTrend},   {1, Field::Bar, Place::Start},
    {2, Field::Low, Place::Start},       {2, Field::Bar, Place::MidTrend},   {2, Field::High, Place::AfterPivot},
};

std::string placeWord(Place p) {
    switch (p) {
    case Place::Start: return "Start";
    case Place::AfterPivot: return "AfterPivot";
    case Place::MidTrend: return "MidTrend";
    }
    return "";
}

std::string fieldWord(Field f) {
    switch (f) {
    case Field::High: return "High";
    case Field::Low: return "Low";
    case Field::Close: return "Close";
    case Field::Bar: return "Bar";
    }
    return "";
}

// The series is made when its benchmark runs, so that only one is held at a
// time. A run of the fast libraries lasts some 20 ms: a second of runs per
// figure keeps the load of a shared machine from deciding it.
void add(const std::string& name, const host::LibraryDescription& desc, std::function<std::vector<PriceBar>()> make) {
    benchmark::RegisterBenchmark(name.c_str(), [&desc, make](benchmark::State& state) { run(state, desc, make()); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
}

// Stall/<library>/<series>: RandomWalk; <Shape>Clean; <Shape><Oddity><Field><Place>.
const bool registered = [] {
    for (const host::LibraryDescription* desc : host::allLibraries()) {
        const std::string prefix = "Stall/" + desc->name + "/";
        add(prefix + "RandomWalk", *desc, [] { return randomWalk(kBars); });
        for (const Shape& shape : kShapes) {
            add(prefix + shape.name + "Clean", *desc, [&shape] { return unspoiled(shape, layout(shape, Place::Start), kBars); });
            for (const Spoil& s : kSpoils) {
                add(prefix + shape.name + kOddities[s.oddity].name + fieldWord(s.field) + placeWord(s.place), *desc,
                    [&shape, s] {
                        const Layout l = layout(shape, s.place);
                        std::vector<PriceBar> bars = unspoiled(shape, l, kBars);
                        spoil(bars[l.odd], s.field, kOddities[s.oddity].value);
                        return bars;
                    });
            }
        }
    }
    return true;
}();

}  // namespace
