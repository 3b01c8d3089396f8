// Divergences between price swings and oscillator peaks: the setup code of
// the computed bar, the pruning of older setups it supersedes, the
// confirmation against an earlier setup by two trend lines, and the
// replacement of the trend line drawn for the previous divergence.
//
// zorvi matches the peaks of its histogram against the swings, merta those of
// the oscillator itself; DivergenceSettings::matched names the field. All
// line arithmetic is single precision, evaluated in the order written below.
//
// Bad input: a bar number with no record reads as NaN in the setup and
// pruning comparisons, so every comparison with it fails, as with a NaN
// price; the pruning scans and cancels only stored positions; a trend line
// with an end or an intermediate bar that has no record is not confirmed; the
// setup code of a position with no record reads as 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// The fields one side of the pruning works on, and its direction: at highs
// a swing is more extreme when higher, at lows when lower.
struct PruneSide {
    std::int32_t DivergenceState::*extreme;    // swingHighBar / swingLowBar
    std::int32_t DivergenceState::*peak;       // posPeakBar / negPeakBar
    std::int32_t DivergenceFields::*extremeAt;  // swingHighAt / swingLowAt
    std::int32_t DivergenceFields::*peakAt;     // posPeakAt / negPeakAt
    float frame::PriceBar::*price;             // high / low
    PositionSet MarkIndex::*setups;            // records with divCode s0
    std::int32_t s0;                           // 1 at highs, -1 at lows

    bool beyond(float a, float b) const { return s0 > 0 ? a > b : a < b; }
};

constexpr PruneSide kHighSide{&DivergenceState::swingHighBar, &DivergenceState::posPeakBar,
                              &DivergenceFields::swingHighAt, &DivergenceFields::posPeakAt,
                              &frame::PriceBar::high,         &MarkIndex::highSetup,
                              1};
constexpr PruneSide kLowSide{&DivergenceState::swingLowBar, &DivergenceState::negPeakBar,
                             &DivergenceFields::swingLowAt, &DivergenceFields::negPeakAt,
                             &frame::PriceBar::low,         &MarkIndex::lowSetup,
                             -1};

// Cancel from i: the first position k >= i below end whose record has
// divCode s0 with the current extreme and peak as its copies loses its setup.
// Only setup records are visited (the side's set, from i upward).
template <class Record>
void cancelFrom(frame::BarSeries<Record>& series, DivergenceState& state, const PruneSide& side, std::int64_t i,
                std::int64_t end) {
    const PositionSet& setups = state.marks.*side.setups;
    for (std::int64_t k = setups.atOrAbove(i); k >= 0 && k < end; k = setups.atOrAbove(k + 1)) {
        Record& r = series[static_cast<std::size_t>(k)];
        if (r.divCode == side.s0 && r.*side.extremeAt == state.*side.extreme && r.*side.peakAt == state.*side.peak) {
            r.divCode = 0;
            state.marks.refresh(series, k);
            return;
        }
    }
}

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

