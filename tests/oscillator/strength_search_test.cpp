// The strengths' search for the largest move takes a logarithm only for the
// look-back lengths that can still raise the maximum. These tests hold it to
// the plain computation, every length tried in turn, bit for bit: over
// millions of random windows of every kind of series (random walks calm and
// wild, prices on a coarse tick with many equal lows and highs, steady
// trends, flat stretches, sawtooth legs) and windows holding prices that are
// no positive finite number, with length ranges from 0 on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/bar_series.h"
#include "oscillator/oscillator_step.h"

namespace {

using oscillator::detail::LengthRange;
using oscillator::detail::Moves;

struct Prices {
    float high;
    float low;
};

std::uint32_t bitsOf(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

enum class Shape { CalmWalk, WildWalk, CoarseTick, Trend, Flat, Sawtooth };
constexpr Shape kShapes[] = {Shape::CalmWalk, Shape::WildWalk, Shape::CoarseTick,
                             Shape::Trend,    Shape::Flat,     Shape::Sawtooth};

// A window of `count` records, oldest first, and the current bar last.
std::vector<Prices> window(Shape shape, std::size_t count, std::mt19937& rng) {
    std::normal_distribution<double> step(0.0, shape == Shape::WildWalk ? 0.2 : 0.01);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double drift = (unit(rng) < 0.5 ? 1.0 : -1.0) * (unit(rng) < 0.5 ? 1e-4 : 1e-2);
    const std::size_t leg = 2 + static_cast<std::size_t>(unit(rng) * 20.0);
    std::vector<Prices> prices;
    double close = 100.0 * std::exp(step(rng) * 10.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double open = close;
        switch (shape) {
            case Shape::CalmWalk:
            case Shape::WildWalk:
            case Shape::CoarseTick: close = open * std::exp(step(rng)); break;
            case Shape::Trend: close = open * (1.0 + drift); break;
            case Shape::Flat: break;
            case Shape::Sawtooth: close = open * ((i / leg) % 2 == 0 ? 1.001 : 1.0 / 1.001); break;
        }
        double high = std::fmax(open, close) * (1.0 + std::fabs(step(rng)) * 0.5);
        double low = std::fmin(open, close) * (1.0 - std::fabs(step(rng)) * 0.5);
        if (shape == Shape::Flat || shape == Shape::Trend || shape == Shape::Sawtooth) {
            high = std::fmax(open, close);
            low = std::fmin(open, close);
        }
        if (shape == Shape::CoarseTick) {  // a tick of 0.5: many equal prices
            high = std::ceil(high * 2.0) / 2.0;
            low = std::fmax(0.5, std::floor(low * 2.0) / 2.0);
        }
        prices.push_back({static_cast<float>(high), static_cast<float>(low)});
    }
    return prices;
}

// Puts a price that is no positive finite number (or an extreme one) on a
// few random records, the current bar included.
void spoil(std::vector<Prices>& prices, std::mt19937& rng) {
    const float odd[] = {0.0f,
                         -0.0f,
                         -3.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::max(),
                         1e-30f,
                         1e30f};
    std::uniform_int_distribution<std::size_t> at(0, prices.size() - 1);
    std::uniform_int_distribution<std::size_t> which(0, std::size(odd) - 1);
    const std::size_t times = 1 + at(rng) % 3;
    for (std::size_t t = 0; t < times; ++t) {
        Prices& p = prices[at(rng)];
        (at(rng) % 2 == 0 ? p.high : p.low) = odd[which(rng)];
    }
}

// Both searches over one window; the current bar is the last record, the
// window end w is its position (an aligned series), so length 0 reads the
// current bar itself.
void expectSameMoves(const std::vector<Prices>& prices, const LengthRange& lengths, const char* what) {
    const std::int64_t w = static_cast<std::int64_t>(prices.size()) - 1;
    const Prices& current = prices.back();
    const auto stored = [&](std::int64_t length) -> const Prices& {
        return prices[static_cast<std::size_t>(w - length)];
    };
    const Moves fast = oscillator::detail::largestMoves(lengths, current.high, current.low, stored);
    const Moves plain = oscillator::detail::plainMoves(lengths, current.high, current.low, stored);
    ASSERT_EQ(bitsOf(fast.up), bitsOf(plain.up)) << what << ": up " << fast.up << " vs " << plain.up << ", lengths "
                                                 << lengths.first << "-" << lengths.last;
    ASSERT_EQ(bitsOf(fast.down), bitsOf(plain.down)) << what << ": down " << fast.down << " vs " << plain.down
                                                     << ", lengths " << lengths.first << "-" << lengths.last;
}

TEST(StrengthSearch, MatchesEveryLengthTriedOnMillionsOfRandomWindows) {
    std::mt19937 rng(20240613);
    const struct {
        std::int64_t first, last;
        int windows;
    } ranges[] = {
        {5, 30, 600000}, {10, 100, 150000}, {12, 26, 300000}, {0, 12, 100000}, {1, 40, 100000},
    };
    for (const auto& range : ranges) {
        for (int i = 0; i < range.windows; ++i) {
            const Shape shape = kShapes[static_cast<std::size_t>(i) % std::size(kShapes)];
            const auto prices = window(shape, static_cast<std::size_t>(range.last) + 1, rng);
            expectSameMoves(prices, {range.first, range.last}, "random window");
            if (HasFatalFailure()) return;
        }
    }
}

TEST(StrengthSearch, MatchesEveryLengthTriedWhereSomePriceIsNoPositiveFiniteNumber) {
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) {
        const Shape shape = kShapes[static_cast<std::size_t>(i) % std::size(kShapes)];
        auto prices = window(shape, 31, rng);
        spoil(prices, rng);
        expectSameMoves(prices, {i % 4 == 0 ? 0 : 5, 30}, "spoiled window");
        if (HasFatalFailure()) return;
    }
}

// More candidates than the search holds at once (a long steady trend makes
// every low lower than all later ones), and ranges that are empty.
TEST(StrengthSearch, MatchesEveryLengthTriedOnLongTrendsAndEmptyRanges) {
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        const auto prices = window(i % 2 == 0 ? Shape::Trend : Shape::Sawtooth, 301, rng);
        expectSameMoves(prices, {i % 3 == 0 ? 0 : 1, 300}, "long window");
        if (HasFatalFailure()) return;
    }
    // A quotient that overflows to infinity (a price near the smallest
    // positive number, another near the largest) among candidates after the
    // first 32, where the maximum is already above 0.
    for (int i = 0; i < 200; ++i) {
        auto trend = window(Shape::Trend, 301, rng);
        const std::size_t far = static_cast<std::size_t>(rng() % 200);
        const float tiny[] = {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), 1e-38f};
        const float huge[] = {std::numeric_limits<float>::max(), 3e38f, 1e38f};
        trend[far].low = tiny[i % 3];
        trend[far].high = huge[(i / 3) % 3];
        trend.back().high = huge[(i / 3) % 3];
        trend.back().low = tiny[i % 3];
        expectSameMoves(trend, {1, 300}, "overflowing quotient");
        if (HasFatalFailure()) return;
    }
    const auto prices = window(Shape::CalmWalk, 40, rng);
    expectSameMoves(prices, {20, 19}, "empty range");
    expectSameMoves(prices, {0, 0}, "length 0 only");
}

}  // namespace

