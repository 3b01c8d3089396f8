// The oscillator step: for one bar, in stages that switch on as the series
// grows, the log return, a 9-bar volatility, the upward and downward
// strengths (the largest log move to or from the bar over a range of
// look-back lengths, scaled by the square root of the length and by the
// 30-bar mean volatility), the oscillator (their 3-bar smoothed difference
// times a scale) and then, depending on the mode:
//
// - Histogram (zorvi, talvo): the histogram, the oscillator minus its 9-bar
//   mean, its absolute value, and the peak-out level over up to 55 bars;
// - Levels (merta): the absolute oscillator itself and an upper and a lower
//   level over up to 50 bars.
//
// The step reads the bar's prices and the values earlier computations stored
// in the records, and returns its results; it writes nothing. The caller
// stores them (storeResult) or only publishes them.
//
// Arithmetic is single precision except the volatility's division and square
// root, which are double. Every sum starts with the current bar's own value
// and then adds the stored values from the lowest position of its window to
// the highest; the order is part of the result.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "frame/bar_series.h"
#include "frame/float_log.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/price_ring.h"

namespace oscillator {

// The series that follows the oscillator.
enum class OscillatorMode {
    Histogram,  // oscillator minus its 9-bar mean, one peak-out level (HistogramFields)
    Levels,     // the absolute oscillator, an upper and a lower level (LevelFields)
};

struct OscillatorParameters {
    std::int32_t strengthMinLength;  // shortest look-back length of the strengths
    std::int32_t strengthMaxLength;  // longest (also bounded by the window end)
    float oscillatorScale;
    float peakOutDeviations;  // deviations above the mean for the peak-out level
    float peakOutFloor;       // the level never falls below this (Histogram), or bounds the pair (Levels)
};

// talvo runs the step with fixed parameters.
inline constexpr OscillatorParameters kTalvoOscillator{12, 26, 50.0f, 1.75f, 90.0f};

// The stage number from which each stage runs.
struct Stages {
    static constexpr std::int32_t logReturn = 2;
    static constexpr std::int32_t volatility = 9;
    static constexpr std::int32_t strengths = 39;    // and the oscillator (and, Levels, its absolute value)
    static constexpr std::int32_t histogram = 48;    // Histogram only
    static constexpr std::int32_t peakOutLevel = 68;  // the peak-out level or the two levels
};

// The positions one step reads. The bar computed sits at position n - 1;
// every window covers the stored values of positions w - k ... w - 1. The
// libraries call the step with n >= 2.
struct StepPositions {
    std::int32_t n;   // stage number: the bar number of the bar computed when the series is aligned
    std::int32_t p1;  // the bar before
    std::int32_t p2;  // the bar two before
    std::int32_t w;   // window end

