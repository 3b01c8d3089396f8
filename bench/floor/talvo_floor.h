// talvo's exact numeric work bar by bar, and nothing else: the bar's
// direction, the swing engine with talvo's marks and pivot lists, the trend
// stochastic, the stretched stochastic and its permissions, the momentum
// oscillator, the oscillator step with its histogram, the trend vote, the
// entry rules, the first-entry pivots and the distances to the latest marks,
// on flat columns sized once. The results after each bar are those talvo's
// getters report after DATA and CALC of the same bar.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/floor/oscillator_floor.h"
#include "frame/bar_series.h"
#include "stochastic/float_range_clamp.h"
#include "swing/swing_engine.h"

namespace floorkernel {

// The sets in parameter_sets.h fill this by position, so the order of the three integers matters.
// {2, 5, 3} means swingBars 2, strideCount 5 and stride 3, a stochastic lookback of 3 * 5 = 15
// bars.
struct TalvoSettings {
    std::int32_t swingBars, strideCount, stride;
    bool useInsideBars, longOutsideEntry, shortOutsideEntry;
};

// What talvo's getters report after a bar (the getters of values no
// computation sets read 0 and are left out).
struct TalvoReadings {
    // The object is kept from bar to bar and is not reset as a whole. firstSignal holds its last
    // value until an entry with enough pivots sets it again, and newbar stays true from the first
    // computed bar on.
    bool outsideReversal = false, outsideSame = false, upC = false, downC = false, lperm1 = false, lperm2 = false,
         lbuy = false, lenter = false, sperm1 = false, sperm2 = false, sbuy = false, senter = false, newbar = false,
         firstSignal = false;
    // Distances in bars from the computed bar back to its latest marks: 0 when the mark is on that
    // bar, -42 when the searched window has none.
    float hPeak = 0.0f, lPeak = 0.0f;
};

// Each position is computed once, in rising order, because the momentum averages, the sliding
// extremes, the marks and the previous-bar flags all carry state forward. The swing event sets
// marks, the stochastics, oscillator and momentum decide a direction, and the entry rules combine
// both with the shape of the last three bars.
class TalvoFloor {
public:
    // The trend windows hold 21 prices because trendStochastic looks at the bar itself and at most
    // 20 before it.
    TalvoFloor(const TalvoSettings& s, std::size_t capacity)
        : s_(s),
          c_({}, 64),
          step_({12, 26, 50.0f, 1.75f, 90.0f}),
          lookbackLows_(lookbackLength(s)),
          lookbackHighs_(lookbackLength(s)),
          trendLows_(21),
          trendHighs_(21),
          swing_(kSwing, s.swingBars, s.useInsideBars, swingSeries_) {
        c_.reserve(capacity + 1);
        reserve(capacity + 1);
        for (auto* v : {&highPivots, &lowPivots, &longEntryPivots, &shortEntryPivots}) v->reserve(capacity + 1);
    }

    // Bar number `bars() + 1`: stored, then (from bar 3 on) the bar before it
    // computed.
    void add(float open, float high, float low, float close) {
        // b counts from 1 while positions count from 0, so the new bar is at b - 1 and the
        // computed one at b - 2. Bar 3 computes position 1; position 0 is never computed, which is
        // why compute can read a - 1 without a check.
        const std::int32_t b = ++bars_;
        c_.append(open, high, low, close);
        // The mark column has to cover the new bar before compute runs, since put and setPeak
        // write into it without growing it.
        if (c_.count > marks_.size()) reserve(c_.capacity());
        swingSeries_.store(swing::SwingBar(open, high, low, close, b));
        if (b >= 3) compute(std::int64_t{b} - 2);
    }

    const TalvoReadings& readings() const { return out_; }

private:
    static constexpr swing::SwingOptions kSwing{swing::ClassifierVariant::StrictTrend, false};

    // The price is a float widened to double, which is exact, so the equality test in copyPivot
    // and the ties in lowestLast and highestLast behave as they would on the column values.
    struct Pivot {
        std::int32_t position;
        double price;
    };
    // One bar can carry two marks, an event and a second one in the other direction. deleteLast
    // asks compute to withdraw the latest earlier mark that has the event's direction.
    struct Marks {
        bool eventMark = false, eventUp = false, secondMark = false, secondUp = false, deleteLast = false;
    };

    void reserve(std::size_t n) {
        growColumns(n, marks_);
    }

