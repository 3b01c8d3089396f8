// The mark index changes only the sets whose membership a refresh alters and
// remembers the memberships of recently changed positions. Whatever the order
// of edits, it must hold exactly what an index that reads every record afresh
// holds: checked on random edits of a series (far back, near the end,
// positions that share a remembered slot, a shrinking series) and on
// zorvi's and merta's own runs over random walks and the real daily series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/real_series.h"
#include "bench/bench_support.h"
#include "frame/bar_series.h"
#include "host/price_file.h"
#include "merta/merta.h"
#include "oscillator/mark_index.h"
#include "tests/merta/scenarios.h"
#include "tests/zorvi/zorvi_support.h"
#include "zorvi/zorvi.h"

namespace {

using oscillator::MarkIndex;
using oscillator::PositionSet;

constexpr PositionSet MarkIndex::*kSets[] = {
    &MarkIndex::event,          &MarkIndex::highSwing,       &MarkIndex::lowSwing,       &MarkIndex::eventHighMarked,
    &MarkIndex::eventLowMarked, &MarkIndex::highPivotMarked, &MarkIndex::lowPivotMarked, &MarkIndex::riseStop,
    &MarkIndex::fallStop,       &MarkIndex::highSetup,       &MarkIndex::lowSetup};

// Every set holds positions from .. to - 1 exactly as an index holds them
// that reads those records afresh (read from a copy of them, so the check
// costs the range, not the series); the positions past the end belong to no
// set.
template <class Record>
void expectAsFresh(const MarkIndex& index, const frame::BarSeries<Record>& series, std::int64_t from,
                   std::int64_t to, const std::string& where) {
    const std::int64_t size = static_cast<std::int64_t>(series.size());
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, size);
    frame::BarSeries<Record> copy;
    for (std::int64_t p = from; p < to; ++p) copy.append(series[static_cast<std::size_t>(p)]);
    MarkIndex fresh;
    fresh.sync(copy);
    for (std::size_t s = 0; s < std::size(kSets); ++s) {
        for (std::int64_t p = from; p < to; ++p) {
            ASSERT_EQ((index.*kSets[s]).contains(p), (fresh.*kSets[s]).contains(p - from))
                << where << ": set " << s << ", position " << p;
        }
        for (std::int64_t p = size; p < size + 3; ++p) {
            ASSERT_FALSE((index.*kSets[s]).contains(p)) << where << ": set " << s << ", position " << p;
        }
    }
}

struct Lcg {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    bool coin() { return (next() & 1u) != 0; }
};

