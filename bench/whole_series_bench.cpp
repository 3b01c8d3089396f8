// Streaming against the whole-series entry, per library and parameter set
// (the host description's defaults, 0, and its alternative set, 1), over a
// 3·10^5-bar random walk and over the real daily series in turn: each
// iteration streams the series through the exports (INIT, then per bar
// DATA, CALC and every getter, a bar-and-multiplier getter at each of the
// description's multipliers) and runs it through <lib>::wholeSeries
// (frame/whole_series.h) into columns, and reports both in nanoseconds per
// bar (streaming_ns, whole_ns) and their ratio (speedup). The entry runs
// on the calling thread alone (threads:1) or with the threads it chooses
// (threads:0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dunra/exports.h"
#include "ebrin/exports.h"
#include "fenco/exports.h"
#include "frame/whole_series.h"
#include "gavri/exports.h"
#include "host/library_description.h"
#include "host/price_file.h"
#include "host/text.h"
#include "merta/exports.h"
#include "talvo/exports.h"
#include "yolta/exports.h"
#include "zorvi/exports.h"

// Times each library twice over the same price series and reports both costs per bar. The macros
// expand a library's export table into a Streaming, three function pointers that let one measure()
// serve every library. measure() turns the host description into parameters and multipliers once
// and hands the same values to both passes, so that they compute the same thing. The instance
// behind kId is shared state: INIT must run before each series is streamed. Registration happens
// during static initialization, before main.
FRAME_DECLARE_WHOLE_SERIES(dunra)
FRAME_DECLARE_WHOLE_SERIES(fenco)
FRAME_DECLARE_WHOLE_SERIES(gavri)
FRAME_DECLARE_WHOLE_SERIES(yolta)
FRAME_DECLARE_WHOLE_SERIES(ebrin)
FRAME_DECLARE_WHOLE_SERIES(zorvi)
FRAME_DECLARE_WHOLE_SERIES(merta)
FRAME_DECLARE_WHOLE_SERIES(talvo)

namespace {

constexpr std::int32_t kId = 1;

// One vector per price rather than one record per bar, because a SeriesRun takes a separate
// pointer for each price. All four have the same length; the passes take the bar count from close
// alone.
struct Series {
    std::vector<float> open, high, low, close;
};

Series columnsOf(const std::vector<host::PriceBar>& bars) {
    Series s;
    for (const host::PriceBar& b : bars) {
        s.open.push_back(b.open);
        s.high.push_back(b.high);
        s.low.push_back(b.low);
        s.close.push_back(b.close);
    }
    return s;
}

// 0: the random walk; 1: the real daily series, one after the other.
std::vector<Series> seriesOf(int which) {
    if (which == 0) return {columnsOf(bench::randomWalk(300000))};
    std::vector<Series> all;
    for (const char* name : {"aapl", "coke", "googl", "tsla", "yhoo"}) {
        const std::string path = std::string(SUITE_SHARED_DATA) + "/" + name + "-daily.csv";
        // A file that cannot be opened is left out, so the result may hold fewer series than
        // names, or none at all, which measure() handles.
        if (std::ifstream(path)) all.push_back(columnsOf(host::readPriceFile(path).bars));
    }
    return all;
}

// Widens a parameter of any type to double, the one type in which both passes receive their
// parameters; INIT's wrapper casts each back to its declared type. A bool becomes 0 or 1.
double asDouble(const host::Value& v) {
    switch (v.type) {
        case host::ParamType::Int:
        case host::ParamType::Bool: return v.i;
        case host::ParamType::Float: return v.f;
        case host::ParamType::Double: return v.d;
    }
    return 0.0;
}

// What one library's streaming pass needs: its exports, called as a script does.
struct Streaming {
    void (*init)(const std::vector<double>& params);
    void (*pass)(const Series& s, const std::vector<float>& multipliers);
    // Being noexcept, it reports failure through its result: null means the run succeeded.
    frame::SeriesFailure (*whole)(const frame::SeriesRun&) noexcept;
};

}  // namespace