    // How far back the recent columns are read. With stride 8 and stride count 10 this gives 16 +
    // 10 + 16 = 42, enough for the read two strides back and the ten-value average. The constant
    // 16 also covers the eight oscillator values momentum sums, however small the strides are.
    std::size_t reach() const {
        return static_cast<std::size_t>(std::max<std::int64_t>(2 * std::int64_t{s_.stride} + s_.strideCount, 0)) + 16;
    }

    // The product is formed in 64 bits and held at 1 or more, so the sliding windows never get a
    // zero or negative length. The two talvo sets give 15 and 80.
    static std::size_t lookbackLength(const TalvoSettings& s) {
        return static_cast<std::size_t>(std::max<std::int64_t>(std::int64_t{s.stride} * s.strideCount, 1));
    }

    std::size_t u(std::int64_t p) const { return static_cast<std::size_t>(p); }
    // The count includes the newest stored bar, so the position after the one being computed also
    // passes.
    bool holds(std::int64_t p) const { return p >= 0 && p < static_cast<std::int64_t>(c_.count); }

    // The highest position in first ... last where `has` holds, or -1.
    template <class Has>
    std::int64_t lastWhere(std::int64_t first, std::int64_t last, Has&& has) const {
        // Scanning downwards makes the first hit the highest position. An empty range, with first
        // above last, falls straight through to -1.
        for (std::int64_t p = last; p >= first; --p) {
            if (has(u(p))) return p;
        }
        return -1;
    }
    std::int64_t lastHighPeak(std::int64_t first, std::int64_t last) const {
        return lastWhere(first, last, [&](std::size_t i) { return has(i, kHighPeak); });
    }
    std::int64_t lastLowPeak(std::int64_t first, std::int64_t last) const {
        return lastWhere(first, last, [&](std::size_t i) { return has(i, kLowPeak); });
    }

    // Positions outside the stored bars are dropped. A repeat is recognised only against the last
    // entry, so a position can be listed again once another pivot has followed it.
    void filePivot(std::vector<Pivot>& list, std::int64_t p, bool high) {
        if (!holds(p)) return;
        if (!list.empty() && list.back().position == p) return;
        list.push_back(Pivot{static_cast<std::int32_t>(p), static_cast<double>(high ? c_.high[u(p)] : c_.low[u(p)])});
    }
    // Sets the peak bit alone, without an event bit, so withdraw does not find a bar by a mark
    // made here. For the bar being computed, compute rewrites both peak bits afterwards, so what
    // is set here lasts only on other positions.
    void setPeak(std::uint8_t mark, std::int64_t p) {
        if (holds(p)) marks_[u(p)] |= mark;
    }

    // Turns the engine's event into marks for position a and files the pivots it confirms. An up
    // event marks a high peak on the bar, while the pivot filed for code 1 is the low the move
    // started from.
    Marks readEvent(std::int64_t a, const swing::SwingEvent& e) {
        Marks m;
        if (!e.eventFound) return m;
        // The event's start values count bars back from a: with a = 10 and startBar = 3 the pivot
        // is at position 7.
        const std::int64_t s = a - e.startBar, s2 = a - e.start2Bar, s3 = a - e.start3Bar;
        const std::int32_t lowPivot = swing_.lowPivot().position, highPivot = swing_.highPivot().position;
        const bool bothAtBar = lowPivot == a && highPivot == a;
        const bool d = e.deleteLast;
        switch (e.peakCode) {
            case 1:
                m = {true, true, false, false, d};
                filePivot(lowPivots, s, false);
                break;
            case -1:
                m = {true, false, false, false, d};
                filePivot(highPivots, s, true);
                break;
            case 2:
                // If the engine has both pivots on this bar, the bar takes both marks. Otherwise
                // it takes just the up mark, and the low peak goes to the bar where the low pivot
                // is.
                if (bothAtBar) {
                    m = {true, false, true, true, d};
                } else {
                    m = {true, true, false, false, d};
                    setPeak(kLowPeak, lowPivot);
                }
                filePivot(highPivots, s2, true);
                filePivot(lowPivots, s, false);
                break;
            case -2:
                if (bothAtBar) {
                    m = {true, true, true, false, d};
                } else {
                    m = {true, false, false, false, d};
                    setPeak(kHighPeak, highPivot);
                }
                filePivot(lowPivots, s2, false);
                filePivot(highPivots, s, true);
                break;
            case 3:
                m = {true, true, true, false, d};
                setPeak(kLowPeak, a - 1);
                filePivot(highPivots, s3, true);
                filePivot(highPivots, s2, true);
                filePivot(highPivots, s, true);
                break;
            case -3:
                m = {true, false, true, true, d};
                setPeak(kHighPeak, a - 1);
                filePivot(lowPivots, s3, false);
                filePivot(highPivots, s2, true);
                filePivot(lowPivots, s, false);
                break;
            default:
                m = Marks{};
                break;
        }
        return m;
    }

