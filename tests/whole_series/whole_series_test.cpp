// Every library's whole-series run against the same run streamed through
// its file (DATA, CALC and every getter per bar, the host simulator's bar
// loop), bit for bit: both parameter sets side by side as two instances,
// at several multipliers, over a random walk, the real daily series and a
// walk carrying prices that are not numbers, infinite, zero or negative.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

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

const std::vector<Series>& allSeries() {
    static const std::vector<Series> all = [] {
        std::vector<Series> found{{"random walk", bench::randomWalk(3000, 3)}, {"spoiled walk", spoiledWalk()}};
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

    // The run through the entry (`whole`) or streamed through the file.
    Output run(const std::vector<PriceBar>& bars, bool whole) const {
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
                                       l.data(), c.data(), bars.size(), pointers.data(), pointers.size(), error,
                                       sizeof error)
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

TEST_P(WholeSeries, EqualsStreamingBitForBit) {
    for (const Series& series : allSeries()) {
        const Output streamed = run(series.bars, false);
        const Output whole = run(series.bars, true);
        ASSERT_EQ(whole.columns.size(), streamed.columns.size());
        for (std::size_t c = 0; c < whole.columns.size(); ++c) {
            for (std::size_t b = 0; b < series.bars.size(); ++b) {
                ASSERT_EQ(whole.columns[c][b], streamed.columns[c][b])
                    << series.name << ", column " << streamed.names[c] << ", bar " << b + 1 << " (bits)";
            }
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
        EXPECT_EQ(suite_batch_series(c.library, c.instances, none, c.params, "", prices, prices, prices, prices, 2,
                                     columns, c.columns, error, sizeof error),
                  SUITE_BATCH_FAILED)
            << c.library;
        EXPECT_STREQ(error, c.message);
        EXPECT_EQ(column[0], 7);
    }
}

}  // namespace
