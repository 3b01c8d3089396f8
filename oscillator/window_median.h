// The median of the significance test's window: the values interpolated
// between the order statistics around (W - 1) / 2, as a sort that puts every
// not-a-number after the numbers would give them.
//
// SortedWindow keeps the window sorted from run to run, so that a window
// that moves on by one position costs one removal and one insertion instead
// of a selection; selectedMedian() is the plain form it is held to.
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
#include <cstring>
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

// The values of a sliding window kept in ascending order (not-a-numbers
// last) from one run to the next. A run hands over the window's values,
// newest first, with the position of the newest. When the window has moved
// on by a few positions (fewer than it holds) or stayed put, every value it shares
// with the last run's window has the same bits, and the values that left
// and entered are numbers, the values that left are taken out and those
// that entered put in, one by one; any other window (another length, a
// longer jump, a shared value that changed, a not-a-number leaving or
// entering) is sorted afresh. So the sorted values are those of the
// window handed over, and median() is the interpolation selectedMedian()
// gives for them. The values are to hold no negative zero (the significance
// test hands over absolute values): among equal numbers the order is then
// of no consequence.
class SortedWindow {
public:
    void update(const std::vector<double>& newestFirst, std::int64_t newest) {
        const std::size_t moved = kept_ ? movedOn(newestFirst, newest) : kNoFollow;
        kept_ = false;  // until the copies below stand
        if (moved == kNoFollow) {
            sorted_.assign(newestFirst.begin(), newestFirst.end());
            std::sort(sorted_.begin(), sorted_.end(), order);
        } else if (moved > 0) {
            replace(newestFirst, moved);
        }
        taken_.assign(newestFirst.begin(), newestFirst.end());
        newest_ = newest;
        kept_ = true;
    }

    // The median of the values last handed over (at least one).
    double median() const {
        const std::int64_t count = static_cast<std::int64_t>(sorted_.size());
        const double x = static_cast<double>(count - 1) * 0.5;
        const std::int64_t i = static_cast<std::int64_t>(x);
        const double lower = sorted_[static_cast<std::size_t>(i)];
        if (i + 1 >= count) return lower;
        const double t = x - static_cast<double>(i);
        return (1.0 - t) * lower + t * sorted_[static_cast<std::size_t>(i + 1)];
    }

    // The number of values last handed over, and the i-th smallest of them.
    std::size_t size() const { return sorted_.size(); }
    double smallest(std::size_t i) const { return sorted_[i]; }

    // Whether every value last handed over is finite. Infinities are the
    // largest numbers and every not-a-number comes after them, so the last
    // of the sorted values tells.
    bool finite() const { return !sorted_.empty() && std::isfinite(sorted_.back()); }

    // Room for a window of `count` values, so that update() allocates
    // nothing for it.
    void reserve(std::size_t count) {
        if (sorted_.capacity() < count) sorted_.reserve(count);
        if (taken_.capacity() < count) taken_.reserve(count);
    }

private:
    static constexpr std::size_t kNoFollow = static_cast<std::size_t>(-1);

    static bool order(double a, double b) { return detail::ascending(a, b); }
    // The order's answers where the value looked for, x, is a number (the
    // values moved are), with one comparison each: a kept value e comes
    // before x when e < x (a not-a-number never does), and x before e when e
    // is not at most x (every not-a-number is after it).
    static bool below(double e, double x) { return e < x; }
    static bool after(double x, double e) { return !(e <= x); }

    static bool numbers(const double* v, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!(v[i] == v[i])) return false;
        }
        return true;
    }
    // Value by value, each read as it was stored (the newest values were
    // stored just before: a wider read would wait for those stores).
    static bool sameBits(const double* a, const double* b, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + i, sizeof x);
            std::memcpy(&y, b + i, sizeof y);
            if (x != y) return false;
        }
        return true;
    }

    // The positions the window moved on by since the last run, or kNoFollow
    // when it is to be sorted afresh.
    std::size_t movedOn(const std::vector<double>& newestFirst, std::int64_t newest) const {
        const std::size_t count = newestFirst.size();
        if (count == 0 || count != taken_.size() || newest < newest_) return kNoFollow;
        const std::uint64_t distance = static_cast<std::uint64_t>(newest) - static_cast<std::uint64_t>(newest_);
        if (distance >= count || distance > kOneByOne) return kNoFollow;
        const auto d = static_cast<std::size_t>(distance);
        const std::size_t shared = count - d;
        if (!sameBits(newestFirst.data() + d, taken_.data(), shared)) return kNoFollow;
        if (!numbers(newestFirst.data(), d) || !numbers(taken_.data() + shared, d)) return kNoFollow;
        return d;
    }

    // The number of leading values of sorted[0 ... count - 1] that satisfy
    // `leads`, which holds for a prefix of them: the place a binary search
    // finds, each halving step a conditional move rather than a branch (the
    // comparisons are unpredictable). The prefix before `base` satisfies
    // `leads`, and the place lies within base + n.
    template <class Leads>
    static std::size_t prefixLength(const double* sorted, std::size_t count, Leads leads) {
        if (count == 0) return 0;
        const double* base = sorted;
        std::size_t n = count;
        while (n > 1) {
            const std::size_t half = n / 2;
            base = leads(base[half]) ? base + half : base;
            n -= half;
        }
        return static_cast<std::size_t>(base - sorted) + (leads(*base) ? 1 : 0);
    }

    // Takes the `moved` oldest values of the last window out and the `moved`
    // newest of this one in, one by one, the values in between shifted.
    // Under the order the values that come before a number x form a prefix
    // of the sorted values (those below x), as do those x does not come
    // before (those at most x): the first is where the value leaving is (its
    // lower bound), the second where the value entering goes (its upper
    // bound).
    void replace(const std::vector<double>& newestFirst, std::size_t moved) {
        const double* left = taken_.data() + (taken_.size() - moved);
        double* sorted = sorted_.data();
        const std::size_t count = sorted_.size();
        for (std::size_t k = 0; k < moved; ++k) {
            const double leaving = left[k];
            const double entered = newestFirst[k];
            const std::size_t from = prefixLength(sorted, count, [leaving](double e) { return below(e, leaving); });
            std::size_t to = prefixLength(sorted, count, [entered](double e) { return !after(entered, e); });
            // The place among the others, the leaving value taken out: one
            // less when it lies before (a value at most the entered one).
            if (to > from) {
                --to;
                std::memmove(sorted + from, sorted + from + 1, (to - from) * sizeof(double));
            } else {
                std::memmove(sorted + to + 1, sorted + to, (from - to) * sizeof(double));
            }
            sorted[to] = entered;
        }
    }

    // The most values a run moves one by one; a window that moved on further
    // is sorted afresh, which then costs less.
    static constexpr std::size_t kOneByOne = 16;

    std::vector<double> sorted_;  // the values last handed over, ascending, not-a-numbers last
    std::vector<double> taken_;   // the same values, newest first
    std::int64_t newest_ = 0;
    bool kept_ = false;  // sorted_ and taken_ hold a window
};

}  // namespace oscillator