    // Takes back the latest earlier mark of one direction. The event and the second mark are
    // tested apart, so a bar with both keeps the one in the other direction, along with its peak.
    void withdraw(std::int64_t current, bool up) {
        const std::int64_t k = lastWhere(0, current - 1, [&](std::size_t i) {
            return up ? (has(i, kEvent) && has(i, kEventUp)) || (has(i, kSecond) && has(i, kSecondUp))
                      : (has(i, kEvent) && !has(i, kEventUp)) || (has(i, kSecond) && !has(i, kSecondUp));
        });
        if (k < 0) return;
        const std::size_t i = u(k);
        const std::uint8_t peak = up ? kHighPeak : kLowPeak;
        // The direction bit is left set. That has no effect, because kEventUp and kSecondUp are
        // tested only together with the mark they belong to.
        if (has(i, kEvent) && has(i, kEventUp) == up) marks_[i] &= static_cast<std::uint8_t>(~(kEvent | peak));
        if (has(i, kSecond) && has(i, kSecondUp) == up) marks_[i] &= static_cast<std::uint8_t>(~(kSecond | peak));
    }

    void trendStochastic(std::int64_t position) {
        const std::size_t a = u(position);
        const std::int64_t n = position + 1;
        // k stops at n - 2, which keeps position 0 out of the window. Position 1 sees itself
        // alone, position 5 sees 1 to 5, and position 30 sees 10 to 30.
        const std::int64_t k = std::min<std::int64_t>(n - 2, 20);
        // The extremes of the bar and the k records before it (never the
        // first record), kept as a sliding minimum and maximum.
        const std::int64_t farthest = std::max<std::int64_t>(position - k, 0);
        for (; trendNext_ <= position; ++trendNext_) {
            trendLows_.slide(trendNext_, c_.low[u(trendNext_)], farthest);
            trendHighs_.slide(trendNext_, c_.high[u(trendNext_)], farthest);
        }
        const float highest = trendHighs_.front(), lowest = trendLows_.front();
        const float range = highest - lowest;
        // A flat window gives 0 instead of dividing by zero. Keep the order of the float
        // operations: a different rounding can tip the comparison of stoK with stoD in the vote.
        stoRawK.set(a, range == 0.0f ? 0.0f : (c_.close[a] - lowest) * 100.0f / range);
        // Before position 5 both lines equal the raw value, so stoK is not above stoD and the
        // stochastic votes down. At position 5 the averages already take in those earlier
        // unsmoothed values.
        if (n >= 6) {
            stoK.set(a, (stoRawK[a] + stoRawK[a - 1] + stoRawK[a - 2]) / 3.0f);
            stoD.set(a, (stoK[a] + stoK[a - 1] + stoK[a - 2]) / 3.0f);
        } else {
            stoK.set(a, stoRawK[a]);
            stoD.set(a, stoRawK[a]);
        }
    }

    // At most one side is set. Both stay false until the lookback is filled, or when equal
    // averages are not decided by the earlier records.
    struct Permission {
        bool longSide = false, shortSide = false;
    };