    // The record at position n - 1 carries bar number n.
    static StepPositions aligned(std::int32_t n) { return {n, n - 2, n - 3, n - 1}; }
    // It does not (bars skipped or restarted): the previous bars and the
    // windows lie one position further back.
    static StepPositions shifted(std::int32_t n) { return {n, n - 3, n - 4, n - 2}; }
};

// Every result is 0.0 when its stage did not run. In Histogram mode `levels`
// stays 0.0, in Levels mode `histogram` does.
struct OscillatorResult {
    OscillatorFields core;
    HistogramFields histogram;
    LevelFields levels;
};

// Writes the results into a record, the groups the record carries.
template <class Record>
void storeResult(Record& record, const OscillatorResult& result) {
    static_assert(std::is_base_of_v<OscillatorFields, Record>, "the record carries OscillatorFields");
    static_cast<OscillatorFields&>(record) = result.core;
    if constexpr (std::is_base_of_v<HistogramFields, Record>) static_cast<HistogramFields&>(record) = result.histogram;
    if constexpr (std::is_base_of_v<LevelFields, Record>) static_cast<LevelFields&>(record) = result.levels;
}

namespace detail {

template <OscillatorMode Mode, class Record>
void requireFields() {
    static_assert(std::is_base_of_v<OscillatorFields, Record>, "the record carries OscillatorFields");
    if constexpr (Mode == OscillatorMode::Histogram) {
        static_assert(std::is_base_of_v<HistogramFields, Record>, "Histogram mode reads HistogramFields");
    } else {
        static_assert(std::is_base_of_v<LevelFields, Record>, "Levels mode reads LevelFields");
    }
}

// The stored absolute value of the mode's series.
template <OscillatorMode Mode, class Record>
float storedAbsolute(const Record& r) {
    if constexpr (Mode == OscillatorMode::Histogram) {
        return r.histogramAbs;
    } else {
        return r.oscillatorAbs;
    }
}

// The look-back lengths of the strengths: from strengthMinLength to the
// smaller of strengthMaxLength and w. A length below 0 has no float square
// root and so never yields a strength; starting at 0 at the lowest skips
// those lengths (and their reads past w) without changing any result.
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
    double reciprocal;  // for ranking lengths only, never for a result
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
// shown unable to raise the maximum. The result is the maximum whatever
// order the lengths are looked at in, so the length with the largest bound
// goes first and the logarithm (the cost) is taken only where a length can
// still raise the maximum. ln(x) <= x - 1 for every x > 0, so (x - 1) /
// sqrt(L) bounds a length's value from above; the float32 roundings of the
// logarithm and the division add less than 2^-22 of it, which the margin of
// 2^-16 covers many times over: a length with (x - 1) * margin <= best *
// sqrt(L) cannot change the maximum. Length 0 (a division by a zero root) is
// always taken exactly.
class MaximumMove {
public:
    // The length's value, ln(quotient) / root, taken into `best` unless the
    // bound shows that it cannot raise it.
    static void raise(float& best, float root, float quotient) {
        constexpr double kMargin = 1.0 + 1.0 / 65536.0;
        const double x = static_cast<double>(quotient);
        if (root > 0.0f && !((x - 1.0) * kMargin > static_cast<double>(best) * static_cast<double>(root))) return;
        const float v = frame::floatLog(quotient) / root;
        if (v > best) best = v;
    }

    // The bound that ranks a length: (quotient - 1) / root.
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

// The strengths, with the logarithm taken only where it can matter.
//
// A length is passed over when a shorter one has a low at least as low (for
// the upward move) or a high at least as high (downward): with positive
// prices its quotient is then at least as large, and the float32 quotient,
// the correctly rounded logarithm and the division by the smaller or equal
// root are each monotone, so the shorter length's value is at least as large
// (or the longer one's is not above 0.0 and cannot count). What remains are
// the lows that are lower, and the highs that are higher, than every price
// closer to the window end: a handful on a random walk. Those go through the
// bound of MaximumMove. The argument needs positive finite prices; a window
// with any other price is computed plainly.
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

// The candidates of largestMoves carried from one bar to the next.
//
// The lows that are lower than every low after them in the window (and the
// highs higher than every high after them) are the positions a sliding
// minimum (maximum) keeps: a new position at the window's near end removes
// every kept one whose low is not lower than its own, a position that falls
// out of the far end leaves. Kept across bars, the candidates cost a few
// steps per bar instead of a look at every length; they are exactly the
// lengths largestMoves offers to its search, and the largest of their values
// is found by the same rule (whose maximum does not depend on the order the
// lengths are looked at in), so the result is the same. Only records whose
// prices can no longer change are kept: every record before the series' last
// one (the last may still be overwritten by a forming bar). A window that
// does not follow on from the one before (a bar computed again, an earlier
// bar, a shifted series) starts the candidates afresh; a window holding a
// price that is no positive finite number is searched by largestMoves, which
// takes the plain computation.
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
        const LengthRoots roots;
        return {largest(lows_, w, roots, [high](float kept) { return high / kept; }),
                largest(highs_, w, roots, [low](float kept) { return kept / low; })};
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
    }

private:
    using Ring = PriceRing;

