// Out of memory anywhere in a whole-series run that computes stages ahead on
// other threads (the workers' series and rings, the threads themselves, the
// instance): the run either gives the bits of the run on one thread, or
// fails with a message; it never crashes, hangs or gives other bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "bench/bench_support.h"
#include "host/library_description.h"
#include "tests/support/failing_allocator.h"

namespace {

struct Outcome {
    int status = SUITE_BATCH_FAILED;
    std::vector<std::vector<std::uint32_t>> columns;
};

Outcome runWhole(const host::LibraryDescription& desc, const std::vector<host::PriceBar>& bars, std::size_t threads,
             std::size_t failing) {
    std::vector<char> names(1 << 16);
    std::vector<std::int32_t> types(4096);
    std::size_t count = 0;
    char error[512];
    const std::string m = desc.defaultMultipliers;
    if (suite_batch_columns(desc.name.c_str(), 1, m.c_str(), names.data(), names.size(), types.data(), types.size(),
                            &count, error, sizeof error) != SUITE_BATCH_OK) {
        ADD_FAILURE() << error;
        return {};
    }
    std::vector<double> params;
    for (const host::Value& v : host::defaultParams(desc)) {
        params.push_back(v.type == host::ParamType::Float    ? v.f
                         : v.type == host::ParamType::Double ? v.d
                                                             : static_cast<double>(v.i));
    }
    std::vector<float> o, h, l, c;
    for (const host::PriceBar& b : bars) {
        o.push_back(b.open);
        h.push_back(b.high);
        l.push_back(b.low);
        c.push_back(b.close);
    }
    Outcome out;
    out.columns.assign(count, std::vector<std::uint32_t>(bars.size()));
    std::vector<void*> pointers;
    for (auto& column : out.columns) pointers.push_back(column.data());
    failing_allocator::failAt(failing);
    out.status = suite_batch_series(desc.name.c_str(), 1, params.data(), params.size(), m.c_str(), o.data(), h.data(),
                                    l.data(), c.data(), bars.size(), threads, pointers.data(), pointers.size(), error,
                                    sizeof error);
    failing_allocator::disarm();
    return out;
}

TEST(WholeSeriesOutOfMemory, EveryAllocationFailingGivesTheSameBitsOrAFailure) {
    const std::vector<host::PriceBar> bars = bench::randomWalk(300, 17);
    for (const char* name : {"zorvi", "merta", "talvo"}) {
        const host::LibraryDescription& desc = *host::findLibrary(name);
        const Outcome alone = runWhole(desc, bars, 1, 0);
        ASSERT_EQ(alone.status, SUITE_BATCH_OK) << name;
        // One worker with its own strengths; the strengths, the step and
        // the peak test each on one (talvo: the strengths and the step).
        for (const std::size_t threads : {std::size_t{2}, std::size_t{4}}) {
            failing_allocator::failAt(0);
            const Outcome counted = runWhole(desc, bars, threads, 0);
            failing_allocator::disarm();
            const std::size_t allocations = failing_allocator::counted();
            ASSERT_EQ(counted.columns, alone.columns) << name << ", threads " << threads;
            // The allocations of one run, a few more for the runs that count
            // differently, each made to fail once.
            for (std::size_t k = 1; k <= allocations + 8; ++k) {
                const Outcome failed = runWhole(desc, bars, threads, k);
                if (failed.status == SUITE_BATCH_OK) {
                    ASSERT_EQ(failed.columns, alone.columns) << name << ", threads " << threads << ", allocation " << k;
                }
            }
        }
    }
}

}  // namespace
