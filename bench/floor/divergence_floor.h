// The floor kernels' divergence machinery for zorvi (and merta's shared
// parts): swing tracking, mark clearing, setup classification, pruning,
// confirmation by trend lines, trend-line replacement, bridging and pivot
// recording, on flat columns, with plain scans in place of indexes.
//
// Bar X is position X - 1; the stage-n computation works on position n - 1
// with bar n + 1 already appended (the series holds n + 1 bars).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "bench/floor/oscillator_floor.h"
#include "frame/bar_series.h"
#include "swing/swing_bar.h"
#include "swing/swing_engine.h"

namespace floorkernel {

// Follows price swings and oscillator peaks bar by bar and looks for divergences between them.
// trackSwings moves the working swing bars; find classifies the bar, prunes setups that a newer
// extreme outdoes, and tries to confirm what is left with trend lines back to an earlier setup of
// the same side. store files a setup code together with the working bar numbers, and find reads
// those columns back at later bars, so bars have to be handled in rising order. replaceTrendLine
// and bridges then judge a confirmed outcome against the previous lines and the recorded pivots.
struct Flags {
    bool event = false, eventHigh = false, secondEvent = false, secondEventHigh = false, replaced = false;
    static Flags of(const swing::SwingEvent& e) {
        const bool f = e.eventFound;
        const std::int32_t c = e.peakCode;
        Flags x;
        // The sign and size of the code give one or two events: 1 is a high, -1 a low, -2 a high
        // followed by a low, and 2 a low followed by a high. Without eventFound every flag stays
        // false, whatever the code says.
        x.event = f && (c == -2 || c == -1 || c == 1 || c == 2);
        x.eventHigh = f && (c == -2 || c == 1);
        x.secondEvent = f && (c == -2 || c == 2);
        x.secondEventHigh = f && c == 2;
        x.replaced = f && e.deleteLast;
        return x;
    }
    // True if either event is a high, so a bar with code 2 or -2 carries both a high and a low
    // mark.
    bool highMark() const { return (event && eventHigh) || (secondEvent && secondEventHigh); }
    bool lowMark() const { return (event && !eventHigh) || (secondEvent && !secondEventHigh); }
};

// One flag of every position, a bit of the byte the position shares with
// seven other flags.
class FlagColumn {
public:
    class Ref {
    public:
        Ref(std::uint8_t& byte, std::uint8_t bit) : byte_(byte), bit_(bit) {}
        Ref(const Ref&) = default;
        operator bool() const { return (byte_ & bit_) != 0; }
        // Changes its own bit only; the seven other flags in the byte keep their values.
        Ref& operator=(bool on) {
            byte_ = static_cast<std::uint8_t>(on ? byte_ | bit_ : byte_ & ~bit_);
            return *this;
        }
        // Copies the bit's value rather than the binding. This is what lets a chain such as
        // aEvent[i] = swingHighMark[i] = 0 clear both flags; the reference member would otherwise
        // leave the class without a copy assignment.
        Ref& operator=(const Ref& other) { return *this = static_cast<bool>(other); }

    private:
        std::uint8_t& byte_;
        std::uint8_t bit_;
    };

    // Holds the vector by reference and indexes it afresh on each access, so the column stays
    // valid when the vector reallocates.
    FlagColumn(std::vector<std::uint8_t>& bytes, std::uint8_t bit) : bytes_(bytes), bit_(bit) {}
    Ref operator[](std::size_t i) { return Ref(bytes_[i], bit_); }
    bool operator[](std::size_t i) const { return (bytes_[i] & bit_) != 0; }
    std::uint8_t bit() const { return bit_; }

private:
    std::vector<std::uint8_t>& bytes_;
    std::uint8_t bit_;
};

// What the peak-out report reads of a side's latest peak: its absolute value
// and level, taken when the peak is found (a side's peak only moves on to
// later bars), and whether it has been reported.
struct PeakRecord {
    // The defaults describe a side with no peak yet.
    float value = 0.0f, level = 0.0f;
    bool reported = false;
};

// bar is where the pivot lies, recordedAt the bar number at which it was filed, which is startBar
// bars later.
struct Pivot {
    std::int32_t bar;
    std::int32_t recordedAt;
};

// setup can be 1 or -1 with both posD and negD false: a setup was found but no earlier one
// confirmed it. The four bar numbers are filled in only along with posD or negD, and 0 is never a
// valid bar.
struct DivergenceOutcome {
    std::int32_t setup = 0;
    bool posD = false, negD = false;
    std::int32_t earlierPivot = 0, laterPivot = 0, earlierPeak = 0, laterPeak = 0;
};

struct DivergenceSettingsFloor {
    // The greatest distance in bars at which a price swing and an oscillator peak still count as
    // belonging together; confirm also uses it as the spacing between confirmations.
    std::int32_t alignBars;
    std::int32_t confirmLookback;
    // A percentage. confirm allows it once for the price line and tenfold for the oscillator line,
    // so 5 gives shares of 0.05 and 0.5.
    float trendLineTolerance;
    std::int32_t outsideLookbackLimit;  // 7 in zorvi, alignBars in merta
    bool outsideClearing;               // zorvi only
};

// The per-position divergence columns and the instance's working bar numbers.
class DivergenceFloor {
public:
    // NaN makes every ordered comparison false, so a test against a bar that isn't held fails
    // without a separate check.
    static constexpr float kNoBar = std::numeric_limits<float>::quiet_NaN();

