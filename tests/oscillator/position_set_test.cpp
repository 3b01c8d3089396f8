// The position set against std::set: random assignments over spans that need
// one to four levels, with searches from every kind of place (members,
// neighbours, word edges, beyond the end, negative positions).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "oscillator/position_set.h"

namespace {

// Holds the position set to the answers std::set gives for the same members. The two helpers turn
// a bound into the nearest member, or -1 where there is none, so they compare directly with
// atOrBelow and atOrAbove. The random test makes each change on both containers before probing
// them; the other two tests use answers worked out by hand.
std::int64_t below(const std::set<std::int64_t>& s, std::int64_t p) {
    // upper_bound lands on the first member past p, so the one before it is wanted: with {0, 4096}
    // and p = 4095 that is 0.
    auto it = s.upper_bound(p);
    return it == s.begin() ? -1 : *std::prev(it);
}
std::int64_t above(const std::set<std::int64_t>& s, std::int64_t p) {
    auto it = s.lower_bound(p);
    return it == s.end() ? -1 : *it;
}

TEST(PositionSet, AnEmptySetFindsNothing) {
    const oscillator::PositionSet set;
    EXPECT_EQ(set.atOrBelow(0), -1);
    EXPECT_EQ(set.atOrBelow(1000000), -1);
    EXPECT_EQ(set.atOrAbove(-5), -1);
    EXPECT_FALSE(set.contains(0));
}

TEST(PositionSet, SearchesAgreeWithAnOrderedSet) {
    std::uint64_t state = 99;
    const auto next = [&] {
        // The shift leaves 31 bits, so a draw is never negative and its remainder can serve as a
        // position.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::int64_t>(state >> 33);
    };
    for (const std::int64_t span : {std::int64_t{60}, std::int64_t{5000}, std::int64_t{300000}}) {
        SCOPED_TRACE("span " + std::to_string(span));
        oscillator::PositionSet set;
        std::set<std::int64_t> reference;
        for (int step = 0; step < 40000; ++step) {
            // Clustered near a moving end, as the series grows, and anywhere.
            const std::int64_t end = span * step / 40000 + 1;
            // With span 5000, step 20000 gives end 2501, so about two draws in three fall in 2432
            // to 2501; the maximum stops early ones going negative.
            const std::int64_t p = next() % 3 == 0 ? next() % span : std::max<std::int64_t>(0, end - next() % 70);
            const bool member = next() % 3 != 0;
            set.assign(p, member);
            if (member) {
                reference.insert(p);
            } else {
                reference.erase(p);
            }
            // For p = 130 the two masks give 191 and 128, the last and first positions of its
            // 64-wide block.
            const std::int64_t probes[] = {p, p - 1, p + 1, next() % (span + 200) - 100, (p | 63), (p & ~std::int64_t{63}),
                                           span + 5000, -1};
            for (const std::int64_t q : probes) {
                ASSERT_EQ(set.atOrBelow(q), below(reference, q)) << "below " << q << " at step " << step;
                ASSERT_EQ(set.atOrAbove(q), above(reference, q)) << "above " << q << " at step " << step;
                ASSERT_EQ(set.contains(q), q >= 0 && reference.count(q) == 1) << q;
            }
        }
    }
}

TEST(PositionSet, NegativePositionsAreNeverMembers) {
    oscillator::PositionSet set;
    // Were -3 stored, the search from -10 would return it instead of -1.
    set.assign(-3, true);
    EXPECT_EQ(set.atOrAbove(-10), -1);
    set.assign(4096, true);  // grows to two levels at once
    set.assign(0, true);
    EXPECT_EQ(set.atOrBelow(4095), 0);
    EXPECT_EQ(set.atOrAbove(1), 4096);
    set.assign(4096, false);
    EXPECT_EQ(set.atOrAbove(1), -1);
    EXPECT_EQ(set.atOrBelow(1 << 30), 0);
}

}  // namespace