    // Also fills the raw, smoothed and averaged columns that later positions read, so it has to
    // run for each position even when its result is not needed.
    Permission stretchedPermission(std::int64_t position) {
        using stochastic::floatRangeClamp;
        const std::size_t a = u(position);
        const std::int64_t n = position + 1;
        const std::int64_t s = s_.stride;
        const std::int64_t lookback = s * s_.strideCount;
        // The extremes of the lookback over the w records ending with this
        // one, from prices kept as a sliding minimum and maximum.
        const std::int64_t w = std::min(lookback, n);
        for (; lookbackNext_ <= position; ++lookbackNext_) {
            lookbackLows_.slide(lookbackNext_, c_.low[u(lookbackNext_)], n - w);
            lookbackHighs_.slide(lookbackNext_, c_.high[u(lookbackNext_)], n - w);
        }
        const double lowest = lookbackLows_.front();
        const double highest = lookbackHighs_.front();
        double range = highest - lowest;
        // The floor of 0.01 keeps a flat or nearly flat window from dividing by zero. The negated
        // test also replaces a range that is not a number.
        if (!(range > 0.01)) range = 0.01;
        const double k = floatRangeClamp((static_cast<double>(c_.close[a]) - lowest) * 100.0 / range);
        rawK.set(a, static_cast<float>(k));
        double sk = k, sd = k;
        // The smoothing steps back by whole strides instead of single bars: with stride 8,
        // position 40 averages 40, 32 and 24. The current value enters as an unrounded double and
        // the older two as stored floats, so reading the current one from its column could change
        // the result.
        if (n > 2 * s) {
            const bool ha = holds(position - s), hb = holds(position - 2 * s);
            const double aRawK = ha ? rawK[u(position - s)] : 0.0, bRawK = hb ? rawK[u(position - 2 * s)] : 0.0;
            const double aSmoothK = ha ? smoothK[u(position - s)] : 0.0;
            const double bSmoothK = hb ? smoothK[u(position - 2 * s)] : 0.0;
            sk = floatRangeClamp((k + aRawK + bRawK) / 3.0);
            sd = floatRangeClamp((sk + aSmoothK + bSmoothK) / 3.0);
        }
        // Stored before the averages below, whose sums begin with this position and read the
        // rounded column values.
        smoothK.set(a, static_cast<float>(sk));
        smoothD.set(a, static_cast<float>(sd));
        // The average's length is the smaller of two strides and the stride count: min(6, 5) = 5
        // for the first talvo set and min(16, 10) = 10 for the second.
        const std::int64_t t = std::min<std::int64_t>(2 * s, s_.strideCount);
        double avgK = 0.0, avgD = 0.0;
        if (t >= 1 && n >= t) {
            double sumK = 0.0, sumD = 0.0;
            for (std::int64_t p = position; p > position - t; --p) {
                sumK += floatRangeClamp(smoothK[u(p)]);
                sumD += floatRangeClamp(smoothD[u(p)]);
            }
            avgK = sumK / static_cast<double>(t);
            avgD = sumD / static_cast<double>(t);
        }
        averageK.set(a, static_cast<float>(avgK));
        averageD.set(a, static_cast<float>(avgD));
        // The averages above are stored even when this returns, because later positions read them
        // to settle ties. With a lookback of 15 the first permission can come at position 14.
        if (n < lookback || t < 1) return Permission{};
        const double spread = std::fabs(avgK - avgD);
        std::int32_t code = 0;
        // Near an extreme, closeness counts for more than order. K 90 and D 91 permit the long
        // side although K is lower; K 90 and D 93 are too far apart and fall through to the short
        // side.
        if (avgK > 85.0 && avgD > 85.0 && spread <= 2.0) {
            code = 1;
        } else if (avgK < 15.0 && avgD < 15.0 && spread <= 2.0) {
            code = -1;
        } else if (avgK > avgD) {
            code = 2;
        } else if (avgK < avgD) {
            code = -2;
        }
        if (code > 0) return Permission{true, false};
        if (code < 0) return Permission{false, true};
        // Equal averages: decided from the two records before.
        const float k1 = holds(position - 1) ? averageK[a - 1] : 0.0f, d1 = holds(position - 1) ? averageD[a - 1] : 0.0f;
        const float k2 = holds(position - 2) ? averageK[a - 2] : 0.0f, d2 = holds(position - 2) ? averageD[a - 2] : 0.0f;
        Permission p;
        const float sp = std::fabs(k1 - d1);
        // The long test comes first and wins where both could hold. A previous K of 88 over D 87
        // gives short, being above 85 with a gap under 2, while 90 over 87 gives long because the
        // gap is at least 2.
        if ((k1 > d1 && k1 <= 85.0f) || (k1 > d1 && k1 - d1 >= 2.0f) ||
            (d1 >= k1 && sp < 2.0f && d1 < 15.0f && k1 < 15.0f) || (k1 == d1 && d2 > k2)) {
            p.longSide = true;
        } else if ((d1 > k1 && k1 >= 15.0f) || (d1 > k1 && d1 - k1 >= 2.0f) ||
                   (k1 >= d1 && sp < 2.0f && d1 > 85.0f && k1 > 85.0f) || (k1 == d1 && k2 > d2)) {
            p.shortSide = true;
        }
        return p;
    }

