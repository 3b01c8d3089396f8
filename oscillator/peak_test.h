// The peak test: recognises a peak of the absolute histogram (zorvi) or of
// the absolute oscillator (merta) one bar after it happened, and records the
// bar number of an accepted peak as the latest positive or negative peak.
//
// With a the absolute value just computed for the current bar (position
// n - 1, not yet stored), f, g, l the stored absolute values of the
// candidate bar p1 and the two bars before it, and m that of position n - 5:
//
// 1. the current bar within 0.1 % of the candidate gives no peak;
// 2. the candidate is a single top (f above g and a), a flat top over two
//    bars (f above l and a, f and g within 0.1 %) or a flat top over three
//    bars (f, g, l above m and a and within 0.1 % of each other);
// 3. depth acceptance: a candidate whose fall to the bar two back is shallow
//    must show a relative drop to the bar one back, or be a flat top that
//    stands above the bar at n - 5; merta's minimum height adds an absolute
//    rule to both sides of that choice;
// 4. zorvi's significance test (below) runs for every candidate, accepted or
//    not, once n exceeds its window; failing it gives no peak;
// 5. an accepted peak is positive when the signed value stored at position
//    n - 2 is above 0.0, else negative (0.0 included), and its bar number
//    n - 1 becomes posPeakBar or negPeakBar.
//
// The significance test keeps, between bars, the level its last run
// computed: the next run takes that level as the multiplier of the spread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "frame/bar_series.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/window_median.h"

namespace oscillator {

struct SignificanceOptions {
    std::int32_t window;      // W: the bars the test looks back over (zorvi: strengthMaxLength)
    double minPeakHistogram;  // the smallest |histogram| a significant peak shows
};

struct PeakOptions {
    float minPeakDepth = 0.0f;
    // merta: the absolute height a shallow candidate must rise by. Three
    // times it (an int32 product) is the fall to the bar two back below
    // which the candidate counts as shallow.
    std::optional<std::int32_t> minPeakHeight;
    // zorvi: the significance test.
    std::optional<SignificanceOptions> significance;
    // merta: relative differences divide by the larger magnitude of the two
    // values rather than the larger value. The values compared are absolute
    // values, so both divisors agree; the choice is kept explicit.
    bool magnitudeDivisor = false;
};

// zorvi's options and merta's.
inline PeakOptions histogramPeakOptions(float minPeakDepth, std::int32_t strengthMaxLength, double minPeakHistogram) {
    PeakOptions o;
    o.minPeakDepth = minPeakDepth;
    o.significance = SignificanceOptions{strengthMaxLength, minPeakHistogram};
    return o;
}

inline PeakOptions oscillatorPeakOptions(float minPeakDepth, std::int32_t minPeakHeight) {
    PeakOptions o;
    o.minPeakDepth = minPeakDepth;
    o.minPeakHeight = minPeakHeight;
    o.magnitudeDivisor = true;
    return o;
}

// |x - y| over the larger of the two (or of their magnitudes), in float32.
inline float relativeDifference(float x, float y, bool magnitudeDivisor) {
    const float u = magnitudeDivisor ? std::fabs(x) : x;
    const float v = magnitudeDivisor ? std::fabs(y) : y;
    return std::fabs(x - y) / (u < v ? v : u);
}

// 3 x height as int32 arithmetic that wraps on overflow, taken as float32.
// The product is formed modulo 2^32 in unsigned arithmetic (a plain int32
// product that overflows would be undefined) and read back as a signed
// value.
inline float tripleHeight(std::int32_t height) {
    const std::uint32_t product = static_cast<std::uint32_t>(height) * 3u;
    const std::int64_t wrapped = product <= 0x7FFFFFFFu ? static_cast<std::int64_t>(product)
                                                        : static_cast<std::int64_t>(product) - 0x100000000LL;
    return static_cast<float>(wrapped);
}

namespace detail {

// The stored signed value of the mode's series.
template <OscillatorMode Mode, class Record>
float storedSigned(const Record& r) {
    if constexpr (Mode == OscillatorMode::Histogram) {
        return r.histogram;
    } else {
        return r.oscillator;
    }
}

}  // namespace detail

// The significance test over the W stored |histogram| values before the
// current bar, positions n - 2 down to n - W - 1: their median less the
// current level times their population deviation, floored at 0, becomes the
// new level; the candidate at n - 2 passes when its |histogram| is above the
// new level and above minPeakHistogram.
class SignificanceTest {
public:
    explicit SignificanceTest(const SignificanceOptions& options) : options_(options) {}

    // The test runs for stage n only when n exceeds the window.
    bool appliesAt(std::int32_t n) const { return n > options_.window; }