    // The settings are copied, but the price columns and the matched values are kept by reference
    // and must outlive this object.
    DivergenceFloor(const DivergenceSettingsFloor& s, const OscillatorColumns& c, const std::vector<float>& matched)
        : s_(s), c_(c), matched_(matched) {}

    // flags_ has to grow with the other columns, since store writes all of them at the same index.
    void reserve(std::size_t n) {
        growColumns(n, divCode, swingLowAt, swingHighAt, negPeakAt, posPeakAt, flags_);
        lowPivots.reserve(n / 2 + 1);
        highPivots.reserve(n / 2 + 1);
    }
    // Makes room for the bar the columns of prices just took in.
    void append() {
        // Grows to the capacity of the price columns instead of by one bar, so an append that
        // still fits costs one comparison.
        if (c_.count > divCode.size()) reserve(c_.capacity());
    }
    // Signed, because the scans count down to -1 and subtract look-backs that can pass the start.
    std::int64_t size() const { return static_cast<std::int64_t>(c_.count); }
    bool holds(std::int64_t p) const { return p >= 0 && p < size(); }

    // Stores the computed bar's fields.
    void store(std::int64_t p, std::int32_t code, const Flags& a, const Flags& b, bool swingMarks) {
        const std::size_t i = static_cast<std::size_t>(p);
        divCode[i] = static_cast<std::int8_t>(code);
        // A snapshot of the working numbers at the moment of the call. prune and confirm later
        // read it as the state of this bar, so any change to the working numbers that belongs to
        // the bar has to come first.
        swingLowAt[i] = swingLowBar;
        swingHighAt[i] = swingHighBar;
        negPeakAt[i] = negPeakBar;
        posPeakAt[i] = posPeakBar;
        // Every flag of the position, written as one byte.
        const auto bit = [](bool on, const FlagColumn& flag) { return on ? flag.bit() : 0; };
        // Overwrites the whole byte, including flags set earlier. A single high event in a, with
        // swingMarks on and no event in b, gives 1 + 2 + 16 = 19.
        flags_[i] = static_cast<std::uint8_t>(
            bit(a.event, aEvent) | bit(a.eventHigh, aEventHigh) | bit(a.secondEvent, aSecondEvent) |
            bit(a.secondEventHigh, aSecondEventHigh) | bit(swingMarks && a.highMark(), swingHighMark) |
            bit(swingMarks && a.lowMark(), swingLowMark) | bit(b.highMark(), pivotHighMark) |
            bit(b.lowMark(), pivotLowMark));
    }

    // The nearest position at or below `from` carrying aEvent, or -1.
    std::int64_t nearestEvent(std::int64_t from) const {
        // Events that clearMarks or trackSwings has cleared are no longer found, so the answer can
        // move further back over time.
        for (std::int64_t k = std::min(from, size() - 1); k >= 0; --k) {
            if (aEvent[static_cast<std::size_t>(k)]) return k;
        }
        return -1;
    }

    // Tells classify which swing bar this call has just set; a side left false there can only
    // qualify through a new oscillator peak.
    struct Fixed {
        bool high = false, low = false;
    };