    // The largest value among the kept candidates, as MaximumMove finds it
    // (the same maximum whatever the order): the candidate with the largest
    // bound first, then each other one where its bound lets it raise the
    // maximum.
    template <class Quotient>
    static float largest(const Ring& kept, std::int64_t w, const LengthRoots& roots, Quotient&& quotient) {
        const std::size_t count = kept.size();
        if (count == 0) return 0.0f;
        std::size_t first = 0;
        double firstBound = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < count; ++i) {
            const double b = MaximumMove::bound(roots(w - kept[i].position), quotient(kept[i].price));
            if (b > firstBound) {
                firstBound = b;
                first = i;
            }
        }
        float best = 0.0f;
        MaximumMove::raise(best, roots(w - kept[first].position).root, quotient(kept[first].price));
        for (std::size_t i = 0; i < count; ++i) {
            if (i != first) MaximumMove::raise(best, roots(w - kept[i].position).root, quotient(kept[i].price));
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
};

// The number of stored values in the peak-out window of stage n (n >= 68),
// at most kLongestPeakOutWindow.
inline constexpr std::size_t kLongestPeakOutWindow = 54;

template <OscillatorMode Mode>
std::int64_t peakOutWindow(std::int64_t n) {
    if constexpr (Mode == OscillatorMode::Histogram) {
        return std::min<std::int64_t>(n - 48, 54);
    } else {
        return std::min<std::int64_t>(n - 49, 49);
    }
}

// Whether every position the step reads for stage n is stored. The fixed
// windows stay inside an aligned series by the stage thresholds; a shifted
// series at stage 9 reaches one position before the first (w - 8 = -1),
// and a caller may name a bar whose record does not exist.
template <OscillatorMode Mode, class Record>
bool positionsStored(const frame::BarSeries<Record>& series, const OscillatorParameters& params,
                     const StepPositions& at) {
    const std::int64_t n = at.n;
    const std::int64_t w = at.w;
    auto span = [&](std::int64_t lowest, std::int64_t highest) {
        return lowest > highest || (series.holds(lowest) && series.holds(highest));
    };
    if (n < Stages::logReturn) return true;
    if (!series.holds(n - 1) || !series.holds(at.p1)) return false;
    if (n < Stages::volatility) return true;
    if (!span(w - 8, w - 1)) return false;
    if (n < Stages::strengths) return true;
    const LengthRange lengths = lengthRange(params, w);
    if (!series.holds(at.p2) || !span(w - 29, w - 1) || !span(w - lengths.last, w - lengths.first)) return false;
    // The histogram's window is the volatility's, checked above.
    if (n < Stages::peakOutLevel) return true;
    return span(w - peakOutWindow<Mode>(n), w - 1);
}

}  // namespace detail

// What an instance carries from one step to the next to find its strengths
// sooner; the results are the same with it and without it.
using StrengthCandidates = detail::StrengthCandidates;

// One oscillator step. Computes nothing (every result 0.0) for n < 2, and
// returns no result when a record it would read is not stored. `carried`,
// when given, is the instance's StrengthCandidates.
template <OscillatorMode Mode, class Record>
std::optional<OscillatorResult> oscillatorStep(const frame::BarSeries<Record>& series,
                                               const OscillatorParameters& params, const StepPositions& at,
                                               StrengthCandidates* carried = nullptr) {
    detail::requireFields<Mode, Record>();
    OscillatorResult out;
    const std::int64_t n = at.n;
    if (n < Stages::logReturn) return out;
    if (!detail::positionsStored<Mode>(series, params, at)) return std::nullopt;

    const std::int64_t w = at.w;
    const Record& current = series[static_cast<std::size_t>(n - 1)];
    const Record& previous = series[static_cast<std::size_t>(at.p1)];
    auto stored = [&](std::int64_t p) -> const Record& { return series[static_cast<std::size_t>(p)]; };
    // Visits the stored records of positions first ... w - 1, lowest first
    // (the order of every sum), chunk by chunk.
    auto window = [&](std::int64_t first, auto&& visit) {
        series.forEach(static_cast<std::size_t>(first), static_cast<std::size_t>(w), visit);
    };

    // Log return: the quotient in float32, then its logarithm.
    const float r = frame::floatLog(current.close / previous.close);
    out.core.logReturn = r;
    if (n < Stages::volatility) return out;

    // Volatility: population deviation of this return and the 8 stored ones
    // (read once, for the mean and the squares).
    std::array<float, 8> returns;
    float sum = r;
    {
        std::size_t i = 0;
        window(w - 8, [&](const Record& record) {
            returns[i] = record.logReturn;
            sum += returns[i++];
        });
    }
    const float mean = sum / 9.0f;
    float squares = (r - mean) * (r - mean);
    for (const float x : returns) {
        const float d = x - mean;
        squares += d * d;
    }
    const float v = static_cast<float>(std::sqrt(static_cast<double>(squares) / 9.0));
    out.core.volatility = v;
    if (n < Stages::strengths) return out;

    // Strengths: the largest log move up to this bar's high from the low L
    // bars back, and down from the high L bars back to this bar's low, each
    // over the square root of L. Moves that are not above 0 never count.
    const detail::LengthRange lengths = detail::lengthRange(params, w);
    const detail::Moves moves =
        carried != nullptr ? carried->moves(series, w, lengths, current.high, current.low)
                           : detail::largestMoves(lengths, current.high, current.low,
                                                  [&](std::int64_t length) -> const Record& { return stored(w - length); });
    const float up = moves.up;
    const float down = moves.down;

    // Normalised by the 30-bar mean volatility; a mean of exactly 0 (a flat
    // series) repeats the previous bar's stored strengths instead.
    float volatilities = v;
    window(w - 29, [&](const Record& record) { volatilities += record.volatility; });
    const float meanVolatility = volatilities / 30.0f;
    float upStrength = previous.upStrength;
    float downStrength = previous.downStrength;
    if (meanVolatility != 0.0f) {
        upStrength = up / meanVolatility;
        downStrength = down / meanVolatility;
    }
    out.core.upStrength = upStrength;
    out.core.downStrength = downStrength;

    const Record& twoBefore = stored(at.p2);
    const float smoothedUp = (previous.upStrength + upStrength + twoBefore.upStrength) / 3.0f;
    const float smoothedDown = (previous.downStrength + downStrength + twoBefore.downStrength) / 3.0f;
    const float o = (smoothedUp - smoothedDown) * params.oscillatorScale;
    out.core.oscillator = o;

    float a = 0.0f;  // the current absolute value of the mode's series
    if constexpr (Mode == OscillatorMode::Levels) {
        a = o > 0.0f ? o : -o;  // 0.0 gives -0.0
        out.levels.oscillatorAbs = a;
    } else {
        if (n < Stages::histogram) return out;
        float oscillators = o;
        window(w - 8, [&](const Record& record) { oscillators += record.oscillator; });
        const float h = o - oscillators / 9.0f;
        a = h >= 0.0f ? h : -h;
        out.histogram.histogram = h;
        out.histogram.histogramAbs = a;
    }
    if (n < Stages::peakOutLevel) return out;

    // Peak-out level: mean plus peakOutDeviations population deviations of
    // the absolute values of this bar and the k stored before it.
    // The stored values are read once, for the mean and the spread.
    const std::int64_t k = detail::peakOutWindow<Mode>(n);
    std::array<float, detail::kLongestPeakOutWindow> absolutes;
    const float count = static_cast<float>(k + 1);
    float total = a;
    {
        std::size_t i = 0;
        window(w - k, [&](const Record& record) {
            const float x = detail::storedAbsolute<Mode>(record);
            absolutes[i++] = x;
            total += x;
        });
    }
    const float mu = total / count;
    float spread = (a - mu) * (a - mu);
    for (std::int64_t i = 0; i < k; ++i) {
        const float d = absolutes[static_cast<std::size_t>(i)] - mu;
        spread += d * d;
    }
    const float sigma = std::sqrt(spread / count);
    const float level = sigma * params.peakOutDeviations + mu;
    const float floor = params.peakOutFloor;
    if constexpr (Mode == OscillatorMode::Histogram) {
        out.histogram.peakOutLevel = floor > level ? floor : level;
    } else {
        out.levels.upperLevel = floor > level ? floor : level;
        out.levels.lowerLevel = level > floor ? floor : level;
    }
    return out;
}

}  // namespace oscillator