    // Returns the strength value less its own mean over up to eight positions, the current one
    // included. At position 1 that mean is the value itself, so the result is 0 and votes for
    // neither side.
    float momentum(std::int64_t position) {
        const std::size_t a = u(position);
        const std::int64_t n = position + 1;
        float g = 0.0f, l = 0.0f;
        // Up to position 7 the averages are plain means over all changes so far. From position 8
        // on, each is seven eighths of the previous average plus one eighth of the new change, so
        // skipping or repeating a position would corrupt every later value.
        if (n >= 9) {
            const float delta = c_.close[a] - c_.close[a - 1];
            g = averageUp_ * 7.0f;
            l = averageDown_ * 7.0f;
            if (delta > 0.0f) {
                g += delta;
            } else {
                l -= delta;
            }
            g *= 0.125f;
            l *= 0.125f;
        } else {
            float gains = 0.0f, losses = 0.0f;
            for (std::int64_t p = 1; p <= position; ++p) {
                const float delta = c_.close[u(p)] - c_.close[u(p - 1)];
                if (delta > 0.0f) {
                    gains += delta;
                } else {
                    losses -= delta;
                }
            }
            const auto pairs = static_cast<float>(n - 1);
            g = gains / pairs;
            l = losses / pairs;
        }
        // With no price change at all the value is 0, not a midpoint of 50, and the division by
        // zero is avoided.
        rsi.set(a, g + l == 0.0f ? 0.0f : g * 100.0f / (g + l));
        const std::int64_t m = std::min<std::int64_t>(n - 1, 8);
        float sum = 0.0f;
        // The sum starts at position 1 at the earliest: at position 3, m is 3 and it covers 1 to
        // 3. Position 0 has no value of its own.
        for (std::int64_t p = position - m + 1; p <= position; ++p) sum += rsi[u(p)];
        averageUp_ = g;
        averageDown_ = l;
        return rsi[a] - sum / static_cast<float>(m);
    }

    // The latest record with the side's peak mark at or before `from` (down
    // to 1), and the one before it when that one is a strict inside bar; 0
    // when there is none.
    std::int64_t markBeforeInside(std::int64_t from, bool high) const {
        const auto latest = [&](std::int64_t last) {
            const std::int64_t j = high ? lastHighPeak(1, last) : lastLowPeak(1, last);
            // None becomes 0 instead of -1, so callers can index with the result. They must still
            // test the mark there, since 0 stands for "none found" too.
            return j < 0 ? std::int64_t{0} : j;
        };
        std::int64_t j = latest(from);
        // The step back is taken once, not repeated: if the earlier mark is also on an inside bar,
        // it is returned all the same.
        if (j >= 1 && c_.high[u(j - 1)] > c_.high[u(j)] && c_.low[u(j)] > c_.low[u(j - 1)]) j = latest(j - 1);
        return j;
    }

    // An entry is a first one when the latest earlier record with a peak or an entry of this side
    // is a bare peak on the side's own extreme. After a low peak at 10, a buy at 11 enters; a buy
    // at 12 then finds the entry at 11 and does not. With no such record the caller's value
    // stands.
    bool firstEntry(std::int64_t position, bool longSide, bool current) const {
        const std::uint8_t any = kHighPeak | kLowPeak | (longSide ? kLongEnter : kShortEnter);
        const std::int64_t found = lastWhere(1, position - 1, [&](std::size_t i) { return has(i, any); });
        if (found < 0) return current;
        const std::size_t r = u(found);
        return longSide ? has(r, kLowPeak) && !has(r, kLongEnter) : has(r, kHighPeak) && !has(r, kShortEnter);
    }

    // A close equal to the open counts as downC, so exactly one colour is set for ordinary prices.
    // Both moves are set when two bars share high and low, and neither is set on an outside bar.
    struct Direction {
        bool upC, downC, upMove, downMove, insideColour;
    };