    // Updates the two swing bars from the first engine's flags. Needs n of at least 2, as the
    // previous position n - 2 is indexed directly.
    Fixed trackSwings(const Flags& a, std::int32_t n) {
        const std::int64_t q = std::int64_t{n} - 2;
        const std::size_t cur = static_cast<std::size_t>(n - 1);
        const std::size_t prev = static_cast<std::size_t>(q);
        const bool V = a.event, H1 = a.eventHigh, R = a.replaced, S = a.secondEvent, H2 = a.secondEventHigh;
        const bool prevSecond = aSecondEvent[prev];
        Fixed fixed;
        // A high becomes fixed in three cases: the previous bar held a high then a low and nothing
        // follows now; a new low event arrives; or a low replaces the last one right after a bar
        // whose second event was a low.
        const bool highCondition = (!V && prevSecond && aEventHigh[prev]) || (V && !H1 && !R) ||
                                   (V && !H1 && R && prevSecond && !aSecondEventHigh[prev]);
        if (highCondition) {
            // Saves the old bar only at the first change since swingHighChanged was last false.
            // Repeated calls then keep the same fallback instead of saving an intermediate value.
            if (!swingHighChanged) savedSwingHighBar = swingHighBar;
            if (!V) {
                swingHighBar = static_cast<std::int32_t>(q + 1);
                swingHighChanged = true;
                fixed.high = true;
            } else {
                // The latest earlier event is taken as the high only if its high is at least the
                // current one; otherwise the swing bar and fixed.high stay as they were.
                const std::int64_t k = nearestEvent(q);
                if (k >= 0 && c_.high[static_cast<std::size_t>(k)] >= c_.high[cur]) {
                    swingHighBar = static_cast<std::int32_t>(k + 1);
                    swingHighChanged = true;
                    fixed.high = true;
                }
            }
        } else if (swingHighChanged) {
            // An earlier call moved the swing but the condition no longer holds, so the number
            // saved before that change comes back.
            swingHighBar = savedSwingHighBar;
        }
        // The mirror image for lows, with the event sides swapped.
        const bool lowCondition = (!V && prevSecond && !aEventHigh[prev]) || (V && H1 && !R) ||
                                  (V && H1 && R && prevSecond && aSecondEventHigh[prev]);
        if (lowCondition) {
            if (!swingLowChanged) savedSwingLowBar = swingLowBar;
            if (!V) {
                swingLowBar = static_cast<std::int32_t>(q + 1);
                swingLowChanged = true;
                fixed.low = true;
            } else {
                const std::int64_t k = nearestEvent(q);
                if (k >= 0 && c_.low[cur] >= c_.low[static_cast<std::size_t>(k)]) {
                    swingLowBar = static_cast<std::int32_t>(k + 1);
                    swingLowChanged = true;
                    fixed.low = true;
                }
            }
        } else if (swingLowChanged) {
            swingLowBar = savedSwingLowBar;
        }

        if (!V) return fixed;
        // Equal highs or lows still count as outside.
        const bool outside = c_.high[cur] >= c_.high[prev] && c_.low[cur] <= c_.low[prev];
        // An outside bar with a high then a low that closes below its open can be its own swing
        // high. The first condition above can't hold for it, so any earlier change has already
        // been taken back here.
        if (H1 && S && !H2 && outside && c_.open[cur] > c_.close[cur]) {
            if (!swingHighChanged) savedSwingHighBar = swingHighBar;
            const std::int32_t old = swingHighBar;
            swingHighBar = n;
            fixed.high = true;
            // The bar keeps the swing only if the position found by the look-back isn't higher.
            // Position 0 is not considered on this side, while the low side does accept it.
            const std::int64_t t = outsideLookback(n, true);
            if (t >= 1 && c_.high[static_cast<std::size_t>(t)] > c_.high[cur]) {
                swingHighBar = old;
                fixed.high = false;
            }
            // Walks back clearing events that carry a swing high mark, up to the nearest position
            // where both engines marked a low. Second-event flags are left alone.
            if (R && s_.outsideClearing) {
                for (std::int64_t k = std::min(q, size() - 1); k >= 0; --k) {
                    const std::size_t i = static_cast<std::size_t>(k);
                    if (swingLowMark[i] && pivotLowMark[i]) break;
                    if (aEvent[i] && swingHighMark[i]) aEvent[i] = swingHighMark[i] = 0;
                }
            }
            // Set even when the old bar was put back; the saved number equals it, so a later
            // restore changes nothing.
            swingHighChanged = true;
        } else if (!H1 && S && H2 && outside && c_.open[cur] < c_.close[cur]) {
            // The mirror image: a low then a high in an outside bar closing above its open.
            if (!swingLowChanged) savedSwingLowBar = swingLowBar;
            const std::int32_t old = swingLowBar;
            swingLowBar = n;
            fixed.low = true;
            const std::int64_t t = outsideLookback(n, false);
            if (t >= 0 && c_.low[static_cast<std::size_t>(t)] < c_.low[cur]) {
                swingLowBar = old;
                fixed.low = false;
            }
            if (R && s_.outsideClearing) {
                for (std::int64_t k = std::min(q, size() - 1); k >= 0; --k) {
                    const std::size_t i = static_cast<std::size_t>(k);
                    if (swingHighMark[i] && pivotHighMark[i]) break;
                    if (aEvent[i] && swingLowMark[i]) aEvent[i] = swingLowMark[i] = 0;
                }
            }
            swingLowChanged = true;
        }
        return fixed;
    }