// INIT's arguments filled in order into an aggregate, then INIT called with them.
#define BENCH_WS_FIELD_(kind, type, name, ...) type name;
// Each use takes the next parameter, which is sound because a braced initializer list is evaluated
// left to right; the arguments of a plain call have no such order. An instanceId consumes no
// parameter: for param, flag, instanceId, param the values are p[0], p[1], kId, p[2].
#define BENCH_WS_VALUE_param(type) static_cast<type>(p[next++])
#define BENCH_WS_VALUE_flag(type) static_cast<type>(p[next++])
#define BENCH_WS_VALUE_instanceId(type) kId
#define BENCH_WS_VALUE_(kind, type, name, ...) BENCH_WS_VALUE_##kind(type),
// Every argument brings its own leading comma, so the list opens with an empty argument, which
// FRAME_TABLE_DROP_FIRST removes before the call.
#define BENCH_WS_ARG_(kind, type, name, ...) , a.name
// These expand inside the pass lambda and rely on its names s, k, bar and multipliers.
#define BENCH_WS_DATA_OHLC(name) name(s.open[k], s.high[k], s.low[k], s.close[k], bar, kId)
#define BENCH_WS_DATA_HLC(name) name(s.high[k], s.low[k], s.close[k], bar, kId)
#define BENCH_WS_DATA_(name, prices) BENCH_WS_DATA_##prices(name);
#define BENCH_WS_CALC_(name) benchmark::DoNotOptimize(name(bar, kId));
#define BENCH_WS_GETTER_id(name) benchmark::DoNotOptimize(name(kId));
#define BENCH_WS_GETTER_bar(name) \
    for (const float m : multipliers) benchmark::DoNotOptimize(name(bar, m, kId));
// The table's shape word is pasted onto the macro name to pick the call: id gives one call per
// bar, bar gives one call for each multiplier.
#define BENCH_WS_GETTER_(name, result, shape, ...) BENCH_WS_GETTER_##shape(name)

// Neither lambda captures anything, so both convert to the plain function pointers of Streaming;
// kId is a constant and needs no capture. Bars are numbered from 1, so index k is passed as bar k
// + 1.
#define BENCH_WS_STREAMING(TABLE)                                                                         \
    Streaming {                                                                                           \
        [](const std::vector<double>& p) {                                                                \
            struct Arguments {                                                                            \
                FRAME_TABLE_ARGS(TABLE, BENCH_WS_FIELD_)                                                  \
            };                                                                                            \
            std::size_t next = 0;                                                                         \
            const Arguments a{FRAME_TABLE_ARGS(TABLE, BENCH_WS_VALUE_)};                                  \
            FRAME_TABLE_INIT_NAME(TABLE)(FRAME_TABLE_DROP_FIRST(FRAME_TABLE_ARGS(TABLE, BENCH_WS_ARG_))); \
        },                                                                                                \
            [](const Series& s, [[maybe_unused]] const std::vector<float>& multipliers) {                 \
                for (std::size_t k = 0; k < s.close.size(); ++k) {                                        \
                    const auto bar = static_cast<std::int32_t>(k + 1);                                    \
                    FRAME_TABLE_DATA(TABLE, BENCH_WS_DATA_)                                               \
                    FRAME_TABLE_CALC(TABLE, BENCH_WS_CALC_)                                               \
                    FRAME_TABLE_GETTERS(TABLE, BENCH_WS_GETTER_)                                          \
                }                                                                                         \
            },                                                                                            \
            &FRAME_TABLE_NAMESPACE(TABLE)::wholeSeries                                                    \
    }