    // Runs the test for stage n and updates the level. A window below 1 has
    // no values to judge by: the test fails and the level stays.
    template <OscillatorMode Mode, class Record>
    bool run(const frame::BarSeries<Record>& series, std::int32_t n) {
        if (!holdsWindow(series, n)) return false;
        const std::int64_t count = options_.window;
        const std::int64_t newest = static_cast<std::int64_t>(n) - 2;

        // Collection order (newest first) for the running mean and spread;
        // the sorted window takes the same buffer for the median.
        values_.resize(static_cast<std::size_t>(count));
        {
            // Read chunk by chunk, oldest first, into newest-first order.
            std::size_t slot = static_cast<std::size_t>(count);
            series.forEach(static_cast<std::size_t>(newest - count + 1), static_cast<std::size_t>(newest) + 1,
                           [&](const Record& r) {
                               values_[--slot] = static_cast<double>(std::fabs(detail::storedSigned<Mode>(r)));
                           });
        }
        window_.update(values_, newest);
        const double median = window_.median();

        // The level is median - spread * (the level before), floored at 0.
        // The spread (a chain of divisions) is formed only where the level
        // needs its value. With every value finite the spread is a finite
        // number of at least 0: a level before of 0 then leaves the median
        // (spread * 0 is a zero, and subtracting it changes only a median of
        // -0), and a product that surely exceeds the median leaves 0. A
        // value that is a not-a-number or an infinity makes the spread, and
        // with it the level, a not-a-number; the plain computation shows it.
        double level;
        if (level_ == 0.0 && window_.finite() && !std::signbit(median)) {
            level = median;
        } else if (level_ > 0.0 && spreadSurelyAbove(median / level_)) {
            level = 0.0;
        } else {
            level = median - spread() * level_;
        }
        if (level < 0.0) level = 0.0;
        // A level that is not a number (a price that was not one is still in
        // the window) passes no candidate, but is kept as 0: as the
        // multiplier of every later level it would otherwise pass no peak
        // again, long after the bad price has left the window.
        level_ = level == level ? level : 0.0;

        const double candidate = std::fabs(static_cast<double>(detail::storedSigned<Mode>(series[static_cast<std::size_t>(newest)])));
        return candidate > level && candidate > options_.minPeakHistogram;
    }

    // Sizes the buffer a run for stage n fills, so that the run allocates
    // nothing.
    template <class Record>
    void makeRoom(const frame::BarSeries<Record>& series, std::int32_t n) {
        if (!holdsWindow(series, n)) return;
        values_.resize(static_cast<std::size_t>(options_.window));
        window_.reserve(static_cast<std::size_t>(options_.window));
    }

    double level() const { return level_; }
    const SignificanceOptions& options() const { return options_; }

private:
    // The population deviation of the window, its running mean and M2 taken
    // in collection order (newest first). Seldom needed (see run()), so kept
    // out of line.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    double spread() const {
        const std::size_t count = values_.size();
        double mean = 0.0;
        double m2 = 0.0;
        for (std::size_t k = 1; k <= count; ++k) {
            const double x = values_[k - 1];
            const double delta = x - mean;
            mean = mean + delta / static_cast<double>(k);
            m2 = m2 + (x - mean) * delta;
        }
        return std::sqrt(m2 / static_cast<double>(count));
    }

    // Whether spread() surely exceeds `bound`, from the sorted window alone.
    // With the n values in order x[0] <= ... <= x[n - 1] and k = n / 4, the
    // k lowest have a mean of at most x[k - 1] and the k highest one of at
    // least x[n - k]; the spread between these two groups and the rest is
    // part of the variance, so the variance is at least k D^2 / (2n) with
    // D = x[n - k] - x[k - 1]. Where D is at least 10^-3 of the largest
    // value (so the mean, at most that value, is within 4 x 10^3 deviations
    // of 0), the running mean and M2 give the deviation within a few times
    // W x 4 x 10^3 units of rounding, under 10^-8 of it for the windows this
    // shortcut takes: the margin of 10^-6 settles the comparison, and with
    // it the sign of median - spread x level, whose product then exceeds
    // the median. Elsewhere (a window of fewer than 4 or more than 4096
    // values, nearly equal values, a value that is no finite number) the
    // answer is no, and the spread is formed.
    bool spreadSurelyAbove(double bound) const {
        const std::size_t count = window_.size();
        if (count < 4 || count > kLongestEstimatedWindow || !window_.finite()) return false;
        const std::size_t k = count / 4;
        const double gap = window_.smallest(count - k) - window_.smallest(k - 1);
        if (!(gap >= 1e-3 * window_.smallest(count - 1))) return false;
        const double deviation = gap * std::sqrt(static_cast<double>(k) / (2.0 * static_cast<double>(count)));
        return deviation * (1.0 - 1e-6) > bound;
    }
    static constexpr std::size_t kLongestEstimatedWindow = 4096;

