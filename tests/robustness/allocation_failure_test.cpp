// Out of memory inside INIT, DATA or CALC: every heap allocation a call
// makes is made to fail in turn (the first, then the second, ...) until the
// call succeeds without a failure. A failed INIT or DATA reports 0, a failed
// CALC -1 (the result of a CALC that computed nothing), and the call leaves
// no trace: a twin instance in the same registry that is given only the
// calls that succeeded reads the same after every attempt, and the two go on
// giving bit-identical results for the rest of the session. The failed call
// is then repeated, as a script would on its next tick.
//
// The libraries are loaded from their shared objects, as the host loads
// them; their allocations reach this program's operator new
// (failing_allocator.h), so the deliverable itself is tested, with the
// compiler options it ships with, through its real exports.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/library_description.h"
#include "tests/robustness/failing_allocator.h"
#include "tests/robustness/session.h"

namespace host {
void PrintTo(const LibraryDescription* desc, std::ostream* os) { *os << desc->name; }
}  // namespace host

namespace {

using robustness::Call;
using Kind = Call::Kind;

// Long enough for every warm-up, for pivots in the oscillator libraries'
// lists and for the series' array to grow at 128 records.
constexpr std::int32_t kBars = 160;

std::int32_t failureResult(Kind kind) { return kind == Kind::Calc ? -1 : 0; }

class AllocationFailure : public ::testing::TestWithParam<const host::LibraryDescription*> {
protected:
    void SetUp() override {
        loaded = std::make_unique<robustness::Loaded>(*GetParam(), robustness::libraryPath(*GetParam()));
    }

    // Runs the chart session on `faulted` and `twin`, failing every
    // allocation of every call of the given kinds in turn. Returns how many
    // failures were injected into calls of each kind.
    std::map<Kind, std::size_t> runFailing(const std::set<Kind>& kinds, std::int32_t faulted, std::int32_t twin) {
        const robustness::Loaded& lib = *loaded;
        const auto session = robustness::chartSession(kBars);
        const std::int32_t lastBar = robustness::highestBar(session);
        std::map<Kind, std::size_t> injected;
        bool twinRegistered = false;
        for (const Call& call : session) {
            const bool inject = kinds.count(call.kind) != 0;
            const auto prepared = lib.prepare(call, faulted);
            for (std::size_t k = 1;; ++k) {
                if (inject) failing_allocator::failAt(k);
                const std::int32_t result = lib.run(prepared);
                const bool failed = inject && failing_allocator::disarm();
                if (!failed) {
                    const std::int32_t expected = lib.apply(call, twin);
                    if (call.kind == Kind::Init) twinRegistered = true;
                    EXPECT_EQ(result, expected) << call.what << ", after " << k - 1 << " failed attempts";
                    EXPECT_EQ(lib.readings(faulted, lastBar), lib.readings(twin, lastBar))
                        << call.what << ", after " << k - 1 << " failed attempts";
                    break;
                }
                ++injected[call.kind];
                EXPECT_EQ(result, failureResult(call.kind)) << call.what << " with allocation " << k << " failing";
                EXPECT_EQ(lib.readings(faulted, lastBar), lib.readings(twin, lastBar))
                    << call.what << " with allocation " << k << " failing changed the instance";
                if (!twinRegistered) {
                    // A failed first INIT registers nothing: the identifier
                    // is still unknown (and these calls change nothing).
                    EXPECT_EQ(lib.lib.data(robustness::sampleBars()[0], 1, faulted), -1) << call.what;
                    EXPECT_EQ(lib.lib.calc(1, faulted), -1) << call.what;
                }
                if (HasFailure()) return injected;
            }
            if (HasFailure()) return injected;
        }
        return injected;
    }

    std::unique_ptr<robustness::Loaded> loaded;
};

TEST_P(AllocationFailure, FailedInitOrDataReportsZeroAndChangesNothing) {
    const auto injected = runFailing({Kind::Init, Kind::Data}, 501, 502);
    // Every INIT builds an instance and every append a record: had the
    // libraries' allocations not reached the counter, nothing was tested.
    EXPECT_GT(injected.count(Kind::Init) ? injected.at(Kind::Init) : 0u, 0u);
    EXPECT_GT(injected.count(Kind::Data) ? injected.at(Kind::Data) : 0u, 0u);
}

TEST_P(AllocationFailure, FailedCalcReportsNothingComputedAndChangesNothing) {
    const auto injected = runFailing({Kind::Calc}, 503, 504);
    RecordProperty("calc_failures_injected", static_cast<int>(injected.count(Kind::Calc) ? injected.at(Kind::Calc) : 0));
}

TEST_P(AllocationFailure, FailedInitOfManyNewIdentifiersKeepsEveryRegisteredOne) {
    // The registry's table grows now and then as identifiers are added; a
    // failure while it grows must lose none of the instances it holds.
    const robustness::Loaded& lib = *loaded;
    const auto& first = robustness::sampleBars()[0];
    constexpr std::int32_t kFirst = 1000;
    constexpr std::int32_t kCount = 300;
    Call init;
    init.kind = Kind::Init;
    for (std::int32_t id = kFirst; id < kFirst + kCount; ++id) {
        const auto prepared = lib.prepare(init, id);
        for (std::size_t k = 1;; ++k) {
            failing_allocator::failAt(k);
            const std::int32_t result = lib.run(prepared);
            if (!failing_allocator::disarm()) {
                ASSERT_EQ(result, 1);
                break;
            }
            ASSERT_EQ(result, 0) << "identifier " << id << " with allocation " << k << " failing";
            ASSERT_EQ(lib.lib.data(first, 1, id), -1) << "identifier " << id << " registered by a failed INIT";
        }
    }
    // Each instance is there, fresh: bar 1 stores and computes as on a new
    // instance.
    ASSERT_EQ(lib.apply(init, kFirst - 1), 1);
    ASSERT_EQ(lib.lib.data(first, 1, kFirst - 1), 1);
    const std::int32_t calcFresh = lib.lib.calc(1, kFirst - 1);
    const auto readingsFresh = lib.readings(kFirst - 1, 2);
    for (std::int32_t id = kFirst; id < kFirst + kCount; ++id) {
        ASSERT_EQ(lib.lib.data(first, 1, id), 1) << "identifier " << id << " was lost";
        ASSERT_EQ(lib.lib.calc(1, id), calcFresh) << "identifier " << id;
        ASSERT_EQ(lib.readings(id, 2), readingsFresh) << "identifier " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, AllocationFailure, ::testing::ValuesIn(host::allLibraries()),
                         [](const auto& info) { return info.param->name; });

}  // namespace
