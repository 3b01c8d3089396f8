// The strength search of the oscillator step: for one bar, the largest
// upward and downward log moves over a range of look-back lengths, each
// scaled by the square root of its length, with the logarithm taken only
// where it can change the result, and the candidates carried from one bar to
// the next. The results are those of trying every length in turn, bit for
// bit.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "frame/bar_series.h"
#include "frame/float_log.h"
#include "oscillator/oscillator_parameters.h"
#include "oscillator/price_ring.h"

namespace oscillator {

namespace detail {

// The look-back lengths of the strengths: from strengthMinLength, but not
// below 0 (a negative length never yields a strength), to the smaller of
// strengthMaxLength and w.
struct LengthRange {
    std::int64_t first;
    std::int64_t last;  // empty when first > last
};

inline LengthRange lengthRange(const OscillatorParameters& p, std::int64_t w) {
    return {std::max<std::int64_t>(p.strengthMinLength, 0), std::min<std::int64_t>(p.strengthMaxLength, w)};
}

// sqrt(L) in float32 for a look-back length L, with its reciprocal in
// double, from a table for the common lengths (the same correctly rounded
// roots the square root gives).
struct LengthRoot {
    float root;
    double reciprocal;  // for the bounds only, never for a result
};

inline LengthRoot computeRoot(std::int64_t length) {
    const float root = std::sqrt(static_cast<float>(length));
    return {root, 1.0 / static_cast<double>(root)};
}

class LengthRoots {
public:
    LengthRoots() : table_(tabled()) {}
    LengthRoot operator()(std::int64_t length) const {
        if (length >= 0 && length < kTabled) return table_[static_cast<std::size_t>(length)];
        return computeRoot(length);
    }
    // The table itself, where it holds every length up to `longest`
    // (lengths from 0); nullptr where it does not.
    const LengthRoot* tableUpTo(std::int64_t longest) const {
        return longest < kTabled ? table_.data() : nullptr;
    }

private:
    static constexpr std::int64_t kTabled = 1024;
    using Table = std::array<LengthRoot, kTabled>;
    static const Table& tabled() {
        static const Table table = [] {
            Table roots{};
            for (std::int64_t l = 0; l < kTabled; ++l) roots[static_cast<std::size_t>(l)] = computeRoot(l);
            return roots;
        }();
        return table;
    }
    const Table& table_;
};

// The strengths of one bar: the largest upward move, ln(high / low(L)) /
// sqrt(L), and the largest downward move, ln(high(L) / low) / sqrt(L), over
// the look-back lengths L, with high and low the bar's own prices and low(L),
// high(L) those of the record L positions before the window end. Each
// quotient, logarithm and division is float32; a move is 0.0 when no length
// gives a value above 0.0 (values that are not numbers never count).
struct Moves {
    float up = 0.0f;
    float down = 0.0f;
};

// Every length tried in turn, as the formula reads: the plain computation,
// taken where a price is not a positive finite number.
template <class Stored>
Moves plainMoves(const LengthRange& lengths, float high, float low, Stored&& stored) {
    const LengthRoots roots;
    Moves best;
    for (std::int64_t length = lengths.first; length <= lengths.last; ++length) {
        const auto& r = stored(length);
        const float root = roots(length).root;
        const float u = frame::floatLog(high / r.low) / root;
        const float d = frame::floatLog(r.high / low) / root;
        if (u > best.up) best.up = u;
        if (d > best.down) best.down = d;
    }
    return best;
}

// The largest of the values of a set of lengths, each value taken exactly or
// shown by the bound (x - 1) / sqrt(L) unable to raise the maximum (why the
// bound and its margin hold: oscillator/README.md, "Strength search").
class MaximumMove {
public:
    // Covers the float32 roundings of a value (less than 2^-22 of it) and
    // the double roundings of a bound many times over.
    static constexpr double kMargin = 1.0 + 1.0 / 65536.0;

    // The length's value, ln(quotient) / root, taken into `best` unless a
    // bound shows that it cannot raise it: first ln x <= x - 1; then, once
    // best is above 0 (so that only an x above 1 passes the first), the
    // closer ln x <= (x - 1) / sqrt(x), true for every x >= 1 (the two are
    // equal at 1, and the gap only grows), under the same margin (its square
    // root and product add a few units of 2^-53). The closer bound spares
    // most of the logarithms the first leaves. An infinite x, whose value is
    // infinite, is always taken.
    static void raise(float& best, float root, float quotient) {
        const double x = static_cast<double>(quotient);
        if (root > 0.0f) {
            const double limit = static_cast<double>(best) * static_cast<double>(root);
            if (!((x - 1.0) * kMargin > limit)) return;
            if (best > 0.0f && quotient < std::numeric_limits<float>::infinity() &&
                !((x - 1.0) * kMargin > limit * std::sqrt(x))) {
                return;
            }
        }
        const float v = frame::floatLog(quotient) / root;
        if (v > best) best = v;
    }