    // When an event replaces the last one, removes the nearest event of the same side at or before
    // bar w. Without replacement nothing is touched.
    void clearMarks(bool replaced, bool eventHigh, std::int32_t w) {
        if (!replaced) return;
        std::int64_t k = std::min(std::int64_t{w} - 1, size() - 1);
        for (; k >= 0; --k) {
            const std::size_t i = static_cast<std::size_t>(k);
            const bool high = (aEvent[i] && aEventHigh[i]) || (aSecondEvent[i] && aSecondEventHigh[i]);
            const bool low = (aEvent[i] && !aEventHigh[i]) || (aSecondEvent[i] && !aSecondEventHigh[i]);
            // Stops at the first position with an event of the wanted side, whether it is the
            // first or the second event there.
            if (eventHigh ? high : low) break;
        }
        if (k < 0) return;
        const std::size_t i = static_cast<std::size_t>(k);
        // Clears the event and its swing mark but leaves the side flag set, so aEventHigh means
        // nothing by itself for a cleared event. An opposite event on the same bar survives.
        if (aEvent[i] && static_cast<bool>(aEventHigh[i]) == eventHigh) {
            aEvent[i] = 0;
            (aEventHigh[i] ? swingHighMark[i] : swingLowMark[i]) = 0;
        }
        if (aSecondEvent[i] && static_cast<bool>(aSecondEventHigh[i]) == eventHigh) {
            aSecondEvent[i] = 0;
            (aSecondEventHigh[i] ? swingHighMark[i] : swingLowMark[i]) = 0;
        }
    }

    // Files the second engine's pivot for the bridging test.
    void recordPivot(const Flags& b, std::int32_t startBar, std::int32_t n) {
        // Worked out in 64 bits so the difference can't overflow. With n = 120 and startBar = 5
        // the pivot is bar 115; pivots before bar 69 are not filed.
        const std::int64_t pivot = std::int64_t{n} - startBar;
        if (!b.event || pivot < 69 || pivot > std::numeric_limits<std::int32_t>::max()) return;
        std::vector<Pivot>& list = b.eventHigh ? highPivots : lowPivots;
        // Only the newest entry is compared, which is enough to drop a pivot reported again
        // straight away.
        if (!list.empty() && list.back().bar == pivot) return;
        list.push_back(Pivot{static_cast<std::int32_t>(pivot), n});
    }

    // Runs the three stages in their required order: prune may move the swing bar that confirm
    // then reads. D is 1 or -1 for a new positive or negative peak, and h is the oscillator value
    // used for bar n. trackSwings has to come first, as it supplies fixed.
    DivergenceOutcome find(Fixed fixed, std::int32_t D, float h, std::int32_t n) {
        if (!fixed.high && !fixed.low && D == 0) return DivergenceOutcome{};
        const std::int32_t code = classify(fixed, D, h, n);
        const std::int32_t s = prune(code, h, n);
        return confirm(s, h, n);
    }

    // Tells whether the new line supersedes the previous one, then remembers the new line. With a
    // last line from 40 to 60 on the same side, one starting at 50 replaces it, while one starting
    // at 60 stands beside it.
    bool replaceTrendLine(const DivergenceOutcome& d) {
        bool deleteLast = false;
        if (d.posD) {
            // The start bar is shared by both sides, so a line from the same bar replaces one of
            // the opposite side too; the end bar is kept for each side.
            if (d.earlierPivot == lastDivStartBar || d.earlierPivot < lastPosDEndBar) deleteLast = true;
            lastDivStartBar = d.earlierPivot;
            lastPosDEndBar = d.laterPivot;
        }
        if (d.negD) {
            if (d.earlierPivot == lastDivStartBar || d.earlierPivot < lastNegDEndBar) deleteLast = true;
            lastDivStartBar = d.earlierPivot;
            lastNegDEndBar = d.laterPivot;
        }
        return deleteLast;
    }

    // The span starts at lastDivStartBar rather than at d.earlierPivot, so the result depends on
    // whether replaceTrendLine has already taken in d.
    bool bridges(const DivergenceOutcome& d, double needed) const {
        if (!d.posD && !d.negD) return false;
        const std::int64_t S = std::int64_t{lastDivStartBar} - 1;
        const std::int64_t G = std::int64_t{d.laterPivot} - 1;
        if (!holds(S) || !holds(G)) return false;
        const auto hi = [&](std::int64_t p) { return c_.high[static_cast<std::size_t>(p)]; };
        const auto lo = [&](std::int64_t p) { return c_.low[static_cast<std::size_t>(p)]; };
        if (d.negD) {
            // Finds the highest high of the span, then the lowest low before it. Strict
            // comparisons let the last bar win a tie for the top, and the later bar a tie for the
            // bottom.
            float top = hi(G);
            std::int64_t tp = G;
            for (std::int64_t p = S; p < G; ++p) {
                if (hi(p) > top) {
                    top = hi(p);
                    tp = p;
                }
            }
            float bottom = std::numeric_limits<float>::max();
            std::int64_t bp = 0;
            for (std::int64_t p = tp - 1; p >= S; --p) {
                if (lo(p) < bottom) {
                    bottom = lo(p);
                    bp = p;
                }
            }
            // Enough high pivots strictly between that low and that high settle it. If the top
            // lies at the start of the span, no low was searched, bp is 0 and this test fails.
            if (0 < bp && bp < tp && static_cast<double>(pivotsInside(highPivots, bp, tp, bp)) >= needed) return true;
            // Otherwise the low pivots before the line decide: none of those looked at may have a
            // high above the top of the span.
            return earlierPivotsHold(lowPivots, lastPivotBefore(lowPivots, d.earlierPivot), needed,
                                     [&](std::int64_t p) { return hi(p) > top; });
        }
        // The same for a line at the highs: the lowest low first, then the highest high before it,
        // with the pivot lists swapped.
        float bottom = lo(G);
        std::int64_t bp = G;
        for (std::int64_t p = S; p < G; ++p) {
            if (lo(p) < bottom) {
                bottom = lo(p);
                bp = p;
            }
        }
        float top = std::numeric_limits<float>::min();
        std::int64_t tp = 0;
        for (std::int64_t p = bp - 1; p >= S; --p) {
            if (hi(p) > top) {
                top = hi(p);
                tp = p;
            }
        }
        if (0 < tp && tp < bp && static_cast<double>(pivotsInside(lowPivots, tp, bp, tp)) >= needed) return true;
        return earlierPivotsHold(highPivots, lastPivotBefore(highPivots, d.earlierPivot), needed,
                                 [&](std::int64_t p) { return lo(p) < bottom; });
    }

