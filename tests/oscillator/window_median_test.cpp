// The significance test's median by the plain order against the order with
// not-a-numbers last, on random windows of both parities holding ties, both
// zeros, both infinities, negative and tiny values: the same bits, and the
// selection leaves the window in the same arrangement (it made the same
// moves). Windows with a not-a-number take the general order, whose median
// matches a sorted copy's.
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

}  // namespace
