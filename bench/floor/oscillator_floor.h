// The floor kernels' oscillator arithmetic on flat arrays: the oscillator
// step (log return, volatility, strengths, oscillator, histogram and its
// peak-out level) and the significance test of the histogram peaks, the same
// operations in the same order as the libraries, with nothing around them.
//
// A kernel is fed bars 1, 2, 3 ... in order, one computation per bar, the
// way a script drives a library with one CALC per bar: the bar at position
// n - 1 (stage n) is computed once bar n + 1 has arrived. Prices are positive
// finite numbers (every series the benchmark measures); the kernels do not
// handle anything else.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/float_log.h"
#include "oscillator/oscillator_step.h"

namespace floorkernel {

struct OscillatorSettings {
    std::int32_t minLength;
    std::int32_t maxLength;
    float scale;
    float deviations;
    float floor;
};

// Makes every column hold at least n values, the new ones zero.
template <class... Columns>
void growColumns(std::size_t n, Columns&... columns) {
    (columns.resize(std::max(n, columns.size())), ...);
}

// The values of the latest positions of a column that is read only a short
// way back: position p sits at p modulo a power of two at least `reach`
// apart, so that a position is readable until the one `reach` later is
// written. Every value is also kept one power of two further on, so that
// any `reach` consecutive positions lie in one run of memory. Every slot
// starts at zero, as a column's values do.
class RecentColumn {
public:
    explicit RecentColumn(std::size_t reach) {
        std::size_t size = 64;
        while (size < reach) size *= 2;
        values_.assign(2 * size, 0.0f);
        mask_ = size - 1;
    }
    void set(std::size_t p, float x) {
        values_[p & mask_] = x;
        values_[(p & mask_) + mask_ + 1] = x;
    }
    float operator[](std::size_t p) const { return values_[p & mask_]; }
    // The values of positions p, p + 1, ... (up to `reach` of them) in a row.
    const float* from(std::size_t p) const { return &values_[p & mask_]; }

private:
    std::vector<float> values_;
    std::size_t mask_;
};

// The stored fields: the highs and lows of every position (read at any
// earlier swing), the series a kernel reads back far kept for every
// position, and the rest only for the latest positions. `count` values are
// stored.
struct OscillatorColumns {
    // The series a kernel keeps for every position.
    struct Kept {
        bool oscillator = false, histogram = false;
    };

    // `reach`: how far back any recent column is read.
    OscillatorColumns(Kept kept, std::size_t reach)
        : kept(kept),
          open(reach),
          close(reach),
          up(reach),
          down(reach),
          oscillator(reach),
          histogram(reach),
          histogramAbs(reach),
          level(reach),
          lowLevel(reach) {}

    Kept kept;
    std::vector<float> high, low;
    std::vector<float> allOscillator, allHistogram;  // sized only where kept
    RecentColumn open, close, up, down, oscillator, histogram, histogramAbs, level, lowLevel;
    std::size_t count = 0;

    std::size_t capacity() const { return high.size(); }
    void reserve(std::size_t n) {
        growColumns(n, high, low);
        if (kept.oscillator) growColumns(n, allOscillator);
        if (kept.histogram) growColumns(n, allHistogram);
    }
    void append(float o, float h, float l, float c) {
        if (count == high.size()) reserve(2 * count + 64);
        open.set(count, o);
        high[count] = h;
        low[count] = l;
        close.set(count, c);
        ++count;
    }
};

// sqrt(L) in float32 for the look-back lengths, with its reciprocal in
// double for ranking the lengths by their bounds.
struct LengthRoots {
    std::vector<float> root;
    std::vector<double> reciprocal;
    explicit LengthRoots(std::int32_t longest) {
        for (std::int32_t l = 0; l <= std::max(longest, 0); ++l) {
            root.push_back(std::sqrt(static_cast<float>(l)));
            reciprocal.push_back(1.0 / static_cast<double>(root.back()));
        }
    }
};

// The prices a sliding minimum (or maximum) keeps over the look-back
// window: each lower (higher) than every price nearer the window end, oldest
// first. These are exactly the lengths whose move can be the largest.
template <bool Lowest>
class KeptPrices {
public:
    explicit KeptPrices(std::size_t longest) {
        std::size_t size = 1;
        while (size < longest + 2) size *= 2;
        positions_.resize(size);
        prices_.resize(size);
        quotients_.resize(size);
        lengths_.resize(size);
        mask_ = size - 1;
    }
    // Takes in the price at the window's near end and drops those before its
    // far end.
    void slide(std::int64_t position, float price, std::int64_t farthest) {
        while (tail_ != head_ && !(Lowest ? prices_[(tail_ - 1) & mask_] < price : prices_[(tail_ - 1) & mask_] > price)) {
            --tail_;
        }
        positions_[tail_ & mask_] = position;
        prices_[tail_ & mask_] = price;
        ++tail_;
        while (head_ != tail_ && positions_[head_ & mask_] < farthest) ++head_;
    }
    // The oldest kept price: the lowest (highest) of the window.
    float front() const { return prices_[head_ & mask_]; }