// 2. Pruning for setup code c: returns s (1, -1 or 0). May cancel older
// setups (divCode back to 0) and move swingHighBar or swingLowBar back to an
// older, more extreme swing, which every later step sees.
//
// The scan runs from the extreme (codes 2, -2) or the peak (codes 3, -3)
// minus T up to the bar before the computed one, position by position (each
// one reads its own copies, and a window around the peak at codes 3 and -3
// is no property a record can be indexed by); the cancels visit only setup
// records. What bounds the scan is the setup rule that let it start: the
// extreme and the peak lie within T of each other, and one of them is fresh -
// the peak found in this run (rules 1 and 3, so the scan covers at most
// 2T + 1 bars), or the extreme fixed in this run: the bar before, the
// computed bar, or the nearest earlier bar carrying an event. Only that last
// one can be old, and only when the first engine reported no swing between
// it and now; as the engine reports a withdrawal only together with a swing,
// the bar of the previous event always keeps its flag until the next event
// is fixed, so each eventless stretch is scanned once (plus T), by the first
// event after it.
template <class Record>
std::int32_t pruneSetups(frame::BarSeries<Record>& series, DivergenceState& state,
                         const DivergenceSettings<Record>& settings, std::int32_t code, float h, std::int32_t n) {
    if (code != 2 && code != 3 && code != -2 && code != -3) return 0;
    state.marks.sync(series);
    const detail::PruneSide& side = code > 0 ? detail::kHighSide : detail::kLowSide;
    const bool fromPeak = code == 3 || code == -3;
    const detail::BarReader<Record> bars{series, settings.matched, n, h};
    const std::int64_t T = settings.alignBars;
    const std::int64_t P = state.*side.peak;  // pruning never moves the peak
    const float peakValue = bars.peak(P);
    std::int32_t s = side.s0;
    const std::int64_t start = (fromPeak ? P : std::int64_t{state.*side.extreme}) - T;
    if (start < 0) return s;
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{n} - 1, static_cast<std::int64_t>(series.size()));
    // The setup code of the record at position P (the peak's bar number taken
    // as a position), as it stands when read: a cancel may have cleared it.
    const auto peakPositionCode = [&] {
        const Record* r = series.at(P);
        return r != nullptr ? r->divCode : 0;
    };

    for (std::int64_t i = start; i < end; ++i) {
        Record& r = series[static_cast<std::size_t>(i)];
        // Step 1: the record stored when a peak of this side was found at the
        // bar before it; the current peak is more extreme than that one.
        if (r.*side.peakAt == i && side.beyond(peakValue, bars.stored(i))) {
            detail::cancelFrom(series, state, side, i, end);
            s = side.s0;
        }
        // Step 2: the record stored when a swing of this side was fixed at
        // (or just before) it, or, from a peak, a swing close to the peak.
        const std::int64_t X = r.*side.extremeAt;
        const bool near = X == i || (i > 0 && X == i - 1);
        if (!near && !(fromPeak && P - T < X && X < P + T)) continue;
        const float current = bars.price(state.*side.extreme, side.price);
        const float older = bars.price(X, side.price);
        if (side.beyond(current, older)) {
            detail::cancelFrom(series, state, side, i, end);
            s = side.s0;
        } else if (side.beyond(older, current) && std::abs(P - X) <= T) {
            // The older, more extreme swing is taken back, unless a setup
            // stands in the way.
            bool takeBack = r.divCode == 0;
            if (fromPeak) takeBack = takeBack && peakPositionCode() == 0;
            if (code == -2) takeBack = takeBack && r.*settings.matched != 0.0f;
            if (takeBack) {
                s = side.s0;
                state.*side.extreme = static_cast<std::int32_t>(X);
            } else {
                s = 0;
                if (fromPeak) break;
            }
        }
    }
    return s;
}

namespace detail {

// The trend-line checks of one candidate: two lines, one through the two
// price extremes and one through the two peaks, that no bar in between may
// break by more than the tolerance. Positions count back from w: bar X is the
// record at w - (n - X), bar n the record at n - 1 (both X - 1 when aligned).
template <class Record>
struct TrendLines {
    const frame::BarSeries<Record>& series;
    float Record::*matched;
    std::int64_t n;
    std::int64_t w;
    float h;
    float priceShare;  // trendLineTolerance / 100
    float peakShare;   // trendLineTolerance * 10 / 100

    const Record* bar(std::int64_t X) const { return series.at(X == n ? n - 1 : w - (n - X)); }

    // At lows: a falling or flat line from the earlier low a to the later low
    // b; an intermediate bar breaks it when the line, less the tolerance,
    // lies above its low, or when its low is below both ends.
    bool priceLineAtLows(std::int64_t earlier, std::int64_t later) const {
        const Record* ra = bar(earlier);
        const Record* rb = bar(later);
        if (ra == nullptr || rb == nullptr) return false;
        const float a = ra->low, b = rb->low;
        // A line through a price that is not a number has no slope and
        // confirms nothing.
        const float slope = (b - a) / asFloat(later - earlier);
        if (!(slope <= 0.0f)) return false;
        const float bottom = std::min(a, b);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const Record* r = bar(earlier + t);
            if (r == nullptr) return false;
            const float line = a + asFloat(t) * slope;
            if (line - (r->high - r->low) * priceShare > r->low || bottom > r->low) return false;
        }
        return true;
    }

