// Out of memory inside INIT, DATA or CALC: every heap allocation a call
// makes is made to fail in turn (the first, then the second, ...) until the
// call succeeds without a failure. A failed INIT or DATA reports 0, a failed
// CALC -1 (the result of a CALC that computed nothing), and the call leaves
// no trace: a twin instance in the same registry that is given only the
// calls that succeeded reads the same after every attempt, and the two go on
// giving bit-identical results for the rest of the session. The failed call
// is then repeated, as a script would on its next tick. Failing in turn
// meets each allocation after the earlier ones failed, so every allocation
// of every CALC of long sessions is also made to fail alone, on an instance
// in exactly the state the call meets.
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
#include "tests/support/failing_allocator.h"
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

    // The test below on one session, with identifiers twin ... twin + 64.
    void failEachCalcAllocationAlone(const std::vector<Call>& session, std::int32_t twin) {
        const robustness::Loaded& lib = *loaded;
        constexpr std::size_t kPool = 64;  // more than any CALC allocates
        auto id = [&](std::size_t k) { return twin + 1 + static_cast<std::int32_t>(k); };
        std::vector<std::string> faults(kPool);  // the failures each instance went through
        auto who = [&](std::size_t k) {
            return "instance " + std::to_string(k + 1) + " (failed before: " + (faults[k].empty() ? "none" : faults[k]) + ")";
        };
        for (const Call& call : session) {
            if (call.kind != Kind::Calc) {
                const std::int32_t expected = lib.apply(call, twin);
                for (std::size_t k = 0; k < kPool; ++k) {
                    ASSERT_EQ(lib.apply(call, id(k)), expected) << call.what << ", " << who(k);
                }
                continue;
            }
            const std::int32_t lastBar = call.bar;
            const auto before = lib.readings(twin, lastBar);
            const auto twinCall = lib.prepare(call, twin);
            failing_allocator::failAt(0);  // counts, fails none
            const std::int32_t expected = lib.run(twinCall);
            failing_allocator::disarm();
            const std::size_t allocations = failing_allocator::counted();
            ASSERT_LE(allocations, kPool) << call.what;
            const auto after = lib.readings(twin, lastBar);
            for (std::size_t k = 0; k < kPool; ++k) {
                const auto prepared = lib.prepare(call, id(k));
                if (k < allocations) {
                    failing_allocator::failAt(k + 1);
                    const std::int32_t result = lib.run(prepared);
                    if (failing_allocator::disarm()) {
                        const std::string fault = call.what + " with allocation " + std::to_string(k + 1) + " of " +
                                                  std::to_string(allocations) + " failing";
                        ASSERT_EQ(result, -1) << fault << ", " << who(k);
                        ASSERT_EQ(lib.readings(id(k), lastBar), before)
                            << fault << " changed the readings, " << who(k);
                        faults[k] += (faults[k].empty() ? "" : "; ") + fault;
                    } else {
                        // The instance allocated less (room left from an earlier
                        // failed attempt): the call went through.
                        ASSERT_EQ(result, expected) << call.what << ", " << who(k);
                        ASSERT_EQ(lib.readings(id(k), lastBar), after)
                            << call.what << ", " << who(k);
                        continue;
                    }
                }
                ASSERT_EQ(lib.run(prepared), expected) << call.what << ", " << who(k);
                // Every fiftieth bar all of the pool is read, not only the
                // instances that failed on this call.
                if (k < allocations || call.bar % 50 == 0) {
                    ASSERT_EQ(lib.readings(id(k), lastBar), after)
                        << call.what << ", " << who(k);
                }
            }
        }
        const std::int32_t lastBar = robustness::highestBar(session);
        for (std::size_t k = 0; k < kPool; ++k) {
            ASSERT_EQ(lib.readings(id(k), lastBar), lib.readings(twin, lastBar)) << who(k);
        }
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

// Every allocation of every CALC of a long session, each failing alone on
// an instance in exactly the state the call meets. A pool of instances is fed
// alike with the twin; before each CALC the twin's call is counted, and the
// k-th instance of the pool has its k-th allocation fail, then repeats the
// call as a script would. The failure must leave the instance as the twin was
// before the call, the repeated call must give the twin's result and
// readings, and every instance must keep giving the twin's results for the
// rest of the session (damage that shows only bars later is caught there).
// The sessions cross the bars where the libraries' lists, sets and buffers
// first grow, the oscillator libraries' warm-up end and first pivots; the
// chart session adds forming bars, a restart of the series and a second
// INIT, and the trending walks keep the oscillators on one side long enough
// for a damaged search over the marks to show.
TEST_P(AllocationFailure, EachCalcAllocationFailingAloneOnALongSessionChangesNothing) {
    struct Walk {
        std::uint32_t seed;
        double drift;
    };
    constexpr std::int32_t kSessionBars = 300;
    std::vector<std::pair<std::string, std::vector<Call>>> sessions;
    sessions.emplace_back("the chart session", robustness::chartSession(kSessionBars));
    for (const Walk& w : {Walk{5, 0.005}, Walk{3, -0.008}, Walk{4, -0.005}}) {
        sessions.emplace_back("the walk of seed " + std::to_string(w.seed) + ", drift " + std::to_string(w.drift),
                              robustness::seriesSession(robustness::walk(w.seed, kSessionBars, w.drift)));
    }
    std::int32_t firstId = 600;
    for (const auto& [name, session] : sessions) {
        SCOPED_TRACE(name);
        failEachCalcAllocationAlone(session, firstId);
        if (HasFatalFailure()) return;
        firstId += 100;
    }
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