    // The largest of ln(quotient(price)) / sqrt(L) over the kept prices,
    // L = w - position: the length with the largest bound
    // (quotient - 1) / sqrt(L) first, and the logarithm taken only where the
    // bound shows that a length can still raise the maximum (the maximum does
    // not depend on the order).
    template <class Quotient>
    float largestMove(std::int64_t w, const LengthRoots& roots, Quotient&& quotient) {
        if (head_ == tail_) return 0.0f;
        // Each kept price's quotient and length, formed once.
        const std::size_t count = tail_ - head_;
        std::size_t first = 0;
        double firstBound = -HUGE_VAL;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = (head_ + k) & mask_;
            quotients_[k] = quotient(prices_[i]);
            lengths_[k] = static_cast<std::size_t>(w - positions_[i]);
            const double b = (static_cast<double>(quotients_[k]) - 1.0) * roots.reciprocal[lengths_[k]];
            if (b > firstBound) {
                firstBound = b;
                first = k;
            }
        }
        float best = 0.0f;
        const auto raise = [&](std::size_t k) {
            constexpr double kMargin = 1.0 + 1.0 / 65536.0;
            const float root = roots.root[lengths_[k]];
            const float q = quotients_[k];
            const double x = static_cast<double>(q);
            if (root > 0.0f) {
                // ln q <= q - 1, and for q > 1 the closer ln q <= (q - 1) / sqrt(q).
                const double limit = static_cast<double>(best) * static_cast<double>(root);
                if (!((x - 1.0) * kMargin > limit)) return;
                if (best > 0.0f && !((x - 1.0) * kMargin > limit * std::sqrt(x))) return;
            }
            const float v = frame::floatLog(q) / root;
            if (v > best) best = v;
        };
        raise(first);
        for (std::size_t k = 0; k < count; ++k) {
            if (k != first) raise(k);
        }
        return best;
    }

private:
    std::vector<std::int64_t> positions_;
    std::vector<float> prices_;
    std::vector<float> quotients_;     // scratch of largestMove()
    std::vector<std::size_t> lengths_;
    std::size_t mask_ = 0;
    std::size_t head_ = 0, tail_ = 0;
};

// The oscillator step of stage n (the bar at position n - 1), its results
// written into the columns. `histogramMode` selects the histogram and its
// single peak-out level; otherwise the absolute oscillator and its two levels
// are kept in histogramAbs (the absolute value), level and lowLevel.
class OscillatorStep {
public:
    explicit OscillatorStep(const OscillatorSettings& s)
        : s_(s),
          roots_(s.maxLength),
          longest_(static_cast<std::size_t>(std::max(s.maxLength, 0)) + 1),
          lows_(longest_),
          highs_(longest_) {}

    // The part of stage n that reads only prices: the log return, the
    // volatility, their mean and the largest moves. A kernel may run it as
    // soon as the bar at position n - 1 is stored, ahead of the stages still
    // to come (its chain of operations then overlaps their work); run() runs
    // it first where the kernel has not.
    void prepare(const OscillatorColumns& c, std::int32_t n) {
        prepared_ = n;
        const std::size_t cur = static_cast<std::size_t>(n - 1);
        const std::size_t w = cur;
        const float r = frame::floatLog(c.close[cur] / c.close[cur - 1]);
        logReturn_.set(cur, r);
        if (n < oscillator::Stages::volatility) return;

        const float* returns = logReturn_.from(w - 8);
        float sum = r;
        for (std::size_t p = 0; p < 8; ++p) sum += returns[p];
        const float mean = sum / 9.0f;
        float squares = (r - mean) * (r - mean);
        for (std::size_t p = 0; p < 8; ++p) {
            const float d = returns[p] - mean;
            squares += d * d;
        }
        const float v = static_cast<float>(std::sqrt(static_cast<double>(squares) / 9.0));
        volatility_.set(cur, v);
        if (n < oscillator::Stages::strengths) return;

        // Strengths: only lows below every nearer low (highs above every
        // nearer high) can hold the largest move; the window's near end is
        // w - minLength, its far end w - min(maxLength, w).
        const float high = c.high[cur];
        const float low = c.low[cur];
        const std::int64_t first = std::max(s_.minLength, 0);
        const std::int64_t last = std::min<std::int64_t>(s_.maxLength, static_cast<std::int64_t>(w));
        const std::int64_t nearest = static_cast<std::int64_t>(w) - first;
        const std::int64_t farthest = static_cast<std::int64_t>(w) - last;
        for (; next_ <= nearest; ++next_) {
            lows_.slide(next_, c.low[static_cast<std::size_t>(next_)], farthest);
            highs_.slide(next_, c.high[static_cast<std::size_t>(next_)], farthest);
        }
        const auto iw = static_cast<std::int64_t>(w);
        upMove_ = lows_.largestMove(iw, roots_, [high](float kept) { return high / kept; });
        downMove_ = highs_.largestMove(iw, roots_, [low](float kept) { return kept / low; });

        const float* volatility = volatility_.from(w - 29);
        float volatilities = v;
        for (std::size_t p = 0; p < 29; ++p) volatilities += volatility[p];
        meanVolatility_ = volatilities / 30.0f;
    }