    bool priceLineAtHighs(std::int64_t earlier, std::int64_t later) const {
        const Record* ra = bar(earlier);
        const Record* rb = bar(later);
        if (ra == nullptr || rb == nullptr) return false;
        const float a = ra->high, b = rb->high;
        const float slope = (b - a) / asFloat(later - earlier);
        if (!(slope >= 0.0f)) return false;
        const float top = std::max(a, b);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const Record* r = bar(earlier + t);
            if (r == nullptr) return false;
            if (r->high > (r->high - r->low) * priceShare + a + asFloat(t) * slope || r->high > top) return false;
        }
        return true;
    }

    // The peak value of bar X at a line end: h for bar n.
    bool peakValue(std::int64_t X, float& value) const {
        if (X == n) {
            value = h;
            return true;
        }
        const Record* r = bar(X);
        if (r == nullptr) return false;
        value = r->*matched;
        return true;
    }

    // At lows: a rising line from a negative earlier trough u to the later v.
    bool peakLineAtLows(std::int64_t earlier, std::int64_t later) const {
        float u, v;
        if (!peakValue(earlier, u) || !peakValue(later, v)) return false;
        const float q = (v - u) / asFloat(later - earlier);
        if (!(q > 0.0f) || !(u < 0.0f)) return false;
        const float bottom = std::min(u, v);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const Record* r = bar(earlier + t);
            if (r == nullptr) return false;
            const float x = r->*matched;
            if (u + asFloat(t) * q - std::fabs(x) * peakShare > x || bottom > x) return false;
        }
        return true;
    }

    bool peakLineAtHighs(std::int64_t earlier, std::int64_t later) const {
        float u, v;
        if (!peakValue(earlier, u) || !peakValue(later, v)) return false;
        const float q = (v - u) / asFloat(later - earlier);
        if (!(q < 0.0f) || !(u > 0.0f)) return false;
        const float top = std::max(u, v);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const Record* r = bar(earlier + t);
            if (r == nullptr) return false;
            const float x = r->*matched;
            if (x > std::fabs(x) * peakShare + u + asFloat(t) * q || x > top) return false;
        }
        return true;
    }
};

}  // namespace detail

