// The swing-tracking, mark-clearing and divergence steps written out record
// by record, every walk running to its literal end: the reference the
// production steps (which search their indexes instead) must match bit for
// bit. Nothing here uses the index or the production helpers.
//
// It makes the same choices for bad input: a position with no record is no
// bar (flags false, price comparisons fail, divCode 0), walks stop at the end
// of the series, a trend line through a missing bar is not confirmed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "frame/bar_series.h"
#include "oscillator/divergence.h"
#include "oscillator/event_flags.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/swing_tracking.h"

namespace literal {

using oscillator::DivergenceState;
using oscillator::EventFlags;
using oscillator::FixedSwings;
using std::int32_t;
using std::int64_t;

// Stands in for a missing price or histogram value: each ordered comparison with it is false, so a
// condition that needs the value fails without a separate null check.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Moves the swing high and swing low bars in st for bar number n, whose record sits at position n
// - 1. The returned flags tell divergence() which side was set by this call. A bar restored from
// the saved value does not count as fixed. One call can fix both sides, since the outside-bar step
// at the end runs after the two ordinary ones.
template <class Record>
FixedSwings trackSwings(frame::BarSeries<Record>& series, DivergenceState& st, const EventFlags& a, int32_t n,
                        int32_t limit, bool clearing) {
    const int64_t cur = int64_t{n} - 1, q = int64_t{n} - 2;
    Record* c = series.at(cur);
    Record* p = series.at(q);
    const bool V = a.event, H1 = a.eventHigh, R = a.replaced, S = a.secondEvent, H2 = a.secondEventHigh;
    FixedSwings fixed;
    // Walks back from the previous bar, not the current one, to the closest record that still
    // carries an event; null when there is none.
    const auto nearestEvent = [&]() -> Record* {
        for (int64_t k = q; k >= 0; --k) {
            Record* r = series.at(k);
            if (r != nullptr && r->aEvent) return r;
        }
        return nullptr;
    };

    // Each alternative that reads p tests it first, so when V is false and cond holds, p is known
    // to be non-null and the branch below may dereference it.
    bool cond = (!V && p && p->aSecondEvent && p->aEventHigh) || (V && !H1 && !R) ||
                (V && !H1 && R && p && p->aSecondEvent && !p->aSecondEventHigh);
    if (cond) {
        // Only the first change saves the old bar. While swingHighChanged stays set, further moves
        // leave the saved value alone, so a restore goes back to the bar before the first of them.
        if (!st.swingHighChanged) st.savedSwingHighBar = st.swingHighBar;
        if (!V) {
            st.swingHighBar = p->bar;
            st.swingHighChanged = true;
            fixed.high = true;
        } else {
            Record* k = nearestEvent();
            // With no earlier event, or one whose high is below the current high, the swing stays
            // where it was and fixed.high stays false.
            if (k && c && k->high >= c->high) {
                st.swingHighBar = k->bar;
                st.swingHighChanged = true;
                fixed.high = true;
            }
        }
    } else if (st.swingHighChanged) {
        // The flag is left set here, so a later call that meets no condition restores the same
        // saved bar again.
        st.swingHighBar = st.savedSwingHighBar;
    }

    // Mirror of the high side: the event directions are swapped and the low comparison is
    // reversed. It is a separate if, so both sides are handled on every call.
    cond = (!V && p && p->aSecondEvent && !p->aEventHigh) || (V && H1 && !R) ||
           (V && H1 && R && p && p->aSecondEvent && p->aSecondEventHigh);
    if (cond) {
        if (!st.swingLowChanged) st.savedSwingLowBar = st.swingLowBar;
        if (!V) {
            st.swingLowBar = p->bar;
            st.swingLowChanged = true;
            fixed.low = true;
        } else {
            Record* k = nearestEvent();
            if (k && c && c->low >= k->low) {
                st.swingLowBar = k->bar;
                st.swingLowChanged = true;
                fixed.low = true;
            }
        }
    } else if (st.swingLowChanged) {
        st.swingLowBar = st.savedSwingLowBar;
    }

    // What follows needs an event on this bar and both neighbouring records. Returning here also
    // guarantees that the positions indexed directly below, from n - 2 down, lie inside the
    // series.
    if (!V || !c || !p) return fixed;
    // Both events fall on one bar, the high one first, and that bar spans the previous bar's range
    // and closes below its open. The bar itself becomes the swing high unless the walk below finds
    // a higher one.
    if (H1 && S && !H2 && c->high >= p->high && c->low <= p->low && c->open > c->close) {
        if (!st.swingHighChanged) st.savedSwingHighBar = st.swingHighBar;
        const int32_t old = st.swingHighBar;
        st.swingHighBar = n;
        fixed.high = true;
        // F and pos move together, so pos == n - F throughout and t below is the position where
        // the walk stopped. With n = 10, positions 8 and 7 positive and unmarked and 6 marked, F
        // ends at 4 and t is 6. Reaching limit stops it at n - limit; running off the front leaves
        // t at -1. A NaN oscillator also ends the walk.
        int64_t F = 2;
        for (int64_t pos = int64_t{n} - 2; pos >= 0 && F < limit; --pos) {
            const Record& r = series[static_cast<std::size_t>(pos)];
            if (!(r.oscillator > 0.0f) || r.swingHighMark) break;
            F = F + 1;
        }
        const int64_t t = int64_t{n} - F;
        if (t >= 1 && series[static_cast<std::size_t>(t)].high > c->high) {
            // The bar at the stopping point is higher, so the move is undone. swingHighChanged is
            // still set further down, which makes the next call without a condition restore the
            // saved bar.
            st.swingHighBar = old;
            fixed.high = false;
        }
        // Going back from the previous bar, this strips the event and high mark from records that
        // have both, and stops at the first bar that is a marked swing low and pivot low. That bar
        // and everything older stay untouched.
        if (R && clearing) {
            for (int64_t pos = std::min<int64_t>(q, int64_t(series.size()) - 1); pos >= 0; --pos) {
                Record& r = series[static_cast<std::size_t>(pos)];
                if (r.swingLowMark && r.pivotLowMark) break;
                if (r.aEvent && r.swingHighMark) {
                    r.aEvent = false;
                    r.swingHighMark = false;
                }
            }
        }
        st.swingHighChanged = true;
    } else if (!H1 && S && H2 && c->high >= p->high && c->low <= p->low && c->open < c->close) {
        if (!st.swingLowChanged) st.savedSwingLowBar = st.swingLowBar;
        const int32_t old = st.swingLowBar;
        st.swingLowBar = n;
        fixed.low = true;
        int64_t F = 2;
        for (int64_t pos = int64_t{n} - 2; pos >= 0 && F < limit; --pos) {
            const Record& r = series[static_cast<std::size_t>(pos)];
            if (!(r.oscillator < 0.0f) || r.swingLowMark) break;
            F = F + 1;
        }
        const int64_t t = int64_t{n} - F;
        if (t >= 0 && series[static_cast<std::size_t>(t)].low < c->low) {
            st.swingLowBar = old;
            fixed.low = false;
        }
        if (R && clearing) {
            for (int64_t pos = std::min<int64_t>(q, int64_t(series.size()) - 1); pos >= 0; --pos) {
                Record& r = series[static_cast<std::size_t>(pos)];
                if (r.swingHighMark && r.pivotHighMark) break;
                if (r.aEvent && r.swingLowMark) {
                    r.aEvent = false;
                    r.swingLowMark = false;
                }
            }
        }
        st.swingLowChanged = true;
    }
    return fixed;
}

// Undoes the latest event on the side given by H1, looking only at positions before w. The walk
// ends at the first record where something was cleared. With w = 8 and H1 true, a low event at 7
// is passed over, a high one at 6 is cleared and one at 5 survives.
template <class Record>
void clearMarks(frame::BarSeries<Record>& series, bool R, bool H1, int32_t w) {
    if (!R) return;
    for (int64_t p = int64_t{w} - 1; p >= 0; --p) {
        Record* r = series.at(p);
        if (r == nullptr) continue;
        bool cleared = false;
        if (r->aEvent && r->aEventHigh == H1) {
            r->aEvent = false;
            if (r->aEventHigh) {
                r->swingHighMark = false;
            } else {
                r->swingLowMark = false;
            }
            cleared = true;
        }
        // Not an else: a record whose first and second events both match loses both before the
        // walk stops.
        if (r->aSecondEvent && r->aSecondEventHigh == H1) {
            r->aSecondEvent = false;
            if (r->aSecondEventHigh) {
                r->swingHighMark = false;
            } else {
                r->swingLowMark = false;
            }
            cleared = true;
        }
        if (cleared) return;
    }
}

// Classification, pruning and confirmation, as one step.
template <class Record>
oscillator::Divergence divergence(frame::BarSeries<Record>& series, DivergenceState& st, float Record::*hist,
                                  int32_t T32, int32_t lookback, float tol, FixedSwings fixed, int32_t D, float h,
                                  int32_t n, int32_t w) {
    oscillator::Divergence res;
    // Without a newly fixed swing or a direction in D there is nothing to classify; st is left
    // unchanged and the result keeps its defaults.
    if (!fixed.high && !fixed.low && D == 0) return res;
    // Widened so that sums such as H + T below are computed in 64 bits and cannot overflow int32.
    const int64_t T = T32;
    const auto rec = [&](int64_t X) { return series.at(X - 1); };  // by bar number
    const auto hi = [&](int64_t X) { return rec(X) ? rec(X)->high : kNaN; };
    const auto lo = [&](int64_t X) { return rec(X) ? rec(X)->low : kNaN; };
    // The current bar's histogram value comes from the argument h, not from its record; stored()
    // below always reads the record. The two differ only for X == n.
    const auto hs = [&](int64_t X) { return X == n ? h : (rec(X) ? rec(X)->*hist : kNaN); };
    const auto stored = [&](int64_t X) { return rec(X) ? rec(X)->*hist : kNaN; };
    const float curHigh = hi(n), curLow = lo(n);

    // 1. Classification.
    int64_t H = st.swingHighBar, L = st.swingLowBar, Pp = st.posPeakBar, Pn = st.negPeakBar;
    int32_t c = 0;
    // The first match wins, so the high side takes precedence over the low side. Code 2 has the
    // peak at or up to T bars after the swing, code 3 the reverse. With T = 5, H = 40 and Pp = 43
    // fit the window of 2; H = 43 and Pp = 40 fit that of 3. When H equals Pp both windows fit,
    // and 3 is reached only if the tests of 2 fail.
    if (D == 1 && H <= Pp && Pp <= H + T && hi(H) >= curHigh) {
        c = 2;
    } else if (fixed.high && H <= Pp && Pp <= H + T && hi(H) >= curHigh && hs(Pp) >= h) {
        c = 2;
    } else if (fixed.high && Pp <= H && H <= Pp + T && hs(Pp) >= h) {
        c = 3;
    } else if (D == -1 && L <= Pn && Pn <= L + T && curLow >= lo(L)) {
        c = -2;
    } else if (fixed.low && L <= Pn && Pn <= L + T && curLow >= lo(L) && h >= hs(Pn)) {
        c = -2;
    } else if (fixed.low && Pn <= L && L <= Pn + T && h >= hs(Pn)) {
        c = -3;
    }
    // From here only the sign matters as the setup; c keeps the finer class for the pruning rules.
    int32_t s = c > 0 ? 1 : c < 0 ? -1 : 0;

    // 2. Pruning.
    const int64_t end = int64_t{n} - 1;
    // Clears the first record from i onwards that has the code s0 and the same swing and peak as
    // st. The swing bar is read at the time of the call, so after the loop below has moved it, the
    // new bar is the one matched.
    const auto cancel = [&](int64_t i, int32_t s0) {
        for (int64_t k = i; k < end; ++k) {
            Record* r = series.at(k);
            if (r == nullptr) continue;
            const bool match = s0 == 1 ? (r->swingHighAt == st.swingHighBar && r->posPeakAt == st.posPeakBar)
                                       : (r->swingLowAt == st.swingLowBar && r->negPeakAt == st.negPeakBar);
            if (r->divCode == s0 && match) {
                r->divCode = 0;
                return;
            }
        }
    };
    const auto divAt = [&](int64_t pos) { return series.at(pos) ? series.at(pos)->divCode : 0; };
    // Accepts the position itself or the one before it: at i = 7 both 7 and 6 match. The i > 0
    // test keeps a value of -1 from matching at position 0.
    const auto near = [](int64_t X, int64_t i) { return X == i || (i > 0 && X == i - 1); };
    if (c == 2 || c == 3) {
        // The start is fixed before the loop and does not follow later moves of the swing. A
        // negative start is not clamped to 0: with T = 5 and Pp = 3 it is -2, the loop does not
        // run and s keeps its class sign.
        const int64_t start = (c == 2 ? int64_t{st.swingHighBar} : Pp) - T;
        for (int64_t i = start; start >= 0 && i < end; ++i) {
            Record* r = series.at(i);
            if (r == nullptr) continue;
            if (r->posPeakAt == i && hs(Pp) > stored(r->posPeakAt)) {
                cancel(i, 1);
                s = 1;
            }
            const int64_t X = r->swingHighAt;
            if (near(X, i) || (c == 3 && Pp - T < X && X < Pp + T)) {
                if (hi(st.swingHighBar) > hi(X)) {
                    cancel(i, 1);
                    // An older swing high above the current one, close enough to the peak, either
                    // replaces it or blocks the setup. Once replaced, the remaining records are
                    // compared with the new swing.
                    s = 1;
                } else if (hi(X) > hi(st.swingHighBar) && std::abs(Pp - X) <= T) {
                    if (r->divCode == 0 && (c == 2 || divAt(Pp) == 0)) {
                        s = 1;
                        st.swingHighBar = static_cast<int32_t>(X);
                    } else {
                        s = 0;
                        // For code 3 the block is final. For code 2 the walk goes on, and a later
                        // record can set s back to 1, so the last decision counts.
                        if (c == 3) break;
                    }
                }
            }
        }
    } else if (c == -2 || c == -3) {
        const int64_t start = (c == -2 ? int64_t{st.swingLowBar} : Pn) - T;
        for (int64_t i = start; start >= 0 && i < end; ++i) {
            Record* r = series.at(i);
            if (r == nullptr) continue;
            if (r->negPeakAt == i && hs(Pn) < stored(r->negPeakAt)) {
                cancel(i, -1);
                s = -1;
            }
            const int64_t X = r->swingLowAt;
            if (near(X, i) || (c == -3 && Pn - T < X && X < Pn + T)) {
                if (lo(st.swingLowBar) < lo(X)) {
                    cancel(i, -1);
                    s = -1;
                } else if (lo(st.swingLowBar) > lo(X) && std::abs(Pn - X) <= T) {
                    // Code -2 also requires a nonzero stored histogram value on the record, and
                    // code -3 an empty code at Pn instead.
                    const bool ok = c == -2 ? (r->divCode == 0 && r->*hist != 0.0f) : (r->divCode == 0 && divAt(Pn) == 0);
                    if (ok) {
                        s = -1;
                        st.swingLowBar = static_cast<int32_t>(X);
                    } else {
                        s = 0;
                        if (c == -3) break;
                    }
                }
            }
        }
    }
    res.setup = s;

    // 3. Confirmation.
    H = st.swingHighBar;
    L = st.swingLowBar;
    const Record* cr = series.at(int64_t{n} - 1);
    // Keeps confirmations apart. One made at n = 100 stores position 99, so with T = 5 bars 101 to
    // 103 are held back and 104 gives 5, which passes. The setup is still returned.
    if (s == 0 || (int64_t{n} - st.lastConfirmPos < T && cr && cr->bar == n)) return res;
    const int64_t m = T > 2 ? T : 2;
    if (m >= lookback) return res;
    // Confirmation counts back from w instead of using X - 1: with n = 100 and w = 99, bar 90 is
    // read at position 89. The current bar is taken at n - 1 whatever w is.
    const auto cb = [&](int64_t X) { return series.at(X == n ? int64_t{n} - 1 : int64_t{w} - (int64_t{n} - X)); };
    const auto chs = [&](int64_t X, float& v) {
        if (X == n) {
            v = h;
            return true;
        }
        if (!cb(X)) return false;
        v = cb(X)->*hist;
        return true;
    };
    // Shares of a bar's range and of a histogram value: tol = 5 allows 0.05 of the range and 0.5
    // of the value.
    const float k1 = tol / 100.0f;
    const float k2 = tol * 10.0f / 100.0f;
    // Candidates run from nearest to farthest, starting more than max(T, 2) positions back. A
    // failed check moves on to an older one; the first that passes all of them ends the search.
    for (int64_t d = m + 1; d <= lookback; ++d) {
        const int64_t j = int64_t{w} - d;
        if (j < 0) break;
        const Record* cand = series.at(j);
        if (cand == nullptr || cand->divCode != s) continue;
        if (s == -1) {
            const int64_t Lo = cand->swingLowAt, Po = cand->negPeakAt;
            // Lo < L also keeps the divisor of the slope at 1 or more; Po < Pn does the same for
            // the histogram line.
            if (!(Lo < L) || !cb(Lo) || !cb(L)) continue;
            const float a = cb(Lo)->low, b = cb(L)->low;
            const float slope = (b - a) / static_cast<float>(L - Lo);
            if (!(slope <= 0.0f)) continue;  // a NaN slope confirms nothing
            bool ok = true;
            for (int64_t t = 1; ok && t <= L - Lo - 1; ++t) {
                const Record* r = cb(Lo + t);
                if (!r) {
                    ok = false;
                    break;
                }
                const float line = a + static_cast<float>(t) * slope;
                // A low may dip under the line by the tolerance, but not under the lower end
                // point. With the line at 100, k1 = 0.05 and a high of 102, a low of 99.9 passes
                // (limit 99.895) and 99.8 fails (limit 99.89). A NaN low makes both tests false
                // and does not reject.
                if (line - (r->high - r->low) * k1 > r->low || std::min(a, b) > r->low) ok = false;
            }
            if (!ok || !(Po < Pn)) continue;
            float u, v;
            if (!chs(Po, u) || !chs(Pn, v)) continue;
            const float qq = (v - u) / static_cast<float>(Pn - Po);
            // Price lows fall or stay level while the histogram rises from a negative value; a
            // flat histogram line is refused.
            if (!(qq > 0.0f && u < 0.0f)) continue;
            for (int64_t t = 1; ok && t <= Pn - Po - 1; ++t) {
                const Record* r = cb(Po + t);
                if (!r) {
                    ok = false;
                    break;
                }
                const float x = r->*hist;
                // With u = -2 and v = -1 ten bars apart, the line is at -1.5 halfway. At k2 = 0.5
                // a value of -1.6 passes, while -2.1 fails for lying below u.
                if (u + static_cast<float>(t) * qq - std::fabs(x) * k2 > x || std::min(u, v) > x) ok = false;
            }
            if (!ok) continue;
            res.negD = true;
            res.earlierPivot = static_cast<int32_t>(Lo);
            res.laterPivot = static_cast<int32_t>(L);
            res.earlierPeak = static_cast<int32_t>(Po);
            res.laterPeak = static_cast<int32_t>(Pn);
        } else {
            // Mirror case: swing highs rise or stay level while the histogram falls from a
            // positive value, and bars between may exceed the line only by the tolerance and never
            // the higher end point.
            const int64_t Ho = cand->swingHighAt, Po = cand->posPeakAt;
            if (!(Ho < H) || !cb(Ho) || !cb(H)) continue;
            const float a = cb(Ho)->high, b = cb(H)->high;
            const float slope = (b - a) / static_cast<float>(H - Ho);
            if (!(slope >= 0.0f)) continue;
            bool ok = true;
            for (int64_t t = 1; ok && t <= H - Ho - 1; ++t) {
                const Record* r = cb(Ho + t);
                if (!r) {
                    ok = false;
                    break;
                }
                // The order of the float additions matters, because regrouping them can change the
                // last bit of the result.
                if (r->high > (r->high - r->low) * k1 + a + static_cast<float>(t) * slope || r->high > std::max(a, b)) {
                    ok = false;
                }
            }
            if (!ok || !(Po < Pp)) continue;
            float u, v;
            if (!chs(Po, u) || !chs(Pp, v)) continue;
            const float qq = (v - u) / static_cast<float>(Pp - Po);
            if (!(qq < 0.0f && u > 0.0f)) continue;
            for (int64_t t = 1; ok && t <= Pp - Po - 1; ++t) {
                const Record* r = cb(Po + t);
                if (!r) {
                    ok = false;
                    break;
                }
                const float x = r->*hist;
                if (x > std::fabs(x) * k2 + u + static_cast<float>(t) * qq || x > std::max(u, v)) ok = false;
            }
            if (!ok) continue;
            res.posD = true;
            res.earlierPivot = static_cast<int32_t>(Ho);
            res.laterPivot = static_cast<int32_t>(H);
            res.earlierPeak = static_cast<int32_t>(Po);
            res.laterPeak = static_cast<int32_t>(Pp);
        }
        // Only a confirmed divergence reaches this point, so failed searches leave the spacing
        // check above unaffected.
        st.lastConfirmPos = n - 1;
        int64_t bar = std::max<int64_t>(res.laterPivot, res.laterPeak);
        // Steps back from one past the last position: in a series of 100 records, 100 becomes 99.
        if (bar == static_cast<int64_t>(series.size())) bar -= 1;
        st.divConfirmBar = static_cast<int32_t>(bar);
        break;
    }
    return res;
}

}  // namespace literal