    // Per-position columns.
    std::vector<std::int8_t> divCode;  // -1, 0 or 1
    // The working bar numbers as they stood at each position. Neighbouring positions often repeat
    // them, which confirm uses to skip work.
    std::vector<std::int32_t> swingLowAt, swingHighAt, negPeakAt, posPeakAt;

private:
    std::vector<std::uint8_t> flags_;  // the flags below, a byte per position

public:
    // Each column owns one distinct bit, and together they fill the byte; another flag would need
    // a wider cell.
    FlagColumn aEvent{flags_, 1}, aEventHigh{flags_, 2}, aSecondEvent{flags_, 4}, aSecondEventHigh{flags_, 8},
        swingHighMark{flags_, 16}, swingLowMark{flags_, 32}, pivotHighMark{flags_, 64}, pivotLowMark{flags_, 128};
    std::vector<Pivot> lowPivots, highPivots;

    // Working bar numbers.
    std::int32_t negPeakBar = 1, posPeakBar = 1, swingLowBar = 1, swingHighBar = 1;
    // Bar numbers start at 1, so these begin at the first bar and not at an empty value.
    std::int32_t lastDivStartBar = 1, lastConfirmPos = 1, lastPosDEndBar = 1, lastNegDEndBar = 1;
    std::int32_t divConfirmBar = 0, savedSwingLowBar = 0, savedSwingHighBar = 0;
    // Once set, these stay set as far as the methods here go; while one is true, the matching
    // saved bar is the fallback of trackSwings.
    bool swingLowChanged = false, swingHighChanged = false;

private:
    // The outside-bar look-back over rising (`rise`) or falling bars.
    std::int64_t outsideLookback(std::int32_t n, bool rise) const {
        const std::int64_t top = std::int64_t{n} - 2;
        const std::int32_t limit = s_.outsideLookbackLimit;
        if (limit <= 2 || top < 0) return top;
        // With a limit of 7 and n = 100, positions 98 down to 94 are examined and 93 is returned
        // if none of them ends the run.
        const std::int64_t end = std::max<std::int64_t>(std::int64_t{n} - limit, -1);
        for (std::int64_t p = top; p > end; --p) {
            const std::size_t i = static_cast<std::size_t>(p);
            const float o = c_.oscillator[i];
            // A run ends where the oscillator leaves its side of zero or a swing of this side is
            // already marked. The negated comparison makes zero and NaN end it as well.
            if (rise ? (!(o > 0.0f) || swingHighMark[i]) : (!(o < 0.0f) || swingLowMark[i])) return p;
        }
        return end;
    }

    // Takes a bar number, not a position, and gives NaN for a bar outside the series.
    float price(std::int64_t X, bool high) const {
        if (!holds(X - 1)) return kNoBar;
        return high ? c_.high[static_cast<std::size_t>(X - 1)] : c_.low[static_cast<std::size_t>(X - 1)];
    }
    float stored(std::int64_t X) const { return holds(X - 1) ? matched_[static_cast<std::size_t>(X - 1)] : kNoBar; }
    // Bar n takes the value handed in, so the answer doesn't depend on matched_ being filled for
    // it.
    float peak(std::int64_t X, std::int64_t n, float h) const { return X == n ? h : stored(X); }