// 3. Confirmation of setup s against an earlier bar with the same setup code,
// between max(T, 2) + 1 and confirmLookback bars back from w. On success sets
// lastConfirmPos and divConfirmBar.
//
// Candidates are the records of the side's setup set between those
// distances, nearest first, which is the order of the bar-by-bar walk; the
// walk's other records are skipped unread. A candidate whose pivot pair
// (extreme and peak copies) is that of the candidate examined just before it
// draws the same two lines against the same bars and fails the same way, so
// it is not examined again. Each examination costs the spans of its two
// lines; no index shortens those, since every bar in between is compared with
// the line at its own distance.
template <class Record>
Divergence confirmDivergence(const frame::BarSeries<Record>& series, DivergenceState& state,
                             const DivergenceSettings<Record>& settings, std::int32_t s, float h, std::int32_t n,
                             std::int32_t w) {
    Divergence result;
    result.setup = s;
    if (s != 1 && s != -1) return result;
    const std::int64_t T = settings.alignBars;
    const Record* cur = series.at(std::int64_t{n} - 1);
    const bool aligned = cur != nullptr && cur->bar == n;
    if (std::int64_t{n} - state.lastConfirmPos < T && aligned) return result;  // too soon after the last one
    const std::int64_t m = T > 2 ? T : 2;
    if (m >= settings.confirmLookback) return result;
    state.marks.sync(series);

    const detail::TrendLines<Record> lines{series,
                                           settings.matched,
                                           n,
                                           w,
                                           h,
                                           settings.trendLineTolerance / 100.0f,
                                           settings.trendLineTolerance * 10.0f / 100.0f};
    const std::int64_t nearest = std::min<std::int64_t>(std::int64_t{w} - m - 1, static_cast<std::int64_t>(series.size()) - 1);
    const std::int64_t farthest = std::max<std::int64_t>(std::int64_t{w} - settings.confirmLookback, 0);
    const PositionSet& setups = s == 1 ? state.marks.highSetup : state.marks.lowSetup;
    const std::int64_t extreme = s == 1 ? state.swingHighBar : state.swingLowBar;
    const std::int64_t peak = s == 1 ? state.posPeakBar : state.negPeakBar;
    bool tried = false;
    std::int64_t triedExtreme = 0, triedPeak = 0;
    for (std::int64_t j = setups.atOrBelow(nearest); j >= farthest; j = setups.atOrBelow(j - 1)) {
        const Record& candidate = series[static_cast<std::size_t>(j)];
        if (candidate.divCode != s) continue;  // as the walk reads it
        const std::int64_t earlierExtreme = s == 1 ? candidate.swingHighAt : candidate.swingLowAt;
        const std::int64_t earlierPeak = s == 1 ? candidate.posPeakAt : candidate.negPeakAt;
        if (tried && earlierExtreme == triedExtreme && earlierPeak == triedPeak) continue;
        tried = true;
        triedExtreme = earlierExtreme;
        triedPeak = earlierPeak;
        const bool holds = s == 1 ? earlierExtreme < extreme && lines.priceLineAtHighs(earlierExtreme, extreme) &&
                                        earlierPeak < peak && lines.peakLineAtHighs(earlierPeak, peak)
                                  : earlierExtreme < extreme && lines.priceLineAtLows(earlierExtreme, extreme) &&
                                        earlierPeak < peak && lines.peakLineAtLows(earlierPeak, peak);
        if (!holds) continue;
        (s == 1 ? result.posD : result.negD) = true;
        result.earlierPivot = static_cast<std::int32_t>(earlierExtreme);
        result.laterPivot = static_cast<std::int32_t>(extreme);
        result.earlierPeak = static_cast<std::int32_t>(earlierPeak);
        result.laterPeak = static_cast<std::int32_t>(peak);
        state.lastConfirmPos = n - 1;
        const std::int64_t confirmed = std::max(extreme, peak);
        state.divConfirmBar =
            static_cast<std::int32_t>(confirmed == static_cast<std::int64_t>(series.size()) ? confirmed - 1 : confirmed);
        break;
    }
    return result;
}

// The whole divergence step of a main run: classification, pruning and
// confirmation. fixed comes from swing tracking, D from the peak test, h is
// the computed bar's peak value (histogram or oscillator), w the window end.
template <class Record>
Divergence findDivergence(frame::BarSeries<Record>& series, DivergenceState& state,
                          const DivergenceSettings<Record>& settings, FixedSwings fixed, std::int32_t D, float h,
                          std::int32_t n, std::int32_t w) {
    if (!fixed.high && !fixed.low && D == 0) return Divergence{};
    const std::int32_t code = classifySetup(series, state, settings, fixed, D, h, n);
    const std::int32_t s = pruneSetups(series, state, settings, code, h, n);
    return confirmDivergence(series, state, settings, s, h, n, w);
}

// 4. Trend-line replacement, right after the divergence step. Returns
// deleteLastTL: the host is to remove the line drawn for the previous
// divergence when the new one starts at the same price pivot, or before the
// end of the previous divergence of the same side (aligned series only).
template <class Record>
bool replaceTrendLine(const frame::BarSeries<Record>& series, DivergenceState& state, const Divergence& d,
                      std::int32_t n) {
    const Record* cur = series.at(std::int64_t{n} - 1);
    const bool aligned = cur != nullptr && cur->bar == n;
    bool deleteLast = false;
    if (d.posD) {
        if ((d.earlierPivot == state.lastDivStartBar || d.earlierPivot < state.lastPosDEndBar) && aligned) deleteLast = true;
        state.lastDivStartBar = d.earlierPivot;
        state.lastPosDEndBar = d.laterPivot;
    }
    if (d.negD) {
        if ((d.earlierPivot == state.lastDivStartBar || d.earlierPivot < state.lastNegDEndBar) && aligned) deleteLast = true;
        state.lastDivStartBar = d.earlierPivot;
        state.lastNegDEndBar = d.laterPivot;
    }
    return deleteLast;
}

}  // namespace oscillator