    // Returns the absolute value of the step's series (histogram or
    // oscillator), 0.0 before its stage. `EveryLevel`: the peak-out levels
    // are formed and stored for every bar; otherwise level() forms them for
    // the bars whose level is read.
    template <bool Histogram, bool EveryLevel>
    float run(OscillatorColumns& c, std::int32_t n) {
        if (prepared_ != n) prepare(c, n);
        if (n < oscillator::Stages::strengths) return 0.0f;
        const std::size_t cur = static_cast<std::size_t>(n - 1);
        const std::size_t w = cur;
        float upStrength = c.up[cur - 1];
        float downStrength = c.down[cur - 1];
        if (meanVolatility_ != 0.0f) {
            upStrength = upMove_ / meanVolatility_;
            downStrength = downMove_ / meanVolatility_;
        }
        c.up.set(cur, upStrength);
        c.down.set(cur, downStrength);
        const float smoothedUp = (c.up[cur - 1] + upStrength + c.up[cur - 2]) / 3.0f;
        const float smoothedDown = (c.down[cur - 1] + downStrength + c.down[cur - 2]) / 3.0f;
        const float o = (smoothedUp - smoothedDown) * s_.scale;
        c.oscillator.set(cur, o);
        if (c.kept.oscillator) c.allOscillator[cur] = o;

        float a;
        if constexpr (Histogram) {
            if (n < oscillator::Stages::histogram) return 0.0f;
            const float* oscillators9 = c.oscillator.from(w - 8);
            float oscillators = o;
            for (std::size_t p = 0; p < 8; ++p) oscillators += oscillators9[p];
            const float h = o - oscillators / 9.0f;
            a = h >= 0.0f ? h : -h;
            c.histogram.set(cur, h);
            if (c.kept.histogram) c.allHistogram[cur] = h;
            c.histogramAbs.set(cur, a);
        } else {
            a = o > 0.0f ? o : -o;
            c.histogramAbs.set(cur, a);
        }
        if constexpr (EveryLevel) {
            float low;
            c.level.set(cur, level<Histogram>(c, cur, &low));
            c.lowLevel.set(cur, low);
        }
        return a;
    }

    // The peak-out level of position p (once its step has run) from the
    // absolute values of the bars before it, and through `low` the lower
    // level (oscillator mode); both 0 before the peak-out level's stage, where the step forms
    // none.
    template <bool Histogram>
    float level(const OscillatorColumns& c, std::size_t p, float* low = nullptr) const {
        const std::int64_t n = static_cast<std::int64_t>(p) + 1;
        if (low != nullptr) *low = 0.0f;
        if (n < oscillator::Stages::peakOutLevel) return 0.0f;
        const std::int64_t k = Histogram ? std::min<std::int64_t>(n - 48, 54) : std::min<std::int64_t>(n - 49, 49);
        const float a = c.histogramAbs[p];
        const float count = static_cast<float>(k + 1);
        const std::size_t earlier = static_cast<std::size_t>(k);
        const float* values = c.histogramAbs.from(p - earlier);
        float total = a;
        for (std::size_t i = 0; i < earlier; ++i) total += values[i];
        const float mu = total / count;
        float spread = (a - mu) * (a - mu);
        for (std::size_t i = 0; i < earlier; ++i) {
            const float d = values[i] - mu;
            spread += d * d;
        }
        const float sigma = std::sqrt(spread / count);
        const float level = sigma * s_.deviations + mu;
        const float floor = s_.floor;
        if (!Histogram && low != nullptr) *low = level > floor ? floor : level;
        return floor > level ? floor : level;
    }