    // Whether the series holds the W records before stage n.
    template <class Record>
    bool holdsWindow(const frame::BarSeries<Record>& series, std::int32_t n) const {
        const std::int64_t count = options_.window;
        const std::int64_t newest = static_cast<std::int64_t>(n) - 2;
        return count >= 1 && series.holds(newest - count + 1) && series.holds(newest);
    }

    SignificanceOptions options_;
    double level_ = 0.0;  // before the first run: the median alone sets the first level
    std::vector<double> values_;  // the window, newest first
    // The window's values in order for the median, interpolated between the
    // order statistics around (W - 1) / 2 as a sort would give them
    // (window_median.h).
    SortedWindow window_;
};

class PeakTest {
public:
    explicit PeakTest(const PeakOptions& options) : options_(options) {
        if (options.significance) significance_.emplace(*options.significance);
    }

    // The peak test for stage n: a is the absolute value just computed for
    // position n - 1, p1 the candidate's position (the bar before the one
    // computed). Returns +1 (positive peak), -1 (negative) or 0 (none) and
    // records the bar number of an accepted peak in the state. Positions the
    // series does not hold give no peak.
    template <OscillatorMode Mode, class Record>
    std::int32_t run(const frame::BarSeries<Record>& series, float a, std::int32_t p1, std::int32_t n,
                     DivergenceState& state) {
        detail::requireFields<Mode, Record>();
        const std::int64_t b = p1;
        const std::int64_t signedAt = static_cast<std::int64_t>(n) - 2;
        const std::int64_t fifthBack = static_cast<std::int64_t>(n) - 5;
        if (!series.holds(b) || !series.holds(b - 2) || !series.holds(signedAt) || !series.holds(fifthBack)) return 0;
        auto absolute = [&](std::int64_t p) { return detail::storedAbsolute<Mode>(series[static_cast<std::size_t>(p)]); };
        const float f = absolute(b);
        const float g = absolute(b - 1);
        const float l = absolute(b - 2);
        const float m = absolute(fifthBack);

        if (diff(a, f) < 0.001f) return 0;
        const bool singleTop = f > g && f > a;
        const bool flatTwo = f > l && f > a && diff(f, g) < 0.001f;
        const bool flatThree = f > m && g > m && l > m && f > a && g > a && l > a && diff(f, g) < 0.001f &&
                               diff(f, l) < 0.001f && diff(g, l) < 0.001f;
        if (!singleTop && !flatTwo && !flatThree) return 0;

        const bool accepted = accept(f, g, l, m, a);
        if (significance_ && significance_->appliesAt(n) && !significance_->run<Mode>(series, n)) return 0;
        if (!accepted) return 0;

        if (detail::storedSigned<Mode>(series[static_cast<std::size_t>(signedAt)]) > 0.0f) {
            state.posPeakBar = n - 1;
            return 1;
        }
        state.negPeakBar = n - 1;
        return -1;
    }

    // Makes the allocations a run for stage n can need (zorvi's significance
    // buffer) before the run changes anything.
    template <class Record>
    void makeRoom(const frame::BarSeries<Record>& series, std::int32_t n) {
        if (significance_) significance_->makeRoom(series, n);
    }

    const PeakOptions& options() const { return options_; }
    // The significance test's state (zorvi); none without the test.
    const SignificanceTest* significance() const { return significance_ ? &*significance_ : nullptr; }

private:
    float diff(float x, float y) const { return relativeDifference(x, y, options_.magnitudeDivisor); }

    // Depth acceptance. A candidate is accepted at once unless its fall to
    // the bar two back is shallow: relative to twice its height below
    // minPeakDepth or, with a minimum height, below three times that height.
    // A shallow candidate needs a relative drop to the bar one back of at
    // least 2 % (or 1.2 x minPeakDepth when that is deeper) and, with a
    // minimum height, an absolute drop of that height; failing that, only a
    // flat top over three bars that stands above the bar at n - 5 passes.
    bool accept(float f, float g, float l, float m, float a) const {
        const float depth = options_.minPeakDepth;
        const bool shallowByHeight = options_.minPeakHeight && tripleHeight(*options_.minPeakHeight) > f - l;
        if (!(depth > (f - l) / (2.0f * f)) && !shallowByHeight) return true;
        const float required = depth > 0.02f ? depth * 1.2f : 0.02f;
        const bool dropsByHeight = !options_.minPeakHeight || f - g >= static_cast<float>(*options_.minPeakHeight);
        if ((f - g) / f >= required && dropsByHeight) return true;
        return diff(f, g) <= 0.001f && diff(f, l) <= 0.001f && diff(g, l) <= 0.001f && f > a && l > m &&
               !(depth > (g - m) / (2.0f * f));
    }

    PeakOptions options_;
    std::optional<SignificanceTest> significance_;
};

}  // namespace oscillator