namespace {

// The name must be one that findLibrary knows, as its result is dereferenced at once.
void measure(benchmark::State& state, const char* name, const Streaming& lib) {
    const host::LibraryDescription& desc = *host::findLibrary(name);
    const std::vector<host::Value> set = state.range(0) == 0 ? host::defaultParams(desc)
                                                             : host::parseParams(desc, desc.alternativeParams);
    std::vector<double> params;
    for (const host::Value& v : set) params.push_back(asDouble(v));
    std::vector<float> multipliers;
    for (const std::string& m : host::splitCommas(desc.defaultMultipliers)) {
        if (!m.empty()) multipliers.push_back(host::parseValue(m, host::ParamType::Float, "multiplier").f);
    }
    const std::vector<Series> all = seriesOf(static_cast<int>(state.range(1)));
    if (all.empty()) {
        state.SkipWithError("no real series in " SUITE_SHARED_DATA);
        return;
    }
    // Counts one column beyond the getters', then one for each id getter and one per multiplier
    // for each of the others. With three id getters, two bar getters and four multipliers that is
    // 1 + 3 + 8 = 12.
    std::size_t columnCount = 1;
    for (const host::Getter& g : desc.getters) columnCount += g.args == host::GetterArgs::Id ? 1 : multipliers.size();
    std::size_t longest = 0, bars = 0;
    for (const Series& s : all) {
        longest = std::max(longest, s.close.size());
        bars += s.close.size();
    }
    // Sized for the longest series and reused for all of them, so no allocation of columns falls
    // into the timed part; a shorter series leaves the tail unused. The vectors must not be
    // resized once their pointers are taken.
    std::vector<std::vector<std::uint32_t>> columns(columnCount, std::vector<std::uint32_t>(longest));
    std::vector<void*> pointers;
    for (auto& c : columns) pointers.push_back(c.data());

    const auto streamAll = [&] {
        for (const Series& s : all) {
            lib.init(params);
            lib.pass(s, multipliers);
        }
        lib.init(params);  // lets go of the series
    };
    // Mirrors streamAll over the same series and parameters, but needs no INIT call, since the run
    // carries its parameters itself.
    const auto wholeAll = [&] {
        for (const Series& s : all) {
            frame::SeriesRun run;
            run.params = params.data();
            run.paramCount = params.size();
            run.id = kId;
            run.multipliers = multipliers.data();
            run.multiplierCount = multipliers.size();
            run.open = s.open.data();
            run.high = s.high.data();
            run.low = s.low.data();
            run.close = s.close.data();
            run.bars = s.close.size();
            run.columns = pointers.data();
            run.threads = static_cast<std::size_t>(state.range(2));
            if (lib.whole(run) != nullptr) state.SkipWithError("the whole-series run failed");
            // Makes the compiler treat the columns as read, so the stores into them cannot be
            // dropped.
            benchmark::ClobberMemory();
        }
    };
    // One round of each untimed: both are then measured on memory the
    // process has had before, not on pages it is handed for the first time.
    streamAll();
    wholeAll();

    using Clock = std::chrono::steady_clock;
    double streamingNs = 0, wholeNs = 0;
    // Both passes run in every iteration, so the library's own time column shows their sum; the
    // separate costs come from the clock readings between them.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        streamAll();
        const auto t1 = Clock::now();
        wholeAll();
        const auto t2 = Clock::now();
        streamingNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        wholeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    // Bars over all series times iterations: 300,000 bars in 2 iterations give 600,000, so 60 ms
    // of streaming in total reads as 100 ns per bar.
    const double n = static_cast<double>(bars) * static_cast<double>(state.iterations());
    state.counters["streaming_ns"] = streamingNs / n;
    state.counters["whole_ns"] = wholeNs / n;
    // Above 1 the whole-series entry is the faster; 30 ns against 10 ns gives 3. A zero time
    // yields 0 instead of a division by zero.
    state.counters["speedup"] = wholeNs > 0 ? streamingNs / wholeNs : 0.0;
}

// The name must be a string literal, as it is joined to the prefix at compile time. The argument
// order fixes what measure() reads: range(0) is the set, range(1) the series, range(2) the
// threads, giving 2 x 2 x 2 = 8 runs per library.
#define BENCH_WS_REGISTER(TABLE, name)                                                                   \
    benchmark::RegisterBenchmark("WholeSeries_" name,                                                    \
                                 [](benchmark::State& state) { measure(state, name, BENCH_WS_STREAMING(TABLE)); }) \
        ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})                                                          \
        ->ArgNames({"set", "real", "threads"})                                                           \
        ->Unit(benchmark::kMillisecond)

// The lambda is called at once to initialize the constant, so its registrations are in place
// before main runs the benchmarks; the value true only gives the constant something to hold.
const bool registered = [] {
    BENCH_WS_REGISTER(DUNRA_EXPORTS, "dunra");
    BENCH_WS_REGISTER(FENCO_EXPORTS, "fenco");
    BENCH_WS_REGISTER(GAVRI_EXPORTS, "gavri");
    BENCH_WS_REGISTER(YOLTA_EXPORTS, "yolta");
    BENCH_WS_REGISTER(EBRIN_EXPORTS, "ebrin");
    BENCH_WS_REGISTER(ZORVI_EXPORTS, "zorvi");
    BENCH_WS_REGISTER(MERTA_EXPORTS, "merta");
    BENCH_WS_REGISTER(TALVO_EXPORTS, "talvo");
    return true;
}();

}  // namespace