// The memberships looked up from the packed flags are those the fields give
// by the definition, for every combination of the eight flags with each
// kind of oscillator value and setup code.
TEST(MarkIndex, PackedFlagsGiveTheMembershipsOfTheDefinition) {
    const float oscillators[] = {-1.0f, -0.0f, 0.0f, 2.5f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    const std::int32_t codes[] = {-1, 0, 1, 2, -3};
    for (unsigned combination = 0; combination < 256; ++combination) {
        zorvi::ZorviBar r(1.0f, 1.0f, 1.0f, 1.0f, 1);
        bool* flags[] = {&r.aEvent,        &r.aEventHigh,   &r.aSecondEvent,  &r.aSecondEventHigh,
                         &r.swingHighMark, &r.swingLowMark, &r.pivotHighMark, &r.pivotLowMark};
        for (unsigned k = 0; k < 8; ++k) *flags[k] = ((combination >> k) & 1u) != 0;
        for (const bool reported : {false, true}) {
            r.peakOutReported = reported;  // the byte after the flags takes no part
            for (const float oscillator : oscillators) {
                for (const std::int32_t code : codes) {
                    r.oscillator = oscillator;
                    r.divCode = code;
                    ASSERT_EQ(MarkIndex::membershipsOf(r), MarkIndex::plainMembershipsOf(r))
                        << "flags " << combination << ", oscillator " << oscillator << ", code " << code;
                    ASSERT_EQ(MarkIndex::settledMembershipsOf(r), MarkIndex::plainMembershipsOf(r))
                        << "flags " << combination << ", oscillator " << oscillator << ", code " << code;
                }
            }
        }
    }
}

TEST(MarkIndex, RandomEditsLeaveWhatAFreshReadGives) {
    Lcg rng{17};
    frame::BarSeries<zorvi::ZorviBar> series;
    MarkIndex index;
    const float oscillators[] = {-1.0f, -0.0f, 0.0f, 2.5f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity()};
    const std::int32_t codes[] = {-1, 0, 1, 2, -3};
    std::int32_t bar = 0;
    for (int step = 0; step < 20000; ++step) {
        const std::uint32_t action = rng.next() % 100;
        const std::int64_t size = static_cast<std::int64_t>(series.size());
        std::int64_t edited = -1;
        if (action < 45 || size == 0) {
            series.append(zorvi::ZorviBar(1.0f, 1.0f, 1.0f, 1.0f, ++bar));
        } else if (action < 97) {
            // Near the end, a remembered slot's other position, or anywhere.
            const std::uint32_t where = rng.next() % 4;
            std::int64_t p = where == 0   ? static_cast<std::int64_t>(rng.next() % size)
                             : where == 1 ? size - 1 - static_cast<std::int64_t>(rng.next() % 70)
                                          : size - 1 - 64 * static_cast<std::int64_t>(1 + rng.next() % 2);
            p = std::max<std::int64_t>(0, std::min(p, size - 1));
            zorvi::ZorviBar& r = series[static_cast<std::size_t>(p)];
            r.aEvent = rng.coin();
            r.aEventHigh = rng.coin();
            r.aSecondEvent = rng.coin();
            r.aSecondEventHigh = rng.coin();
            r.swingHighMark = rng.coin();
            r.swingLowMark = rng.coin();
            r.pivotHighMark = rng.coin();
            r.pivotLowMark = rng.coin();
            r.oscillator = oscillators[rng.next() % std::size(oscillators)];
            r.divCode = codes[rng.next() % std::size(codes)];
            edited = p;
            index.refresh(series, p);
        } else if (action < 99) {
            series.truncate(static_cast<std::size_t>(size - 1 - static_cast<std::int64_t>(rng.next() % 100 % size)));
            bar = series.empty() ? 0 : series[series.size() - 1].bar;
        } else {
            index.refresh(series, size + static_cast<std::int64_t>(rng.next() % 3));  // no record there
        }
        index.sync(series);
        const std::string where = "step " + std::to_string(step);
        const std::int64_t end = static_cast<std::int64_t>(series.size());
        expectAsFresh(index, series, step % 1000 == 999 ? 0 : end - 140, end, where);
        if (edited >= 0) expectAsFresh(index, series, edited - 1, edited + 2, where);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The real daily series beside the source tree.
std::vector<host::PriceBar> realSeries(const std::string& name) {
    const std::string path = std::string(OSCILLATOR_SHARED_DATA) + "/" + name + "-daily.csv";
    if (!std::ifstream(path)) ADD_FAILURE() << "missing " << path;
    return host::readPriceFile(path).bars;
}

struct Feed {
    std::string name;
    std::vector<host::PriceBar> bars;
};

std::vector<Feed> feeds() {
    std::vector<Feed> all{{"walk", bench::randomWalk(12000, 5)}};
    for (const char* name : {"aapl", "coke", "googl", "tsla", "yhoo"}) all.push_back({name, realSeries(name)});
    return all;
}

// Feeds the bars one by one, each CALC'd once and every fifth bar again
// after an update of its close (the forming bar), checking the index after
// every CALC near the end of the series and now and then over all of it.
template <class Library>
void runAndCheck(Library& library, const Feed& feed, const std::string& name) {
    for (std::size_t i = 0; i < feed.bars.size(); ++i) {
        const host::PriceBar& b = feed.bars[i];
        const std::int32_t bar = static_cast<std::int32_t>(i) + 1;
        library.store(b.open, b.high, b.low, b.close, bar);
        library.calc(bar);
        if (i % 5 == 4) {
            library.store(b.open, b.high, b.low, 0.5f * (b.high + b.low), bar);
            library.calc(bar);
        }
        const std::string where = name + " " + feed.name + " bar " + std::to_string(bar);
        const std::int64_t end = static_cast<std::int64_t>(library.bars().size());
        const bool whole = i % 500 == 499 || i + 1 == feed.bars.size();
        // As every step sees it: synced with the series first.
        MarkIndex marks = library.state().marks;
        marks.sync(library.bars());
        expectAsFresh(marks, library.bars(), whole ? 0 : end - 80, end, where);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(MarkIndex, LibraryRunsKeepWhatAFreshReadGives) {
    SKIP_WITHOUT_REAL_SERIES();
    for (const Feed& feed : feeds()) {
        for (const zt::Init& init : {zt::kDefaults, zt::kLong}) {
            zorvi::Zorvi z(1, zt::params(init));
            runAndCheck(z, feed, std::string("zorvi ") + init.name);
        }
        for (const auto& [name, params] : {std::pair{"defaults", scenario::defaults()},
                                           std::pair{"alternative", scenario::alternative()}}) {
            merta::Merta m(1, params);
            runAndCheck(m, feed, std::string("merta ") + name);
        }
    }
}

}  // namespace