    void compute(std::int64_t position) {
        const std::int64_t n = position + 1;
        const std::size_t a = u(position);
        TalvoReadings& o = out_;
        // Outside bars at a swing pivot, from the engine's fresh classification.
        o.outsideReversal = o.outsideSame = false;
        if (n > 3) {
            const swing::SwingBar& q = swingSeries_[a - 1];
            if (q.highMark || q.lowMark) {
                const std::int32_t code = swing_.classify(static_cast<std::int32_t>(position));
                const std::int32_t previousCode = swing_.classify(static_cast<std::int32_t>(position - 1));
                // When the previous bar holds both marks, its own code decides which one counts: 3
                // or 4 rules out the low and -3 or -4 the high. After a 3, a code of -3 here is a
                // reversal and another 3 is the same direction.
                const bool fromHigh = q.highMark && (!q.lowMark || (previousCode != -3 && previousCode != -4));
                const bool fromLow = q.lowMark && (!q.highMark || (previousCode != 3 && previousCode != 4));
                o.outsideReversal = (fromHigh && code == -3) || (fromLow && code == 3);
                o.outsideSame = (fromHigh && code == 3) || (fromLow && code == -3);
            }
        }
        const std::size_t pr = a - 1;
        Direction d;
        d.upC = c_.close[a] > c_.open[a];
        d.downC = c_.open[a] >= c_.close[a];
        d.upMove = c_.high[a] >= c_.high[pr] && c_.low[a] >= c_.low[pr];
        d.downMove = c_.low[a] <= c_.low[pr] && c_.high[a] <= c_.high[pr];
        d.insideColour = s_.useInsideBars && c_.high[pr] > c_.high[a] && c_.low[a] > c_.low[pr];
        // A strict inside bar makes neither move by its prices, so when inside bars are in use its
        // colour supplies the direction.
        if (d.insideColour) {
            if (d.upC) d.upMove = true;
            if (d.downC) d.downMove = true;
        }

        // The engine's compute is the argument and so finishes before readEvent starts, which then
        // reads the pivots as updated for this position.
        const Marks m = readEvent(position, swing_.compute(static_cast<std::int32_t>(position)));
        // The search ends one position back, so this bar's own marks cannot be withdrawn by its
        // own event.
        if (m.deleteLast) withdraw(position, m.eventUp);
        trendStochastic(position);
        const Permission permission = stretchedPermission(position);
        put(a, kEvent, m.eventMark);
        put(a, kEventUp, m.eventUp);
        put(a, kSecond, m.secondMark);
        put(a, kSecondUp, m.secondUp);
        put(a, kHighPeak, (m.eventMark && m.eventUp) || (m.secondMark && m.secondUp));
        put(a, kLowPeak, (m.eventMark && !m.eventUp) || (m.secondMark && !m.secondUp));
        const float mom = momentum(position);
        step_.run<true, false>(c_, static_cast<std::int32_t>(n));  // talvo reads no peak-out level
        step_.prepare(c_, static_cast<std::int32_t>(n + 1));       // bar n + 1 is stored

        // The vote of the stochastic, the histogram and the momentum.
        const float h = c_.histogram[a];
        // Ties are not treated alike: equal stochastic lines vote down, a zero histogram votes up
        // and a zero momentum votes for neither. One vote each with zero momentum therefore leaves
        // both sides off.
        const int up = (stoK[a] > stoD[a] ? 1 : 0) + (h >= 0.0f ? 1 : 0) + (mom > 0.0f ? 1 : 0);
        const int down = (stoK[a] > stoD[a] ? 0 : 1) + (h < 0.0f ? 1 : 0) + (mom < 0.0f ? 1 : 0);
        const bool voteUp = up >= 2;
        const bool voteDown = !voteUp && down >= 2;
        // The first flag is a vote backed by the stretched stochastic, the second a vote without
        // that backing. At most one of the four is true on a bar.
        o.lperm1 = voteUp && permission.longSide;
        o.lperm2 = voteUp && !permission.longSide;
        o.sperm1 = voteDown && permission.shortSide;
        o.sperm2 = voteDown && !permission.shortSide;
        o.upC = d.upC;
        o.downC = d.downC;

        bool lbuy = false, lenter = false, sbuy = false, senter = false;
        // The rules read two bars back, so at position 1 all four signals stay false.
        if (position >= 2) {
            const std::size_t x = a - 1, y = a - 2;
            const bool outsideBar = o.outsideReversal || o.outsideSame;
            const auto fireLong = [&] { lbuy = lenter = true; };
            if (voteUp && o.lperm1) {
                // With backing, the up move is enough for a buy, but lenter is left to firstEntry
                // below. Without backing, the rules that follow also ask for a particular shape of
                // the earlier bars.
                lbuy = d.upMove;
            } else if (voteUp && o.lperm2) {
                if (d.upMove) {
                    if (d.upC && has(x, kLowPeak) && c_.close[x] > c_.open[x]) {
                        fireLong();
                    } else if (c_.high[x] >= c_.high[y] && c_.low[x] > c_.low[y]) {
                        lbuy = true;
                    } else if (c_.high[y] > c_.high[x] && c_.low[x] > c_.low[y] && has(y, kLowPeak) &&
                               c_.close[a] > c_.open[a]) {
                        fireLong();
                    }
                }
                if (!lbuy && d.insideColour && d.upC && has(x, kLowPeak)) {
                    if (c_.open[x] == c_.close[x] && c_.high[y] > c_.high[x] && c_.low[x] > c_.low[y] &&
                        c_.close[y] > c_.open[y]) {
                        fireLong();
                    } else if (c_.close[x] > c_.open[x]) {
                        fireLong();
                    }
                }
                if (!lbuy && d.upMove && d.upC && has(x, kLowPeak) && c_.open[x] > c_.close[x]) {
                    const std::size_t j = u(markBeforeInside(position - 2, false));
                    // The low peak on a falling bar counts only if it is no lower than the low
                    // mark before it. The mark is tested again because j may be the 0 that means
                    // none.
                    if (has(j, kLowPeak) && c_.low[x] >= c_.low[j]) fireLong();
                }
            }
            // Needs no up move, which an outside bar lacks by its shape. The flags still describe
            // the previous position here and bar an outside entry straight after a rising buy.
            if (s_.longOutsideEntry && o.lperm1 && d.upC && outsideBar && !previousLong1_ && !previousLong2_) {
                fireLong();
            }
            // Overrides what the rules set, in either direction: a plain buy can become an entry,
            // and a fired entry is dropped if one already followed the low peak.
            if (voteUp && d.upC && lbuy && !outsideBar) lenter = firstEntry(position, true, lenter);

            const auto fireShort = [&] { sbuy = senter = true; };
            if (voteDown && o.sperm1) {
                sbuy = d.downMove;
            } else if (voteDown && o.sperm2) {
                if (d.downMove) {
                    // The short rules mirror the long ones, except that downC includes a close
                    // equal to the open. Such a bar can pass this test, while the inside-bar case
                    // further down asks for a close strictly below the open.
                    if (d.downC && has(x, kHighPeak) && c_.open[x] > c_.close[x]) {
                        fireShort();
                    } else if (c_.high[y] > c_.high[x] && c_.low[y] >= c_.low[x]) {
                        sbuy = true;
                    } else if (c_.high[y] > c_.high[x] && c_.low[x] > c_.low[y] && has(y, kHighPeak) &&
                               c_.open[a] > c_.close[a]) {
                        fireShort();
                    }
                }
                if (!sbuy && d.insideColour && d.downC && has(x, kHighPeak)) {
                    if (c_.open[x] == c_.close[x] && c_.high[y] > c_.high[x] && c_.low[x] > c_.low[y] &&
                        c_.open[y] > c_.close[y]) {
                        fireShort();
                    } else if (c_.open[x] > c_.close[x]) {
                        fireShort();
                    }
                }
                if (!sbuy && d.downMove && d.downC && has(x, kHighPeak) && c_.close[x] > c_.open[x]) {
                    const std::size_t j = u(markBeforeInside(position - 2, true));
                    if (has(j, kHighPeak) && c_.high[j] >= c_.high[x]) fireShort();
                }
            }
            if (s_.shortOutsideEntry && o.sperm1 && d.downC && outsideBar && !previousShort1_ && !previousShort2_) {
                fireShort();
            }
            if (voteDown && d.downC && sbuy && !outsideBar) senter = firstEntry(position, false, senter);
        }
        o.lbuy = lbuy;
        o.lenter = lenter;
        o.sbuy = sbuy;
        o.senter = senter;
        // Recorded after the rules so that firstEntry finds these bits when it looks back from
        // later positions.
        put(a, kLongEnter, lenter);
        put(a, kShortEnter, senter);

        // First entries copy their pivot into the side's entry list.
        if (lenter && !lowPivots.empty()) {
            copyPivot(lowPivots, longEntryPivots);
            // firstSignal changes only on an entry with at least five pivots and three entries on
            // its side; otherwise the earlier value stays.
            if (lowPivots.size() > 4 && longEntryPivots.size() > 2) {
                o.firstSignal = lowestLast(lowPivots, 4) || lowestLast(longEntryPivots, 2);
            }
        }
        if (senter && !highPivots.empty()) {
            copyPivot(highPivots, shortEntryPivots);
            if (highPivots.size() > 4 && shortEntryPivots.size() > 2) {
                o.firstSignal = highestLast(highPivots, 4) || highestLast(shortEntryPivots, 2);
            }
        }

        // This local value hides the method reach() and is a different length: 3 * 5 + 23 = 38
        // bars back for the first talvo set and 103 for the second. A mark older than that reads
        // as -42 as well.
        const std::int64_t reach = std::max<std::int64_t>(std::int64_t{s_.stride} * s_.strideCount + 23, 0);
        const std::int64_t from = std::max<std::int64_t>(position - reach, 0);
        const std::int64_t high = lastHighPeak(from, position);
        const std::int64_t low = lastLowPeak(from, position);
        o.hPeak = high < 0 ? -42.0f : static_cast<float>(position - high);
        o.lPeak = low < 0 ? -42.0f : static_cast<float>(position - low);
        // These four must be set after the entry rules, which need the values of the position
        // before.
        previousLong1_ = o.lperm1 && lbuy && d.upC;
        previousLong2_ = o.lperm2 && lbuy && d.upC;
        previousShort1_ = o.sperm1 && sbuy && d.downC;
        previousShort2_ = o.sperm2 && sbuy && d.downC;
        o.newbar = true;
    }

