// The pivot search: the last bar from a start s up to the current bar whose
// high reaches the start bar's high. What it remembers between searches must
// never change an answer: checked against a plain scan over long runs of
// searches as the engine makes them (the current bar advancing, the last bar
// searched again as it keeps forming, starts alternating, older bars searched
// again) on prices with NaN, infinities, zeros and long one-sided runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "swing/pivot_search.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The last position j in s ... cur with highs[j] >= highs[s], s itself when
// none later qualifies.
std::int32_t plainScan(const std::vector<float>& highs, std::int32_t s, std::int32_t cur) {
    std::int32_t found = s;
    for (std::int32_t j = s + 1; j <= cur; ++j) {
        if (static_cast<double>(highs[static_cast<std::size_t>(j)]) >= static_cast<double>(highs[static_cast<std::size_t>(s)])) found = j;
    }
    return found;
}

std::int32_t search(swing::PivotSearch& memory, const std::vector<float>& highs, std::int32_t s, std::int32_t cur) {
    const double start = highs[static_cast<std::size_t>(s)];
    return memory.lastReaching(s, cur, start,
                               [&](std::int32_t i) { return static_cast<double>(highs[static_cast<std::size_t>(i)]) >= start; });
}

struct Case {
    const char* name;
    std::vector<float> highs;
    std::int32_t s, cur, found;
};

class PivotSearchCase : public ::testing::TestWithParam<Case> {};

TEST_P(PivotSearchCase, FindsTheLastBarReachingTheStart) {
    const Case& k = GetParam();
    swing::PivotSearch fresh;
    EXPECT_EQ(search(fresh, k.highs, k.s, k.cur), k.found);
    // The same answer when the bars before were searched one by one first.
    swing::PivotSearch stepped;
    for (std::int32_t c = k.s; c < k.cur; ++c) search(stepped, k.highs, k.s, c);
    EXPECT_EQ(search(stepped, k.highs, k.s, k.cur), k.found);
}

INSTANTIATE_TEST_SUITE_P(
    Search, PivotSearchCase,
    ::testing::Values(
        Case{"LastNotHighest", {9, 10, 12, 11}, 1, 3, 3},          // 10 12 11 from the start: the 11
        Case{"EqualCounts", {9, 10, 9.5f, 10}, 1, 3, 3},           // the last bar as high as the start
        Case{"NothingReachesTheStart", {9, 10, 9, 9.5f}, 1, 3, 1},  // the start itself
        Case{"NaNStartReachedByNothing", {9, kNaN, 12, 13}, 1, 3, 1},
        Case{"NaNLaterIsSkipped", {9, 10, 11, kNaN}, 1, 3, 2},
        Case{"InfiniteStart", {9, kInf, 12, kInf}, 1, 3, 3},
        Case{"ZeroStartReachedByAll", {0, 0, 1, 2}, 0, 3, 3},
        Case{"StartIsTheCurrentBar", {9, 10, 11}, 2, 2, 2},
        Case{"StartBeyondTheCurrentBar", {9, 10, 11}, 2, 1, 2}),
    [](const auto& info) { return info.param.name; });

// Long runs of searches in the order the engine makes them, against the
// plain scan. Each run picks a price shape, then searches with the current
// bar mostly advancing one bar, sometimes searching the last bar again after
// its high changed (a bar still forming), sometimes an older bar, with the
// start mostly held and sometimes moved (or alternating between two bars).
TEST(PivotSearch, RemembersNothingThatChangesAnAnswer) {
    std::mt19937 rng(20240611);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int run = 0; run < 400; ++run) {
        std::vector<float> highs;
        const int shape = run % 5;
        float price = 100.0f;
        swing::PivotSearch memory;
        std::int32_t s = 0;
        for (std::int32_t cur = 0; cur < 600; ++cur) {
            // The next bar.
            switch (shape) {
                case 0: price += 0.25f * static_cast<float>(pick(9) - 4); break;  // a walk
                case 1: price += 0.01f; break;                                     // a steady rise
                case 2: price -= 0.01f; break;                                     // a steady fall
                case 3: break;                                                     // flat
                default: price = 100.0f + static_cast<float>((cur / 50) % 2 ? 50 - cur % 50 : cur % 50); break;  // legs
            }
            float high = price;
            const int odd = pick(60);
            if (odd == 0) high = kNaN;
            if (odd == 1) high = kInf;
            if (odd == 2) high = -kInf;
            if (odd == 3) high = 0.0f;
            highs.push_back(high);
            // The start: held, moved forward, or alternating with the bar after it.
            const int move = pick(40);
            if (move == 0) s = pick(cur + 1);
            else if (move == 1 && s < cur) s += 1;
            else if (move == 2 && s > 0) s -= 1;
            ASSERT_EQ(search(memory, highs, s, cur), plainScan(highs, s, cur)) << "run " << run << " bar " << cur;
            if (pick(8) == 0) {  // the bar keeps forming
                highs.back() = odd == 4 ? kNaN : high + 0.5f * static_cast<float>(pick(5) - 2);
                ASSERT_EQ(search(memory, highs, s, cur), plainScan(highs, s, cur)) << "again, run " << run << " bar " << cur;
            }
            if (pick(50) == 0) {  // an older bar searched again
                const std::int32_t older = pick(cur + 1);
                const std::int32_t from = pick(older + 1);
                ASSERT_EQ(search(memory, highs, from, older), plainScan(highs, from, older)) << "older, run " << run;
            }
        }
    }
}

}  // namespace