    // Positive codes are for highs, negative for lows. A 2 means the swing came first and the peak
    // followed within alignBars, a 3 the reverse. The high side is tested first and wins if both
    // sides qualify.
    std::int32_t classify(Fixed fixed, std::int32_t D, float h, std::int32_t n) const {
        const std::int64_t T = s_.alignBars;
        const std::int64_t H = swingHighBar, L = swingLowBar, Pp = posPeakBar, Pn = negPeakBar;
        const float curHigh = price(n, true), curLow = price(n, false);
        // Both ends are included: with T = 5 and a high at bar 100, a peak at 103 follows the
        // high, one at 97 precedes it, and one at 100 satisfies both tests.
        const bool peakAfterHigh = H <= Pp && Pp <= H + T;
        const bool highAfterPeak = Pp <= H && H <= Pp + T;
        const bool peakAfterLow = L <= Pn && Pn <= L + T;
        const bool lowAfterPeak = Pn <= L && L <= Pn + T;
        const float hiH = price(H, true);
        const float loL = price(L, false);
        // A new peak needs only the price to be no higher now than at the swing; a newly fixed
        // swing, below, must also have a peak no smaller than the present value.
        if (D == 1 && peakAfterHigh && hiH >= curHigh) return 2;
        if (fixed.high) {
            if (peakAfterHigh && hiH >= curHigh && peak(Pp, n, h) >= h) return 2;
            if (highAfterPeak && peak(Pp, n, h) >= h) return 3;
        }
        if (D == -1 && peakAfterLow && curLow >= loL) return -2;
        if (fixed.low) {
            if (peakAfterLow && curLow >= loL && h >= peak(Pn, n, h)) return -2;
            if (lowAfterPeak && h >= peak(Pn, n, h)) return -3;
        }
        return 0;
    }

    // Withdraws the earliest stored setup from i on that has the same side, swing bar and peak bar
    // as the working ones. Only that one is changed, and without a match nothing is.
    void cancelFrom(bool highSide, std::int64_t i, std::int64_t end) {
        const std::int32_t s0 = highSide ? 1 : -1;
        const std::int32_t extreme = highSide ? swingHighBar : swingLowBar;
        const std::int32_t pk = highSide ? posPeakBar : negPeakBar;
        const std::vector<std::int32_t>& extremeAt = highSide ? swingHighAt : swingLowAt;
        const std::vector<std::int32_t>& peakAt = highSide ? posPeakAt : negPeakAt;
        for (std::int64_t k = std::max<std::int64_t>(i, 0); k < end; ++k) {
            const std::size_t u = static_cast<std::size_t>(k);
            if (divCode[u] == s0 && extremeAt[u] == extreme && peakAt[u] == pk) {
                divCode[u] = 0;
                return;
            }
        }
    }

    // Turns the code into 1, -1 or 0 while comparing the setup with older swings and peaks near
    // it. It can also cancel stored setups and move the working swing bar.
    std::int32_t prune(std::int32_t code, float h, std::int32_t n) {
        if (code != 2 && code != 3 && code != -2 && code != -3) return 0;
        const bool highSide = code > 0;
        const bool fromPeak = code == 3 || code == -3;
        const std::int64_t T = s_.alignBars;
        const std::int64_t P = highSide ? posPeakBar : negPeakBar;
        const float peakValue = peak(P, n, h);
        const std::int32_t s0 = highSide ? 1 : -1;
        const auto beyond = [highSide](float a, float b) { return highSide ? a > b : a < b; };
        std::int32_t s = s0;
        // A reference on purpose: assigning to it below changes swingHighBar or swingLowBar, which
        // confirm reads next.
        std::int32_t& extreme = highSide ? swingHighBar : swingLowBar;
        const std::vector<std::int32_t>& extremeAt = highSide ? swingHighAt : swingLowAt;
        const std::vector<std::int32_t>& peakAt = highSide ? posPeakAt : negPeakAt;
        // Starts alignBars before the peak or the swing, whichever came first. If that falls
        // before the series, the setup is accepted unpruned.
        const std::int64_t start = (fromPeak ? P : std::int64_t{extreme}) - T;
        if (start < 0) return s;
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{n} - 1, size());
        for (std::int64_t i = start; i < end; ++i) {
            const std::size_t u = static_cast<std::size_t>(i);
            // The stored peak is one bar behind this position and the current peak goes beyond it,
            // so the setup stored for the working pair is withdrawn and the present one stands.
            if (peakAt[u] == i && beyond(peakValue, stored(i))) {
                cancelFrom(highSide, i, end);
                s = s0;
            }
            const std::int64_t X = extremeAt[u];
            // Takes swings one or two bars behind the position's own bar; a setup led by its peak
            // also takes any swing less than alignBars from the peak.
            const bool near = X == i || (i > 0 && X == i - 1);
            if (!near && !(fromPeak && P - T < X && X < P + T)) continue;
            // Read again on each pass, because an earlier pass may have moved the swing bar.
            const float current = price(extreme, highSide);
            const float older = price(X, highSide);
            if (beyond(current, older)) {
                cancelFrom(highSide, i, end);
                s = s0;
            } else if (beyond(older, current) && std::abs(P - X) <= T) {
                // The older swing is more extreme and close enough to the peak. It becomes the
                // working swing if no setup is stored there, with further conditions for some
                // codes; otherwise this setup is dropped.
                bool takeBack = divCode[u] == 0;
                if (fromPeak) takeBack = takeBack && (holds(P) ? divCode[static_cast<std::size_t>(P)] : 0) == 0;
                if (code == -2) takeBack = takeBack && matched_[u] != 0.0f;
                if (takeBack) {
                    s = s0;
                    // With a peak at bar 103, alignBars of 8 and a higher high at bar 98, the
                    // distance is 5, so the swing high moves back to 98.
                    extreme = static_cast<std::int32_t>(X);
                } else {
                    s = 0;
                    // A drop is final for a setup led by its peak; for the others a later position
                    // can still restore s.
                    if (fromPeak) break;
                }
            }
        }
        return s;
    }