    // The pivot list must not be empty, which both callers check. Repeated entries from one pivot
    // add it once.
    static void copyPivot(const std::vector<Pivot>& pivots, std::vector<Pivot>& entries) {
        const Pivot& r = pivots.back();
        if (entries.empty() || entries.back().price != r.price || entries.back().position != r.position) {
            entries.push_back(r);
        }
    }
    // Compares the last price with the k entries before it: with six entries and k = 4, entry 5
    // against 1 to 4, ties allowed. With too few entries, such as five and k = 4, the answer is
    // true without comparing.
    static bool lowestLast(const std::vector<Pivot>& list, std::int64_t k) {
        const std::int64_t b = static_cast<std::int64_t>(list.size()) - 2;
        const std::int64_t d = b - k;
        if (b < 0 || d < 0) return true;
        for (std::int64_t i = d + 1; i <= b; ++i) {
            if (!(list.back().price <= list[static_cast<std::size_t>(i)].price)) return false;
        }
        return true;
    }
    static bool highestLast(const std::vector<Pivot>& list, std::int64_t k) {
        const std::int64_t b = static_cast<std::int64_t>(list.size()) - 2;
        const std::int64_t d = b - k;
        if (b <= 0 || d <= 0) return true;
        for (std::int64_t i = d + 1; i <= b; ++i) {
            if (!(list.back().price >= list[static_cast<std::size_t>(i)].price)) return false;
        }
        return true;
    }

