// The setup code of the computed bar: whether the latest price swing and
// oscillator peak of a side lie close enough together, and are placed so,
// that the bar may start or continue a divergence.
//
// zorvi matches the peaks of its histogram against the swings, merta those of
// the oscillator itself; DivergenceSettings::matched names the field. All
// arithmetic is single precision, evaluated in the order written below.
//
// Bad input: a bar number with no record reads as NaN in the setup and
// pruning comparisons, so every comparison with it fails, as with a NaN
// price.
#pragma once

#include <cstdint>
#include <limits>

#include "frame/bar_series.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/swing_tracking.h"

namespace oscillator {

template <class Record>
struct DivergenceSettings {
    float Record::*matched = nullptr;  // zorvi: &Record::histogram; merta: &Record::oscillator
    std::int32_t alignBars = 0;        // T: bars within which a price extreme and a peak are the same event
    std::int32_t confirmLookback = 0;  // the farthest distance back to the earlier setup
    float trendLineTolerance = 0.0f;   // a percentage of each bar's range (ten times that of its |peak value|)
};

// The result of one run: the setup code s stored as the bar's divCode, and,
// when a divergence was confirmed, its side and the bar numbers of its two
// price pivots (E, F) and its two peaks (all 0 otherwise).
struct Divergence {
    std::int32_t setup = 0;
    bool posD = false;
    bool negD = false;
    std::int32_t earlierPivot = 0;
    std::int32_t laterPivot = 0;
    std::int32_t earlierPeak = 0;
    std::int32_t laterPeak = 0;
};

namespace detail {

constexpr float kNoBar = std::numeric_limits<float>::quiet_NaN();

// A bar distance as float32, rounded once (exact through double).
inline float asFloat(std::int64_t v) { return static_cast<float>(static_cast<double>(v)); }

// Reading bars by bar number in the setup and pruning steps: bar X is the
// record at position X - 1; the peak value of bar n is h, not yet stored.
template <class Record>
struct BarReader {
    const frame::BarSeries<Record>& series;
    float Record::*matched;
    std::int64_t n;
    float h;

    const Record* bar(std::int64_t X) const { return series.at(X - 1); }
    float price(std::int64_t X, float frame::PriceBar::*field) const {
        const Record* r = bar(X);
        return r != nullptr ? r->*field : kNoBar;
    }
    float stored(std::int64_t X) const {
        const Record* r = bar(X);
        return r != nullptr ? r->*matched : kNoBar;
    }
    float peak(std::int64_t X) const { return X == n ? h : stored(X); }
};

}  // namespace detail

// 1. The setup code c of the computed bar (position n - 1): 2 or 3 at highs,
// -2 or -3 at lows, 0 for none; the first rule that holds gives it. D is the
// peak direction of this run, h the peak value of the computed bar.
template <class Record>
std::int32_t classifySetup(const frame::BarSeries<Record>& series, const DivergenceState& state,
                           const DivergenceSettings<Record>& settings, FixedSwings fixed, std::int32_t D, float h,
                           std::int32_t n) {
    const detail::BarReader<Record> bars{series, settings.matched, n, h};
    const std::int64_t T = settings.alignBars;
    const std::int64_t H = state.swingHighBar, L = state.swingLowBar;
    const std::int64_t Pp = state.posPeakBar, Pn = state.negPeakBar;
    const float curHigh = bars.price(n, &frame::PriceBar::high);
    const float curLow = bars.price(n, &frame::PriceBar::low);
    const bool peakAfterHigh = H <= Pp && Pp <= H + T;  // a positive peak at or shortly after the swing high
    const bool highAfterPeak = Pp <= H && H <= Pp + T;  // a swing high at or shortly after the positive peak
    const bool peakAfterLow = L <= Pn && Pn <= L + T;
    const bool lowAfterPeak = Pn <= L && L <= Pn + T;
    const float hiH = bars.price(H, &frame::PriceBar::high);
    const float loL = bars.price(L, &frame::PriceBar::low);

    if (D == 1 && peakAfterHigh && hiH >= curHigh) return 2;
    if (fixed.high) {
        if (peakAfterHigh && hiH >= curHigh && bars.peak(Pp) >= h) return 2;
        if (highAfterPeak && bars.peak(Pp) >= h) return 3;
    }
    if (D == -1 && peakAfterLow && curLow >= loL) return -2;
    if (fixed.low) {
        if (peakAfterLow && curLow >= loL && h >= bars.peak(Pn)) return -2;
        if (lowAfterPeak && h >= bars.peak(Pn)) return -3;
    }
    return 0;
}

}  // namespace oscillator