    static float asFloat(std::int64_t v) { return static_cast<float>(static_cast<double>(v)); }

    // Checks a level or falling line between two lows. Lows of 10 at bar 20 and 8 at bar 24 put
    // the line at 9 on bar 22; with a range of 1 and a share of 0.05, that bar's low must be at
    // least 8.95. The caller must ensure earlier < later, or the slope divides by zero.
    bool priceLineAtLows(std::int64_t earlier, std::int64_t later, float share) const {
        if (!holds(earlier - 1) || !holds(later - 1)) return false;
        const float a = c_.low[static_cast<std::size_t>(earlier - 1)], b = c_.low[static_cast<std::size_t>(later - 1)];
        const float slope = (b - a) / asFloat(later - earlier);
        if (!(slope <= 0.0f)) return false;
        const float bottom = std::min(a, b);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const std::size_t p = static_cast<std::size_t>(earlier + t - 1);
            const float line = a + asFloat(t) * slope;
            // Besides the tolerance, no bar in between may go below the lower of the two ends.
            if (line - (c_.high[p] - c_.low[p]) * share > c_.low[p] || bottom > c_.low[p]) return false;
        }
        return true;
    }

    // The counterpart for highs: the line must be level or rising, and no bar in between may pass
    // the higher end. Neighbouring bars have nothing between them and pass.
    bool priceLineAtHighs(std::int64_t earlier, std::int64_t later, float share) const {
        if (!holds(earlier - 1) || !holds(later - 1)) return false;
        const float a = c_.high[static_cast<std::size_t>(earlier - 1)], b = c_.high[static_cast<std::size_t>(later - 1)];
        const float slope = (b - a) / asFloat(later - earlier);
        if (!(slope >= 0.0f)) return false;
        const float top = std::max(a, b);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const std::size_t p = static_cast<std::size_t>(earlier + t - 1);
            if (c_.high[p] > (c_.high[p] - c_.low[p]) * share + a + asFloat(t) * slope || c_.high[p] > top) return false;
        }
        return true;
    }

    // Reports a missing bar through its result, so the line checks stop before using v.
    bool peakValueAt(std::int64_t X, std::int64_t n, float h, float& v) const {
        if (X == n) {
            v = h;
            return true;
        }
        if (!holds(X - 1)) return false;
        v = matched_[static_cast<std::size_t>(X - 1)];
        return true;
    }

    // The oscillator has to rise strictly from a value below zero, against price lows that fall or
    // stay level. The tolerance is a share of each value's own size, so it shrinks towards zero.
    bool peakLineAtLows(std::int64_t earlier, std::int64_t later, std::int64_t n, float h, float share) const {
        float u, v;
        if (!peakValueAt(earlier, n, h, u) || !peakValueAt(later, n, h, v)) return false;
        const float q = (v - u) / asFloat(later - earlier);
        if (!(q > 0.0f) || !(u < 0.0f)) return false;
        const float bottom = std::min(u, v);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const float x = matched_[static_cast<std::size_t>(earlier + t - 1)];
            if (u + asFloat(t) * q - std::fabs(x) * share > x || bottom > x) return false;
        }
        return true;
    }

    // The opposite case: a strict fall from a value above zero, against highs that rise or stay
    // level.
    bool peakLineAtHighs(std::int64_t earlier, std::int64_t later, std::int64_t n, float h, float share) const {
        float u, v;
        if (!peakValueAt(earlier, n, h, u) || !peakValueAt(later, n, h, v)) return false;
        const float q = (v - u) / asFloat(later - earlier);
        if (!(q < 0.0f) || !(u > 0.0f)) return false;
        const float top = std::max(u, v);
        for (std::int64_t t = 1; t < later - earlier; ++t) {
            const float x = matched_[static_cast<std::size_t>(earlier + t - 1)];
            if (x > std::fabs(x) * share + u + asFloat(t) * q || x > top) return false;
        }
        return true;
    }

    // Searches back from the newest candidate for a stored setup of the same side whose swing and
    // peak both form valid lines with the current ones. The first that fits wins.
    DivergenceOutcome confirm(std::int32_t s, float h, std::int32_t n) {
        DivergenceOutcome result;
        result.setup = s;
        if (s != 1 && s != -1) return result;
        const std::int64_t T = s_.alignBars;
        // After a confirmation at n = 200, lastConfirmPos is 199, so with alignBars of 5 the next
        // one can come at n = 204 at the earliest.
        if (std::int64_t{n} - lastConfirmPos < T) return result;
        const std::int64_t m = T > 2 ? T : 2;
        if (m >= s_.confirmLookback) return result;
        const float priceShare = s_.trendLineTolerance / 100.0f;
        const float peakShare = s_.trendLineTolerance * 10.0f / 100.0f;
        const std::int64_t w = std::int64_t{n} - 1;
        // With n = 200, alignBars of 5 and a look-back of 60, the search runs from position 193
        // down to 139, both included.
        const std::int64_t nearest = std::min<std::int64_t>(w - m - 1, size() - 1);
        const std::int64_t farthest = std::max<std::int64_t>(w - s_.confirmLookback, 0);
        const std::int64_t extreme = s == 1 ? swingHighBar : swingLowBar;
        const std::int64_t pk = s == 1 ? posPeakBar : negPeakBar;
        bool tried = false;
        std::int64_t triedExtreme = 0, triedPeak = 0;
        for (std::int64_t j = nearest; j >= farthest; --j) {
            const std::size_t u = static_cast<std::size_t>(j);
            if (divCode[u] != s) continue;
            const std::int64_t earlierExtreme = s == 1 ? swingHighAt[u] : swingLowAt[u];
            const std::int64_t earlierPeak = s == 1 ? posPeakAt[u] : negPeakAt[u];
            // Consecutive candidates with the same swing and peak would give the same lines and
            // the same answer, so they are skipped.
            if (tried && earlierExtreme == triedExtreme && earlierPeak == triedPeak) continue;
            tried = true;
            triedExtreme = earlierExtreme;
            triedPeak = earlierPeak;
            // The order of the tests matters: each comparison of bar numbers guards the division
            // in the line check after it.
            const bool holdsLines =
                s == 1 ? earlierExtreme < extreme && priceLineAtHighs(earlierExtreme, extreme, priceShare) &&
                             earlierPeak < pk && peakLineAtHighs(earlierPeak, pk, n, h, peakShare)
                       : earlierExtreme < extreme && priceLineAtLows(earlierExtreme, extreme, priceShare) &&
                             earlierPeak < pk && peakLineAtLows(earlierPeak, pk, n, h, peakShare);
            if (!holdsLines) continue;
            (s == 1 ? result.posD : result.negD) = true;
            result.earlierPivot = static_cast<std::int32_t>(earlierExtreme);
            result.laterPivot = static_cast<std::int32_t>(extreme);
            result.earlierPeak = static_cast<std::int32_t>(earlierPeak);
            result.laterPeak = static_cast<std::int32_t>(pk);
            lastConfirmPos = n - 1;
            const std::int64_t confirmed = std::max(extreme, pk);
            // The later of swing and peak, moved back one bar if it is the last bar held.
            divConfirmBar = static_cast<std::int32_t>(confirmed == size() ? confirmed - 1 : confirmed);
            break;
        }
        return result;
    }

    // Counts pivots whose position lies strictly between the two ends: from 10 to 20 that is bars
    // 12 to 20. The early stop relies on the list running in bar order.
    static std::int64_t pivotsInside(const std::vector<Pivot>& list, std::int64_t from, std::int64_t to,
                                     std::int64_t stopBelow) {
        std::int64_t count = 0;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const std::int64_t f = it->bar;
            if (from < f - 1 && f - 1 < to) ++count;
            if (f < stopBelow) break;
        }
        return count;
    }

    // Returns an index into the list, not a bar number, or -1 if no pivot is early enough.
    static std::int64_t lastPivotBefore(const std::vector<Pivot>& list, std::int64_t E) {
        for (std::int64_t x = static_cast<std::int64_t>(list.size()) - 1; x >= 0; --x) {
            if (list[static_cast<std::size_t>(x)].bar < E) return x;
        }
        return -1;
    }

    // Looks at pivot x and up to four before it, and fails if one is not held or lies beyond the
    // limit. The index itself must exceed needed, so a short history fails, as does a needed of 0
    // or less.
    template <class Beyond>
    bool earlierPivotsHold(const std::vector<Pivot>& list, std::int64_t x, double needed, Beyond beyond) const {
        if (x < 0 || needed <= 0.0 || static_cast<double>(x) <= needed) return false;
        for (std::int64_t i = x; i >= std::max<std::int64_t>(x - 4, 0); --i) {
            const std::int64_t p = std::int64_t{list[static_cast<std::size_t>(i)].bar} - 1;
            if (!holds(p) || beyond(p)) return false;
        }
        return true;
    }

    DivergenceSettingsFloor s_;
    const OscillatorColumns& c_;
    const std::vector<float>& matched_;
};

}  // namespace floorkernel
