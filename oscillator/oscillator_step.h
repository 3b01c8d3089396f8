// The oscillator step: for one bar, in stages that switch on as the series
// grows, the log return, a 9-bar volatility, the upward and downward
// strengths (the largest log move to or from the bar over a range of
// look-back lengths, scaled by the square root of the length and by the
// 30-bar mean volatility), the oscillator (their 3-bar smoothed difference
// times a scale) and then, depending on the mode:
//
// - Histogram (zorvi, talvo): the histogram, the oscillator minus its 9-bar
//   mean, its absolute value, and the peak-out level over up to 55 bars
//   (a library that reads no level leaves it out: formsPeakOutLevel);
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
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "frame/bar_series.h"
#include "frame/float_log.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_parameters.h"
#include "oscillator/strength_search.h"

namespace oscillator {

// The series that follows the oscillator.
enum class OscillatorMode {
    Histogram,  // oscillator minus its 9-bar mean, one peak-out level (HistogramFields)
    Levels,     // the absolute oscillator, an upper and a lower level (LevelFields)
};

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

// The level of the peak-out level: mean plus `deviations` population
// deviations of a (the current bar's absolute value) and values[0 ... k - 1]
// (the k before it, oldest first), given their total: a + values[0] + ...
// + values[k - 1], added in that order (as every sum of the level).
inline float peakOutLevel(float a, float total, const float* values, std::size_t k, float deviations) {
    const float count = static_cast<float>(k + 1);
    const float mu = total / count;
    float spread = (a - mu) * (a - mu);
    for (std::size_t i = 0; i < k; ++i) {
        const float d = values[i] - mu;
        spread += d * d;
    }
    const float sigma = std::sqrt(spread / count);
    return sigma * deviations + mu;
}

// Four float32 lanes, and four int32 lanes of their bits (a vector type of
// GCC and Clang: SIMD where the target has it).
typedef float FloatLanes __attribute__((vector_size(16)));
typedef std::int32_t BitLanes __attribute__((vector_size(16)));

// Whether the level peakOutLevel() gives for a and values[0 ... k - 1] is
// surely below `floor` (k <= kLongestPeakOutWindow), from sums taken four
// lanes at a time, without the level's chain of float32 sums.
//
// Why the answer is sure: for values that are not negative, with S the exact
// mean and V the exact population variance of the N = k + 1 values, the
// roundings of the level (u = 2^-24: at most N - 1 in each float32 sum, whose
// terms are not negative, one in each other operation) keep it below
// (1 + (N + 2) u) (deviations * sqrt(V + (N u S)^2) + S), the (N u S)^2 for
// the error of its mean. The lane sums (at most 16 roundings each) give a
// mean M and a mean square R within 17u of S and of the exact mean square,
// so that V <= (1 + 17u) (R - M^2) + 53u M^2, and the level stays below
// (1 + 93u) (deviations * sqrt(R - M^2 + 53u M^2) + M): the margins below
// (2 10^-5 relative, 10^-5 M^2 in the variance, 10^-30 for the absolute
// errors of values too small for relative ones) cover it. A bound of 10^15
// or more (where a float32 sum or square could overflow), a value with its
// sign bit set or that is no finite number, or negative deviations give
// false.
inline bool levelSurelyBelow(float floor, float a, const float* values, std::size_t k, float deviations) {
    if (!(deviations >= 0.0f)) return false;
    FloatLanes sums = {a, 0.0f, 0.0f, 0.0f};
    FloatLanes squares = {a * a, 0.0f, 0.0f, 0.0f};
    BitLanes signs;
    std::memcpy(&signs, &sums, sizeof signs);
    std::size_t i = 0;
    for (; i + 4 <= k; i += 4) {
        FloatLanes x;
        std::memcpy(&x, values + i, sizeof x);
        BitLanes bits;
        std::memcpy(&bits, &x, sizeof bits);
        sums += x;
        squares += x * x;
        signs |= bits;
    }
    for (; i < k; ++i) {
        const float x = values[i];
        std::int32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        sums[0] += x;
        squares[0] += x * x;
        signs[0] |= bits;
    }
    if ((signs[0] | signs[1] | signs[2] | signs[3]) < 0) return false;
    const auto total = [](const FloatLanes& lanes) {
        return static_cast<double>(lanes[0]) + static_cast<double>(lanes[1]) + static_cast<double>(lanes[2]) +
               static_cast<double>(lanes[3]);
    };
    const double count = static_cast<double>(k + 1);
    const double mean = total(sums) / count;
    const double variance = total(squares) / count - mean * mean;
    const double spread = std::sqrt((variance > 0.0 ? variance : 0.0) + mean * mean * 1e-5 + 1e-30);
    const double bound = (static_cast<double>(deviations) * spread + mean) * (1.0 + 2e-5) + 1e-30;
    return bound < std::min(static_cast<double>(floor), 1e15);
}

// The histogram's peak-out level of stage n (n >= Stages::peakOutLevel) with
// window end w, a the stage's absolute histogram: the level over a and the
// stored absolute histograms before it, never below the floor. Where the
// level surely lies below the floor, the floor is the result, without the
// level's long chain of sums. Every position it reads is stored (the step
// checks them).
template <class Record>
float histogramPeakOutLevel(const frame::BarSeries<Record>& series, const OscillatorParameters& params,
                            std::int64_t n, std::int64_t w, float a) {
    const std::int64_t k = peakOutWindow<OscillatorMode::Histogram>(n);
    const auto earlier = static_cast<std::size_t>(k);
    const float deviations = params.peakOutDeviations;
    const float floor = params.peakOutFloor;
    std::array<float, kLongestPeakOutWindow> absolutes;
    std::size_t i = 0;
    series.forEach(static_cast<std::size_t>(w - k), static_cast<std::size_t>(w),
                   [&](const Record& record) { absolutes[i++] = record.histogramAbs; });
    if (levelSurelyBelow(floor, a, absolutes.data(), earlier, deviations)) return floor;
    float total = a;
    for (std::size_t j = 0; j < earlier; ++j) total += absolutes[j];
    const float level = peakOutLevel(a, total, absolutes.data(), earlier, deviations);
    return floor > level ? floor : level;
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

// One oscillator step. Computes nothing (every result 0.0) for n < 2, and
// returns no result when a record it would read is not stored. `carried`,
// when given, is the instance's StrengthCandidates (or what gives the same
// moves for the window: a whole-series run's moves found ahead).
template <OscillatorMode Mode, class Record, class Strengths = StrengthCandidates>
std::optional<OscillatorResult> oscillatorStep(const frame::BarSeries<Record>& series,
                                               const OscillatorParameters& params, const StepPositions& at,
                                               Strengths* carried = nullptr) {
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
    if (n < Stages::peakOutLevel || !params.formsPeakOutLevel) return out;

    // Peak-out level: mean plus peakOutDeviations population deviations of
    // the absolute values of this bar and the k stored before it, read once
    // into a row.
    if constexpr (Mode == OscillatorMode::Histogram) {
        out.histogram.peakOutLevel = detail::histogramPeakOutLevel(series, params, n, w, a);
    } else {
        const std::int64_t k = detail::peakOutWindow<Mode>(n);
        const float floor = params.peakOutFloor;
        std::array<float, detail::kLongestPeakOutWindow> absolutes;
        std::size_t i = 0;
        float total = a;
        window(w - k, [&](const Record& record) {
            const float x = detail::storedAbsolute<Mode>(record);
            absolutes[i++] = x;
            total += x;
        });
        const float level =
            detail::peakOutLevel(a, total, absolutes.data(), static_cast<std::size_t>(k), params.peakOutDeviations);
        out.levels.upperLevel = floor > level ? floor : level;
        out.levels.lowerLevel = level > floor ? floor : level;
    }
    return out;
}

}  // namespace oscillator
