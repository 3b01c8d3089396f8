// Every library's whole-series run against the same run streamed through
// its file (DATA, CALC and every getter per bar, the host simulator's bar
// loop), bit for bit: both parameter sets side by side as two instances,
// at several multipliers, on the calling thread alone and with stages
// computed ahead on other threads, over a random walk, the real daily
// series, a walk carrying prices that are not numbers, infinite, zero or
// negative, one whose closes often are, a walk with flat stretches, and bars
// swinging between extremes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/real_series.h"
#include "batch/batch_runner.h"
#include "bench/bench_support.h"
#include "host/library_description.h"
#include "host/price_file.h"

namespace host {
void PrintTo(const LibraryDescription* desc, std::ostream* os) { *os << desc->name; }
}  // namespace host

namespace {

using host::LibraryDescription;
using host::PriceBar;

struct Series {
    std::string name;
    std::vector<PriceBar> bars;
};

// A random walk whose bars 3, 200, 201, 650 and 1200 carry prices no bar
// should: a NaN, an infinity of either sign, a zero, a negative price, each
// in one field and in all of them.
std::vector<PriceBar> spoiledWalk() {
    std::vector<PriceBar> bars = bench::randomWalk(1500, 11);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    bars[2].close = nan;
    bars[199] = {nan, nan, nan, nan};
    bars[200].high = inf;
    bars[650].low = -inf;
    bars[900] = {0.0f, 0.0f, 0.0f, 0.0f};
    bars[1200].open = -5.0f;
    bars[1201] = {inf, inf, inf, inf};
    return bars;
}

// A random walk that stands still for stretches longer than every window
// (every price the same, then only the close), where the volatilities
// vanish and the strengths are carried from the bar before.
std::vector<PriceBar> flatWalk() {
    std::vector<PriceBar> bars = bench::randomWalk(1600, 5);
    const float still = bars[299].close;
    for (std::size_t k = 300; k < 420; ++k) bars[k] = {still, still, still, still};
    for (std::size_t k = 900; k < 1000; ++k) bars[k].close = bars[899].close;
    for (std::size_t k = 1400; k < 1470; ++k) bars[k] = bars[1399];
    return bars;
}

// A random walk whose close is, every 37th bar, zero, negative or not a
// number in turn, well after every warm-up too; its second half at prices
// so small that a close replaced by the smallest normal float still gives
// finite returns.
std::vector<PriceBar> badCloses() {
    std::vector<PriceBar> bars = bench::randomWalk(1500, 13);
    for (std::size_t k = 750; k < bars.size(); ++k) {
        bars[k] = {bars[k].open * 1.0e-36f, bars[k].high * 1.0e-36f, bars[k].low * 1.0e-36f, bars[k].close * 1.0e-36f};
    }
    const float odd[] = {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
    for (std::size_t k = 36, i = 0; k < bars.size(); k += 37, ++i) bars[k].close = odd[i % 3];
    return bars;
}

// Bars alternating between two far levels, a huge and a tiny price among
// them: every bar an outside or inside bar, a pivot, a peak.
std::vector<PriceBar> alternatingExtremes() {
    std::vector<PriceBar> bars;
    for (std::size_t k = 0; k < 1200; ++k) {
        const bool up = k % 2 == 0;
        const float level = k % 7 == 0 ? 1.0e6f : 10.0f;
        bars.push_back(up ? PriceBar{1.0f, level, 0.5f, level * 0.9f}
                          : PriceBar{level, level * 1.01f, 1.0e-3f, 2.0f});
    }
    bars[600] = {3.0e38f, 3.0e38f, 1.0e-38f, 1.0e-38f};
    return bars;
}

const std::vector<Series>& allSeries() {
    static const std::vector<Series> all = [] {
        std::vector<Series> found{{"random walk", bench::randomWalk(3000, 3)},
                                  {"spoiled walk", spoiledWalk()},
                                  {"flat walk", flatWalk()},
                                  {"bad closes", badCloses()},
                                  {"alternating extremes", alternatingExtremes()}};
        for (const char* name : {"aapl", "coke", "googl", "tsla", "yhoo"}) {
            const std::string path = std::string(SUITE_SHARED_DATA) + "/" + name + "-daily.csv";
            if (!std::ifstream(path)) throw std::runtime_error(path + " is missing: the real series are read from there");
            found.push_back({name, host::readPriceFile(path).bars});
        }
        return found;
    }();
    return all;
}

double asDouble(const host::Value& v) {
    switch (v.type) {
        case host::ParamType::Int:
        case host::ParamType::Bool: return v.i;
        case host::ParamType::Float: return v.f;
        case host::ParamType::Double: return v.d;
    }
    return 0.0;
}

// A run's output: the columns' 4-byte values, column after column.
struct Output {
    std::vector<std::string> names;
    std::vector<std::vector<std::uint32_t>> columns;
};

class WholeSeries : public ::testing::TestWithParam<const LibraryDescription*> {
protected:
    const LibraryDescription& desc() const { return *GetParam(); }

    // The defaults and the alternative set, as the two instances of one run.
    std::vector<double> params() const {
        std::vector<double> out;
        for (const std::string& text : {std::string(), desc().alternativeParams}) {
            const std::vector<host::Value> set =
                text.empty() ? host::defaultParams(desc()) : host::parseParams(desc(), text);
            for (const host::Value& v : set) out.push_back(asDouble(v));
        }
        return out;
    }

    // The description's multipliers and two more: 0 and a negative one.
    std::string multipliers() const {
        return desc().defaultMultipliers.empty() ? std::string() : desc().defaultMultipliers + ",0,-1.25";
    }

    // The run through the entry (`whole`, on `threads` threads) or streamed
    // through the file.
    Output run(const std::vector<PriceBar>& bars, bool whole, std::size_t threads = 1) const {
        const std::string m = multipliers();
        std::vector<char> names(1 << 16);
        std::vector<std::int32_t> types(4096);
        std::size_t count = 0;
        char error[512];
        EXPECT_EQ(suite_batch_columns(desc().name.c_str(), 2, m.c_str(), names.data(), names.size(), types.data(),
                                      types.size(), &count, error, sizeof error),
                  SUITE_BATCH_OK)
            << error;
        Output out;
        out.columns.assign(count, std::vector<std::uint32_t>(bars.size()));
        std::vector<void*> pointers;
        for (auto& c : out.columns) pointers.push_back(c.data());
        std::vector<float> o, h, l, c;
        for (const PriceBar& b : bars) {
            o.push_back(b.open);
            h.push_back(b.high);
            l.push_back(b.low);
            c.push_back(b.close);
        }
        const std::vector<double> p = params();
        const std::string path = std::string(SUITE_LIBRARY_DIR) + "/lib" + desc().name + ".so";
        const int status =
            whole ? suite_batch_series(desc().name.c_str(), 2, p.data(), p.size(), m.c_str(), o.data(), h.data(),
                                       l.data(), c.data(), bars.size(), threads, pointers.data(), pointers.size(),
                                       error, sizeof error)
                  : suite_batch_run(desc().name.c_str(), path.c_str(), 2, p.data(), p.size(), m.c_str(), 1, o.data(),
                                    h.data(), l.data(), c.data(), bars.size(), pointers.data(), pointers.size(),
                                    error, sizeof error);
        EXPECT_EQ(status, SUITE_BATCH_OK) << error;
        std::string text(names.data());
        for (std::size_t at = 0, next; at <= text.size(); at = next + 1) {
            next = text.find('\n', at);
            if (next == std::string::npos) next = text.size();
            out.names.push_back(text.substr(at, next - at));
        }
        return out;
    }
};

// The thread counts a run is made with: the calling thread alone; one
// worker; one worker fed by another; a chain of three; as the entry
// chooses.
constexpr std::size_t kThreadCounts[] = {1, 2, 3, 4, 0};

TEST_P(WholeSeries, EqualsStreamingBitForBit) {
    SKIP_WITHOUT_REAL_SERIES();
    for (const Series& series : allSeries()) {
        const Output streamed = run(series.bars, false);
        for (const std::size_t threads : kThreadCounts) {
            const Output whole = run(series.bars, true, threads);
            ASSERT_EQ(whole.columns.size(), streamed.columns.size());
            for (std::size_t c = 0; c < whole.columns.size(); ++c) {
                for (std::size_t b = 0; b < series.bars.size(); ++b) {
                    ASSERT_EQ(whole.columns[c][b], streamed.columns[c][b])
                        << series.name << ", threads " << threads << ", column " << streamed.names[c] << ", bar "
                        << b + 1 << " (bits)";
                }
            }
        }
    }
}

// Runs shorter than the first stage computed ahead, and just past it, on
// several threads: the same bits as on one.
TEST_P(WholeSeries, ShortRunsEqualOneThread) {
    const std::vector<PriceBar> walk = bench::randomWalk(80, 9);
    for (const std::size_t bars : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                                   std::size_t{5}, std::size_t{40}, std::size_t{80}}) {
        const std::vector<PriceBar> part(walk.begin(), walk.begin() + static_cast<std::ptrdiff_t>(bars));
        const Output alone = run(part, true, 1);
        for (const std::size_t threads : {std::size_t{2}, std::size_t{3}, std::size_t{4}}) {
            EXPECT_EQ(run(part, true, threads).columns, alone.columns) << bars << " bars, threads " << threads;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, WholeSeries, ::testing::ValuesIn(host::allLibraries()),
                         [](const auto& info) { return info.param->name; });

// What a call the entry cannot make reports, with nothing written.
TEST(WholeSeriesCall, RefusesWhatItCannotRun) {
    float prices[2] = {1.0f, 1.0f};
    std::int32_t column[2] = {7, 7};
    void* columns[1] = {column};
    const double none[1] = {0.0};
    struct Case {
        const char* library;
        std::size_t instances;
        std::size_t params;
        std::size_t columns;
        const char* message;
    };
    const Case cases[] = {
        {"nosuch", 1, 0, 1, "unknown library 'nosuch'"},
        {"gavri", 0, 0, 1, "no instance to run"},
        {"gavri", 1, 1, 1, "gavri takes 2 parameters per instance, 1 given for 1"},
    };
    for (const Case& c : cases) {
        char error[256] = "";
        EXPECT_EQ(suite_batch_series(c.library, c.instances, none, c.params, "", prices, prices, prices, prices, 2, 0,
                                     columns, c.columns, error, sizeof error),
                  SUITE_BATCH_FAILED)
            << c.library;
        EXPECT_STREQ(error, c.message);
        EXPECT_EQ(column[0], 7);
    }
}

}  // namespace