    float floor() const { return s_.floor; }

private:
    OscillatorSettings s_;
    LengthRoots roots_;
    std::size_t longest_;
    KeptPrices<true> lows_;
    KeptPrices<false> highs_;
    std::int64_t next_ = 0;  // the next position the kept prices take in
    // What prepare() leaves for run(): the stage, its largest moves and mean
    // volatility, and the log returns and volatilities of the latest bars.
    std::int32_t prepared_ = 0;
    float upMove_ = 0.0f, downMove_ = 0.0f, meanVolatility_ = 0.0f;
    RecentColumn logReturn_{64}, volatility_{64};
};

// |x - y| over the larger of the two (or of their magnitudes), in float32.
template <bool Magnitude = false>
inline float relativeDifference(float x, float y) {
    const float u = Magnitude ? std::fabs(x) : x;
    const float v = Magnitude ? std::fabs(y) : y;
    return std::fabs(x - y) / (u < v ? v : u);
}

// 3 x height as int32 arithmetic that wraps, taken as float32.
inline float tripleHeight(std::int32_t height) {
    const std::uint32_t product = static_cast<std::uint32_t>(height) * 3u;
    const std::int64_t wrapped = product <= 0x7FFFFFFFu ? static_cast<std::int64_t>(product)
                                                        : static_cast<std::int64_t>(product) - 0x100000000LL;
    return static_cast<float>(wrapped);
}

// The shape part of the peak test on the absolute values: the current bar
// a, the candidate f and the two before it g, l, and m four bars before the
// current one. True when the candidate is a top.
template <bool Magnitude = false>
bool peakShape(float a, float f, float g, float l, float m) {
    const auto diff = [](float x, float y) { return floorkernel::relativeDifference<Magnitude>(x, y); };
    if (diff(a, f) < 0.001f) return false;
    const bool singleTop = f > g && f > a;
    const bool flatTwo = f > l && f > a && diff(f, g) < 0.001f;
    const bool flatThree = f > m && g > m && l > m && f > a && g > a && l > a && diff(f, g) < 0.001f &&
                           diff(f, l) < 0.001f && diff(g, l) < 0.001f;
    return singleTop || flatTwo || flatThree;
}

// Depth acceptance of a top; `minPeakHeight` (merta) adds the absolute rule
// and the magnitude divisor.
template <bool Magnitude = false>
bool acceptPeak(float f, float g, float l, float m, float a, float depth, const std::int32_t* minPeakHeight) {
    const auto diff = [](float x, float y) { return floorkernel::relativeDifference<Magnitude>(x, y); };
    const bool shallowByHeight = minPeakHeight != nullptr && tripleHeight(*minPeakHeight) > f - l;
    if (!(depth > (f - l) / (2.0f * f)) && !shallowByHeight) return true;
    const float required = depth > 0.02f ? depth * 1.2f : 0.02f;
    const bool dropsByHeight = minPeakHeight == nullptr || f - g >= static_cast<float>(*minPeakHeight);
    if ((f - g) / f >= required && dropsByHeight) return true;
    return diff(f, g) <= 0.001f && diff(f, l) <= 0.001f &&
           diff(g, l) <= 0.001f && f > a && l > m && !(depth > (g - m) / (2.0f * f));
}

// The significance test of the histogram peaks over the W absolute values
// before the current bar: their running mean and spread in newest-first
// order, their median from a window kept sorted as it slides, and the level
// carried from run to run.
class Significance {
public:
    Significance(std::int32_t window, double minPeakHistogram) : window_(window), min_(minPeakHistogram) {
        sorted_.reserve(static_cast<std::size_t>(std::max(window, 0)));
    }

    bool appliesAt(std::int32_t n) const { return n > window_; }

