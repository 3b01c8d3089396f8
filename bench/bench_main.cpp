// The benchmark binary's entry: runs the selected benchmarks as usual, then
// prints each library's figures per bar beside the baselines measured in
// the same run (the null library, the plain-array arithmetic where a
// library has one, and the floor a library is filed with by BENCH_FLOOR),
// with the growth from 10^4 to 10^6 bars and the cost of the stretching
// shapes against the random walk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Prints the usual benchmark output and, once the runs are done, a table that sets each series
// beside its baselines. Collector receives the finished runs, splits each name into a Key and
// stores its Figures; summary then walks the keys in the order they first appeared and looks the
// baselines up in the same map. The table has to wait for the last run, since a baseline may run
// after the series compared with it.
struct Figures {
    double ns = 0, bytes = 0;
};

// Runs named <library>/<shape>/<bars>, as BENCH_SERIES registers them.
struct Key {
    std::string library, shape;
    long bars = 0;
    bool operator<(const Key& o) const {
        if (library != o.library) return library < o.library;
        if (shape != o.shape) return shape < o.shape;
        return bars < o.bars;
    }
};

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows, such as the mean of repetitions, are passed over, as are runs that
            // ended in an error.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            // Splitting from the right leaves earlier slashes in the library part:
            // Dunra/walk/10000 has its slashes at 5 and 10, giving Dunra, walk and 10000.
            const auto slash2 = name.rfind('/');
            if (slash2 == std::string::npos) continue;
            const auto slash1 = name.rfind('/', slash2 - 1);
            if (slash1 == std::string::npos) continue;
            const auto counter = [&](const char* c) {
                const auto it = run.counters.find(c);
                // -1 stands for an absent counter, which lets the test below drop runs without
                // ns_per_bar.
                return it == run.counters.end() ? -1.0 : static_cast<double>(it->second);
            };
            if (counter("ns_per_bar") < 0) continue;
            // Only names of the form library/series/bars join the summary.
            long bars = 0;
            const char* first = name.data() + slash2 + 1;
            const char* last = name.data() + name.size();
            const auto parsed = std::from_chars(first, last, bars);
            if (parsed.ec != std::errc() || parsed.ptr != last || first == last) continue;
            Key key{name.substr(0, slash1), name.substr(slash1 + 1, slash2 - slash1 - 1), bars};
            // The right side is evaluated before the new entry exists (a C++17 rule), so the first
            // key gets 0. A repeated key keeps its place while its figures are overwritten by the
            // latest run.
            if (order.count(key) == 0) order[key] = order.size();
            figures[key] = {counter("ns_per_bar") * 1e9, counter("bytes_per_bar")};
        }
    }

    void summary() const {
        if (figures.empty()) return;
        std::printf("\nPer bar, beside the baselines of this run (x null: against the null library on the same bars;\n"
                    "x plain: against the same arithmetic over plain arrays; floor ns, x floor: the floor the\n"
                    "library is measured against on the same bars; growth: the random walk against its\n"
                    "10^4-bar figure, a shape against the random walk of the same length)\n\n");
        std::printf("%-18s %-13s %8s %9s %7s %7s %7s %9s %7s %7s\n", "library", "series", "bars", "ns", "bytes",
                    "x null", "x plain", "floor ns", "x floor", "growth");
        std::vector<std::pair<std::size_t, Key>> sorted;
        for (const auto& [key, index] : order) sorted.push_back({index, key});
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : sorted) {
            const Key& key = entry.second;
            const Figures& f = figures.at(key);
            std::printf("%-18s %-13s %8ld %9.1f %7.1f", key.library.c_str(), key.shape.c_str(), key.bars, f.ns,
                        f.bytes);
            ratio(f, {"Null", key.shape, key.bars}, key.library != "Null");
            const auto plain = key.library.find("Plain") == std::string::npos
                                   ? Key{key.library.substr(0, key.library.find('_')) + "Plain", key.shape, key.bars}
                                   : Key{};
            ratio(f, plain, true);
            floor(f, key);
            if (key.shape == "walk")
                ratio(f, {key.library, "walk", 10000}, key.bars != 10000);
            else
                ratio(f, {key.library, "walk", key.bars}, true);
            std::printf("\n");
        }
    }

private:
    // The floor's nanoseconds on the same bars and the library's against them.
    void floor(const Figures& f, const Key& key) const {
        const auto filed = bench::floors().find(key.library);
        const auto it = filed == bench::floors().end() ? figures.end()
                                                       : figures.find(Key{filed->second, key.shape, key.bars});
        if (it == figures.end()) {
            std::printf(" %9s %7s", "", "");
            return;
        }
        std::printf(" %9.1f %7.2f", it->second.ns, f.ns / it->second.ns);
    }

    void ratio(const Figures& f, const Key& base, bool wanted) const {
        const auto it = figures.find(base);
        // A missing base, for instance one filtered out on the command line, prints a blank of the
        // same width so later columns stay aligned.
        if (!wanted || it == figures.end()) {
            std::printf(" %7s", "");
            return;
        }
        std::printf(" %7.2f", f.ns / it->second.ns);
    }

    std::map<Key, Figures> figures;
    std::map<Key, std::size_t> order;
};

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Keep freed heap memory in the process: otherwise whether a run's
    // records land on pages already touched or on fresh ones (a page fault
    // each) depends on what the runs before it freed, and the same benchmark
    // varies by half from one selection of runs to another. The bytes each
    // instance holds are counted by the benchmark itself, not here.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    collector.summary();
    benchmark::Shutdown();
    return 0;
}