    // Must stay the first member: the columns below size themselves through reach(), which reads
    // these settings during construction.
    TalvoSettings s_;
    OscillatorColumns c_;
    OscillatorStep step_;
    KeptPrices<true> lookbackLows_;
    KeptPrices<false> lookbackHighs_;
    std::int64_t lookbackNext_ = 0;  // the next position the lookback's prices take in
    KeptPrices<true> trendLows_;
    KeptPrices<false> trendHighs_;
    std::int64_t trendNext_ = 1;  // the same for the trend stochastic
    // The marks of every position, one bit each.
    enum : std::uint8_t {
        // The eight marks fill the byte, so a ninth would need a wider type in marks_, has, put
        // and setPeak.
        kEvent = 1,
        kEventUp = 2,
        kSecond = 4,
        kSecondUp = 8,
        kHighPeak = 16,
        kLowPeak = 32,
        kLongEnter = 64,
        kShortEnter = 128
    };
    std::vector<std::uint8_t> marks_;
    bool has(std::size_t i, std::uint8_t mark) const { return (marks_[i] & mark) != 0; }
    void put(std::size_t i, std::uint8_t mark, bool on) {
        marks_[i] = static_cast<std::uint8_t>(on ? marks_[i] | mark : marks_[i] & ~mark);
    }
    // The stochastics' and the momentum's values, read at most two strides
    // and the stride count back.
    RecentColumn stoK{reach()}, stoD{reach()}, stoRawK{reach()}, rawK{reach()}, smoothK{reach()}, smoothD{reach()},
        averageK{reach()}, averageD{reach()}, rsi{reach()};
    // These lists only grow: withdrawing a mark does not remove the pivot that was filed with it.
    std::vector<Pivot> highPivots, lowPivots, longEntryPivots, shortEntryPivots;
    frame::BarSeries<swing::SwingBar> swingSeries_;
    swing::SwingEngine<swing::SwingBar> swing_;
    float averageUp_ = 0.0f, averageDown_ = 0.0f;
    bool previousLong1_ = false, previousLong2_ = false, previousShort1_ = false, previousShort2_ = false;
    TalvoReadings out_;
    std::int32_t bars_ = 0;
};

}  // namespace floorkernel
