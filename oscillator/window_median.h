// The median of the significance test's window: the values interpolated
// between the order statistics around (W - 1) / 2, as a sort that puts every
// not-a-number after the numbers would give them.
//
// The lower statistic is selected in place, the upper one is the least of
// those above it. With no not-a-number among the values, the plain order
// answers every comparison the selection makes as the order with
// not-a-numbers last does, so the selection moves the values the same way
// and gives the same bits, without the two not-a-number tests a comparison.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace oscillator {

namespace detail {

// Orders numbers ascending with every not-a-number after them, so that
// sorting is defined whatever the values.
inline bool ascending(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

// The plain order: the same answers as ascending() where neither value is a
// not-a-number.
inline bool below(double a, double b) { return a < b; }

}  // namespace detail

// By selection under `order`; reorders the values. At least one value.
template <class Order>
double selectedMedian(std::vector<double>& values, Order order) {
    const std::int64_t count = static_cast<std::int64_t>(values.size());
    const double x = static_cast<double>(count - 1) * 0.5;
    const std::int64_t i = static_cast<std::int64_t>(x);
    auto lower = values.begin() + i;
    std::nth_element(values.begin(), lower, values.end(), order);
    if (i + 1 >= count) return *lower;
    const double upper = *std::min_element(lower + 1, values.end(), order);
    const double t = x - static_cast<double>(i);
    return (1.0 - t) * *lower + t * upper;
}

// The median of any values, and of values none of which is a not-a-number
// (the same bits, sooner).
inline double windowMedian(std::vector<double>& values) {
    return selectedMedian(values, [](double a, double b) { return detail::ascending(a, b); });
}
inline double numbersMedian(std::vector<double>& values) {
    return selectedMedian(values, [](double a, double b) { return detail::below(a, b); });
}

}  // namespace oscillator