    // The bound that ranks a length: (quotient - 1) / root. It bounds the
    // value as the first test of raise() does: a bound b with
    // b * kMargin <= best shows the length unable to raise best (the
    // reciprocal and the product add a few units of 2^-53). For a root of 0
    // (length 0) the reciprocal is infinite: the bound is +inf where the
    // value is +inf (x above 1), and -inf or not a number where the value
    // is -inf or not a number, which never count.
    static double bound(const LengthRoot& root, float quotient) {
        return (static_cast<double>(quotient) - 1.0) * root.reciprocal;
    }

    explicit MaximumMove(const LengthRoots& roots) : roots_(roots) {}

    // A length that may hold the maximum, with its float32 quotient.
    void offer(std::int64_t length, float quotient) {
        if (count_ == kPending) settle();
        pending_[count_++] = {length, quotient};
    }

    float settle() {
        std::size_t first = 0;
        double firstBound = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < count_; ++i) {
            const double b = bound(roots_(pending_[i].length), pending_[i].quotient);
            if (b > firstBound) {
                firstBound = b;
                first = i;
            }
        }
        if (count_ > 0) take(pending_[first]);
        for (std::size_t i = 0; i < count_; ++i) {
            if (i != first) take(pending_[i]);
        }
        count_ = 0;
        return best_;
    }

private:
    struct Candidate {
        std::int64_t length;
        float quotient;
    };

    void take(const Candidate& c) { raise(best_, roots_(c.length).root, c.quotient); }

    static constexpr std::size_t kPending = 32;
    const LengthRoots& roots_;
    std::array<Candidate, kPending> pending_;
    std::size_t count_ = 0;
    float best_ = 0.0f;
};

// The strengths, with the logarithm taken only for the lows lower (highs
// higher) than every price closer to the window end; a window with a price
// that is no positive finite number is computed plainly (why the result is
// the plain one: oscillator/README.md, "Strength search").
template <class Stored>
Moves largestMoves(const LengthRange& lengths, float high, float low, Stored&& stored) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const auto ordinary = [](float price) { return price > 0.0f && price < kInfinity; };
    if (!ordinary(high) || !ordinary(low)) return plainMoves(lengths, high, low, stored);
    const LengthRoots roots;
    MaximumMove up(roots);
    MaximumMove down(roots);
    float lowest = kInfinity;
    float highest = 0.0f;
    for (std::int64_t length = lengths.first; length <= lengths.last; ++length) {
        const auto& r = stored(length);
        if (!ordinary(r.low) || !ordinary(r.high)) return plainMoves(lengths, high, low, stored);
        if (r.low < lowest) {
            lowest = r.low;
            up.offer(length, high / r.low);
        }
        if (r.high > highest) {
            highest = r.high;
            down.offer(length, r.high / low);
        }
    }
    return {up.settle(), down.settle()};
}

// The candidates of largestMoves carried from one bar to the next as a
// sliding minimum (maximum) keeps them, over records before the series' last
// one only; a window that does not follow on from the one before starts
// afresh (why the result is largestMoves': oscillator/README.md, "Strength
// search").
class StrengthCandidates {
public:
    template <class Record>
    Moves moves(const frame::BarSeries<Record>& series, std::int64_t w, const LengthRange& lengths, float high,
                float low) {
        const auto stored = [&](std::int64_t length) -> const Record& {
            return series[static_cast<std::size_t>(w - length)];
        };
        constexpr float kInfinity = std::numeric_limits<float>::infinity();
        const std::int64_t nearest = w - lengths.first;
        const std::int64_t farthest = w - lengths.last;
        if (lengths.first > lengths.last || !(high > 0.0f && high < kInfinity) || !(low > 0.0f && low < kInfinity) ||
            nearest + 1 >= static_cast<std::int64_t>(series.size())) {
            return largestMoves(lengths, high, low, stored);
        }
        advance(series, farthest, nearest);
        if (lastOdd_ >= farthest) return largestMoves(lengths, high, low, stored);
        return {largest(lows_, w, lengths.last, [high](float kept) { return high / kept; }),
                largest(highs_, w, lengths.last, [low](float kept) { return kept / low; })};
    }