// The candidates carried from bar to bar give what the search over every
// length gives, bit for bit, as a series grows bar by bar: the window end
// following on, staying put (a forming bar), stepping one back (a shifted
// series) or jumping back and forth, over more than a million bars of every shape,
// some with prices that are no positive finite number, the current bar's
// included. The search over every length is in turn held to the plain
// computation above.
namespace carried {

using Bar = frame::PriceBar;

void expectSameAsSearch(oscillator::StrengthCandidates& carried, const frame::BarSeries<Bar>& series,
                        std::int64_t w, const oscillator::OscillatorParameters& params, const Prices& current) {
    const LengthRange lengths = oscillator::detail::lengthRange(params, w);
    const Moves kept = carried.moves(series, w, lengths, current.high, current.low);
    const Moves searched = oscillator::detail::largestMoves(
        lengths, current.high, current.low,
        [&](std::int64_t length) -> const Bar& { return series[static_cast<std::size_t>(w - length)]; });
    ASSERT_EQ(bitsOf(kept.up), bitsOf(searched.up)) << "up at w " << w << ", lengths " << lengths.first << "-"
                                                    << lengths.last;
    ASSERT_EQ(bitsOf(kept.down), bitsOf(searched.down)) << "down at w " << w << ", lengths " << lengths.first << "-"
                                                        << lengths.last;
}

TEST(StrengthSearch, CarriedCandidatesMatchTheSearchOverEveryLengthOnOverAMillionBars) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> dice(0, 99);
    const oscillator::OscillatorParameters sets[] = {
        {5, 30, 1.0f, 1.0f, 0.0f}, {10, 100, 1.0f, 1.0f, 0.0f}, {12, 26, 1.0f, 1.0f, 0.0f},
        {0, 12, 1.0f, 1.0f, 0.0f}, {1, 300, 1.0f, 1.0f, 0.0f},  {40, 20, 1.0f, 1.0f, 0.0f},
    };
    const int seriesPerSet[] = {12, 6, 6, 4, 2, 1};
    for (std::size_t s = 0; s < std::size(sets); ++s) {
        for (int k = 0; k < seriesPerSet[s]; ++k) {
            const Shape shape = kShapes[static_cast<std::size_t>(k) % std::size(kShapes)];
            auto prices = window(shape, 40000, rng);
            if (k % 3 == 2) {
                for (int t = 0; t < 20; ++t) spoil(prices, rng);
            }
            frame::BarSeries<Bar> series;
            oscillator::StrengthCandidates kept;
            for (std::size_t i = 0; i < prices.size(); ++i) {
                const Prices& p = prices[i];
                series.store(Bar(p.high, p.high, p.low, p.low, static_cast<std::int32_t>(i + 1)));
                // The window ends one before the newest record (a full run),
                // at it (a forming bar), two before (a shifted series), or
                // further back now and then.
                const auto last = static_cast<std::int64_t>(i);
                const int roll = dice(rng);
                std::int64_t w = last - 1;
                if (roll < 10) w = last;
                if (roll >= 10 && roll < 15) w = last - 2;
                if (roll == 15) w = last - 1 - dice(rng) * 3;
                if (w < 0) continue;
                expectSameAsSearch(kept, series, w, sets[s], prices[static_cast<std::size_t>(w)]);
                if (roll < 10) expectSameAsSearch(kept, series, w, sets[s], prices[static_cast<std::size_t>(w)]);
                if (HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace carried
