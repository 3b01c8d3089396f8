// The significance test's median by the plain order against the order with
// not-a-numbers last, on random windows of both parities holding ties, both
// zeros, both infinities, negative and tiny values: the same bits, and the
// selection leaves the window in the same arrangement (it made the same
// moves). Windows with a not-a-number take the general order, whose median
// matches a sorted copy's. The window kept sorted from run to run against
// the selection, as it slides over flat stretches, alternating extremes and
// the real series, with jumps, changed values and not-a-numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "oscillator/window_median.h"
#include "tests/support/real_series.h"

namespace {

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
    std::vector<std::uint64_t> out;
    for (const double v : values) out.push_back(bitsOf(v));
    return out;
}

std::vector<double> randomWindow(std::mt19937& rng, std::size_t size, bool withNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    const double pool[] = {0.0, -0.0, 1.0, 1.0, 2.5, -3.0, inf, -inf, 1e-310, 7.0, 7.0, 0.125};
    std::vector<double> values;
    for (std::size_t k = 0; k < size; ++k) {
        values.push_back(rng() % 3 == 0 ? pool[rng() % std::size(pool)] : static_cast<double>(rng() % 1000) * 0.01);
    }
    if (withNaN) values[rng() % size] = std::numeric_limits<double>::quiet_NaN();
    return values;
}

TEST(WindowMedian, ThePlainOrderSelectsAsTheGeneralOne) {
    std::mt19937 rng(23);
    for (int round = 0; round < 4000; ++round) {
        const std::size_t size = 1 + rng() % 120;
        std::vector<double> general = randomWindow(rng, size, false);
        std::vector<double> plain = general;
        const double expected = oscillator::windowMedian(general);
        const double got = oscillator::numbersMedian(plain);
        ASSERT_EQ(bitsOf(got), bitsOf(expected)) << "round " << round << ", size " << size;
        ASSERT_EQ(bitsOf(plain), bitsOf(general)) << "round " << round << ", size " << size;
    }
}

TEST(WindowMedian, NotANumbersOrderLast) {
    std::mt19937 rng(29);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t size = 1 + rng() % 60;
        std::vector<double> values = randomWindow(rng, size, true);
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end(), oscillator::detail::ascending);
        const double x = static_cast<double>(size - 1) * 0.5;
        const std::size_t i = static_cast<std::size_t>(x);
        const double expected =
            i + 1 >= size ? sorted[i] : (1.0 - (x - i)) * sorted[i] + (x - i) * sorted[i + 1];
        const double got = oscillator::windowMedian(values);
        const std::string at = "round " + std::to_string(round) + ", size " + std::to_string(size);
        if (std::isnan(expected)) {
            ASSERT_TRUE(std::isnan(got)) << at;
        } else {
            ASSERT_EQ(got, expected) << at;  // a zero of either sign may be chosen among equals
        }
    }
}

// The absolute values a series of closes hands the significance test: the
// magnitudes of its log returns, scaled.
std::vector<double> realMagnitudes(const std::vector<host::PriceBar>& bars) {
    std::vector<double> out;
    for (std::size_t i = 1; i < bars.size(); ++i) out.push_back(std::fabs(std::log(bars[i].close / bars[i - 1].close)) * 100.0);
    return out;
}

struct SlidingCase {
    std::string name;
    std::vector<double> values;  // by position; the window ends at each position in turn
};

std::vector<SlidingCase> slidingCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<SlidingCase> cases;
    std::vector<double> flat(400, 2.5);
    for (std::size_t i = 150; i < 220; ++i) flat[i] = 0.0;
    cases.push_back({"flat stretches", flat});
    std::vector<double> alternating;
    for (int i = 0; i < 400; ++i) alternating.push_back(i % 2 == 0 ? 1e30 : 1e-30);
    cases.push_back({"alternating extremes", alternating});
    std::mt19937 rng(31);
    std::vector<double> ties;
    for (int i = 0; i < 600; ++i) ties.push_back(static_cast<double>(rng() % 4) * 0.25);
    cases.push_back({"few distinct values", ties});
    std::vector<double> spoiled = ties;
    for (std::size_t i : {40u, 41u, 300u}) spoiled[i] = nan;
    spoiled[200] = inf;
    cases.push_back({"not-a-numbers and an infinity passing through", spoiled});
    for (const fixture::RealSeries& real : fixture::realSeries()) cases.push_back({real.name, realMagnitudes(real.bars)});
    return cases;
}

TEST(SortedWindow, MedianMatchesTheSelectionAsTheWindowSlides) {
    SKIP_WITHOUT_REAL_SERIES();
    std::mt19937 rng(37);
    for (const SlidingCase& c : slidingCases()) {
        ASSERT_GT(c.values.size(), 120u) << c.name;
        for (const std::size_t length : {1u, 2u, 5u, 30u, 100u}) {
            oscillator::SortedWindow window;
            std::vector<double> values = c.values;
            for (std::size_t newest = length - 1; newest < values.size(); ++newest) {
                // Now and then the window stays put, jumps ahead (within its
                // length or past it), changes length, or a value already in
                // it changes.
                const unsigned roll = rng() % 100;
                if (roll < 20) newest = std::min(values.size() - 1, newest + 1 + rng() % (length + 2));
                if (roll == 3) values[newest - rng() % length] += 0.5;
                const std::size_t count = roll == 4 && length > 1 ? length - 1 : length;
                std::vector<double> newestFirst;
                for (std::size_t k = 0; k < count; ++k) newestFirst.push_back(values[newest - k]);
                for (int repeat = 0; repeat < (roll == 5 ? 2 : 1); ++repeat) {
                    window.update(newestFirst, static_cast<std::int64_t>(newest));
                    std::vector<double> selected = newestFirst;
                    const double expected = oscillator::windowMedian(selected);
                    const double got = window.median();
                    const std::string at = c.name + ", length " + std::to_string(length) + ", newest " +
                                           std::to_string(newest);
                    if (std::isnan(expected)) {
                        ASSERT_TRUE(std::isnan(got)) << at;
                    } else {
                        ASSERT_EQ(bitsOf(got), bitsOf(expected)) << at;
                    }
                }
            }
        }
    }
}

}  // namespace