    // Makes room for the candidates of any window of the series as it
    // stands, so that moves() allocates nothing until the series grows.
    template <class Record>
    void makeRoom(const frame::BarSeries<Record>& series, const OscillatorParameters& params) {
        const LengthRange lengths = lengthRange(params, static_cast<std::int64_t>(series.size()));
        if (lengths.first > lengths.last) return;
        const auto count = static_cast<std::size_t>(lengths.last - lengths.first + 1);
        lows_.reserve(count);
        highs_.reserve(count);
        if (bounds_.size() < count) bounds_.resize(count);
    }

private:
    using Ring = PriceRing;

    // The largest value among the kept candidates, as MaximumMove finds it
    // (the same maximum whatever the order): the candidate with the largest
    // bound first, then each other one where its bound lets it raise the
    // maximum. The bounds are formed once, in one pass; the few candidates
    // they do not settle are formed again where they are taken.
    template <class Quotient>
    float largest(const Ring& kept, std::int64_t w, std::int64_t longest, Quotient&& quotient) {
        const std::size_t count = kept.size();
        if (count == 0) return 0.0f;
        if (bounds_.size() < count) bounds_.resize(std::max(count, 2 * bounds_.size()));
        const LengthRoot* const table = roots_.tableUpTo(longest);
        const auto rootOf = [&](std::int64_t length) {
            return table != nullptr ? table[static_cast<std::size_t>(length)] : roots_(length);
        };
        std::size_t first = 0;
        double firstBound = -std::numeric_limits<double>::infinity();
        double secondBound = firstBound;  // at least every bound but the first's
        double* const bounds = bounds_.data();
        kept.forEach([&](const Ring::Kept& k, std::size_t i) {
            const double b = MaximumMove::bound(rootOf(w - k.position), quotient(k.price));
            bounds[i] = b;
            const double lower = b > firstBound ? firstBound : b;
            if (lower > secondBound) secondBound = lower;
            if (b > firstBound) {
                firstBound = b;
                first = i;
            }
        });
        float best = 0.0f;
        const auto take = [&](std::size_t i) {
            const Ring::Kept& k = kept[i];
            MaximumMove::raise(best, rootOf(w - k.position).root, quotient(k.price));
            return static_cast<double>(best);
        };
        double reached = take(first);
        if (!(secondBound * MaximumMove::kMargin > reached)) return best;  // no other can raise it
        bounds[first] = -std::numeric_limits<double>::infinity();  // taken
        for (std::size_t i = 0; i < count; ++i) {
            if (bounds[i] * MaximumMove::kMargin > reached) reached = take(i);
        }
        return best;
    }

    // Brings the kept positions to the window farthest ... nearest.
    template <class Record>
    void advance(const frame::BarSeries<Record>& series, std::int64_t farthest, std::int64_t nearest) {
        if (nearest + 1 < next_ || farthest < farthest_ || farthest > next_) {
            lows_.clear();
            highs_.clear();
            next_ = farthest;
            lastOdd_ = -1;
        }
        farthest_ = farthest;
        lows_.dropBefore(farthest);
        highs_.dropBefore(farthest);
        constexpr float kInfinity = std::numeric_limits<float>::infinity();
        for (; next_ <= nearest; ++next_) {
            const Record& r = series[static_cast<std::size_t>(next_)];
            if (!(r.low > 0.0f && r.low < kInfinity) || !(r.high > 0.0f && r.high < kInfinity)) {
                lastOdd_ = next_;
                lows_.clear();
                highs_.clear();
                continue;
            }
            while (!lows_.empty() && !(lows_.back().price < r.low)) lows_.popBack();
            lows_.pushBack({next_, r.low});
            while (!highs_.empty() && !(highs_.back().price > r.high)) highs_.popBack();
            highs_.pushBack({next_, r.high});
        }
    }

    Ring lows_;   // lows below every later low, oldest first
    Ring highs_;  // highs above every later high, oldest first
    std::int64_t next_ = 0;      // the next position to take in
    std::int64_t farthest_ = 0;  // the far end of the last window
    std::int64_t lastOdd_ = -1;  // the latest position taken in with a price that is no positive finite number
    std::vector<double> bounds_;  // scratch of largest()
    LengthRoots roots_;
};

}  // namespace detail

// What an instance carries from one step to the next to find its strengths
// sooner; the results are the same with it and without it.
using StrengthCandidates = detail::StrengthCandidates;

}  // namespace oscillator