    // `absValues` holds |histogram| by position; the window is positions
    // n - W - 1 ... n - 2, and the window of the run before must still be
    // readable (its reach is at least 2W + 2).
    bool run(const RecentColumn& absValues, std::int32_t n) {
        const std::int64_t count = window_;
        const std::int64_t newest = std::int64_t{n} - 2;
        if (count < 1 || newest - count + 1 < 0) return false;
        slide(absValues, newest - count + 1, newest);

        const double x = static_cast<double>(count - 1) * 0.5;
        const std::int64_t i = static_cast<std::int64_t>(x);
        const double lower = sorted_[static_cast<std::size_t>(i)];
        double median = lower;
        if (i + 1 < count) {
            const double t = x - static_cast<double>(i);
            median = (1.0 - t) * lower + t * static_cast<double>(sorted_[static_cast<std::size_t>(i + 1)]);
        }
        // The level is median - spread * (the level before), at least 0. The
        // spread's running mean and sum of squares are a chain of divisions,
        // formed only where the level needs their value: a level before of 0
        // leaves the median (spread * 0 is a zero, and subtracting it changes
        // only a median of -0), and a product that surely exceeds the median
        // leaves 0.
        double level;
        if (level_ == 0.0 && !std::signbit(median)) {
            level = median;
        } else if (level_ > 0.0 && surelyAbove(absValues, newest, median / level_)) {
            level = 0.0;
        } else {
            level = median - exactSpread(absValues, newest) * level_;
        }
        if (level < 0.0) level = 0.0;
        level_ = level == level ? level : 0.0;
        const double candidate = static_cast<double>(absValues[static_cast<std::size_t>(newest)]);
        return candidate > level && candidate > min_;
    }

private:
    // The spread of the window, newest value first, as the level takes it.
    double exactSpread(const RecentColumn& v, std::int64_t newest) const {
        const std::int64_t count = window_;
        const float* values = v.from(static_cast<std::size_t>(newest - count + 1));
        double mean = 0.0;
        double m2 = 0.0;
        for (std::int64_t k = 1; k <= count; ++k) {
            const double x = static_cast<double>(values[count - k]);
            const double delta = x - mean;
            mean = mean + delta / static_cast<double>(k);
            m2 = m2 + (x - mean) * delta;
        }
        return std::sqrt(m2 / static_cast<double>(count));
    }

    // Whether the exact spread surely exceeds `bound`: the spread from two
    // plain passes lies within a few units in 10^9 of it wherever the values
    // are not nearly all equal (a spread of at least 10^-3 times the mean),
    // so a margin of 10^-6 settles the comparison; elsewhere the answer is
    // no, and the exact spread is formed.
    bool surelyAbove(const RecentColumn& v, std::int64_t newest, double bound) const {
        const std::size_t count = static_cast<std::size_t>(window_);
        const float* values = v.from(static_cast<std::size_t>(newest) + 1 - count);
        double s[4] = {0.0, 0.0, 0.0, 0.0};
        std::size_t k = 0;
        for (; k + 4 <= count; k += 4) {
            for (std::size_t j = 0; j < 4; ++j) s[j] += static_cast<double>(values[k + j]);
        }
        for (; k < count; ++k) s[0] += static_cast<double>(values[k]);
        const double mean = (s[0] + s[1] + s[2] + s[3]) / static_cast<double>(count);
        double q[4] = {0.0, 0.0, 0.0, 0.0};
        for (k = 0; k + 4 <= count; k += 4) {
            for (std::size_t j = 0; j < 4; ++j) {
                const double d = static_cast<double>(values[k + j]) - mean;
                q[j] += d * d;
            }
        }
        for (; k < count; ++k) {
            const double d = static_cast<double>(values[k]) - mean;
            q[0] += d * d;
        }
        const double variance = (q[0] + q[1] + q[2] + q[3]) / static_cast<double>(count);
        if (!(variance >= 1e-6 * mean * mean)) return false;
        return std::sqrt(variance) * (1.0 - 1e-6) > bound;
    }

    // Brings the sorted window to positions first ... last.
    void slide(const RecentColumn& v, std::int64_t first, std::int64_t last) {
        const auto value = [&](std::int64_t p) { return v[static_cast<std::size_t>(p)]; };
        if (sorted_.empty() || first > last_ || first < first_) {
            sorted_.clear();
            for (std::int64_t p = first; p <= last; ++p) sorted_.push_back(value(p));
            std::sort(sorted_.begin(), sorted_.end());
        } else {
            // The place of a value is found by counting (the lower and upper
            // bound of a binary search, without its unpredictable branches).
            for (std::int64_t p = first_; p < first; ++p) {
                const float x = value(p);
                std::size_t below = 0;
                for (const float e : sorted_) below += e < x ? 1 : 0;
                sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(below));
            }
            for (std::int64_t p = last_ + 1; p <= last; ++p) {
                const float x = value(p);
                std::size_t notAbove = 0;
                for (const float e : sorted_) notAbove += x < e ? 0 : 1;
                sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(notAbove), x);
            }
        }
        first_ = first;
        last_ = last;
    }

    std::int32_t window_;
    double min_;
    double level_ = 0.0;
    std::vector<float> sorted_;  // the window's values, in order
    std::int64_t first_ = 0;
    std::int64_t last_ = -1;
};

}  // namespace floorkernel
