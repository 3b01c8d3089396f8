// The swing engine: turns a bar series into a zigzag of alternating swing
// highs and lows, one bar at a time.
//
// Each computation classifies the bar, lets it extend the up leg, the down
// leg or both, confirms the end of a leg that has counted swingBars bars as a
// pivot, applies the two correction rules (a bar reaching the older working
// pivot takes it over; a bar repeating the committed pivot's price exactly
// takes it over) and publishes the bar's swing event.
//
// The engine works on its owner's series, which it does not own, and keeps
// its per-bar fields (SwingBar) in the owner's records. Its state, working
// pivots and outputs are public fields so that the owner can read them after
// a computation, and so that a single step can be run on a prepared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "frame/bar_series.h"
#include "swing/classification.h"
#include "swing/swing_bar.h"

namespace swing {

// The two points in which the libraries' engines differ.
struct SwingOptions {
    ClassifierVariant variant = ClassifierVariant::InclusiveOutside;
    // Each computation starts by setting the four distances to 0; otherwise
    // they keep the values of the last event that set them.
    bool clearDistances = true;
};

template <class Record>
class SwingEngine {
    static_assert(std::is_base_of_v<SwingBar, Record>, "the engine keeps its fields in a SwingBar");

public:
    // The series must outlive the engine (the owner holds both).
    SwingEngine(SwingOptions options, std::int32_t swingBars, bool useInsideBars,
                frame::BarSeries<Record>& series)
        : options(options), swingBars(swingBars), useInsideBars(useInsideBars), series_(series) {}
    SwingEngine(const SwingEngine&) = delete;
    SwingEngine& operator=(const SwingEngine&) = delete;

    // One computation for the bar at position p (bar number - 1). Returns
    // eventFound. Position 0 has no predecessor and is never computed. A
    // position with no record, or a series that no longer holds the committed
    // pivots, computes nothing either: nothing changes and the result is false.
    //
    // Every position read below is proven inside the series by this check:
    // curPos and the committed pivots are stored positions, q = curPos - 1 >= 0,
    // and every position a step writes is curPos, q, or found by a pivot search
    // whose start was checked against the series' end.
    bool compute(std::int32_t p) {
        if (p <= 0 || !holds(p) || !holds(lowPivotPos) || !holds(highPivotPos)) return false;
        curPos = p;
        eventFound = false;
        deleteLast = false;
        const std::int32_t c = classify(p);
        if (options.clearDistances) {
            startBar = 0;
            endBar = 0;
            start2Bar = 0;
            start3Bar = 0;
        }
        upCountAtStart = upCount;
        downCountAtStart = downCount;
        workLowPos = lowPivotPos;
        workHighPos = highPivotPos;
        workLowPrice = lowPivotPrice;
        workHighPrice = highPivotPrice;
        bar(p).barCode = c;
        peakCode = 0;
        peakCode = legStep(c);
        if (highPivotPos != 0 && lowPivotPos != 0) peakCode = equalPriceRule(extensionRule(peakCode));
        publish(peakCode);
        commit(peakCode);
        return eventFound;
    }

    // The code of the bar at position p against the bar before it, with the
    // engine's lastLeg as it stands now. Changes nothing; 0 for position 0 and
    // for any position without a record.
    std::int32_t classify(std::int32_t p) const {
        if (p <= 0 || !holds(p)) return 0;
        const Record& previous = bar(p - 1);
        return classifyBar(options.variant, bar(p), previous, previous.barCode, lastLeg, swingBars);
    }

    // ---- The steps of one computation. Each expects curPos to be a stored
    // position >= 1 and the pivot positions to be stored positions, as
    // compute() guarantees; tests call them directly on a prepared state.

    // The leg step for bar code c; its result is the event code so far.
    std::int32_t legStep(std::int32_t c) {
        switch (c) {
            case 1:
            case -1: return upStep();
            case 2:
            case -2: return downStep();
            case 3:
            case -3: return outsideStep(c);
            case 4:
            case -4: return useInsideBars ? insideStep(c) : 0;
            default: return 0;
        }
    }

    std::int32_t upStep() { return extendUp(false) ? 1 : 0; }
    std::int32_t downStep() { return extendDown(false) ? -1 : 0; }

    // An outside bar: the side it is taken to have reached first goes first.
    // Closing up (3) takes the low side first; closing down (-3) the high side
    // first, and there a count restarted from 0 also restarts its start value.
    std::int32_t outsideStep(std::int32_t c) {
        bool highFound;
        bool lowFound;
        if (c == 3) {
            lowFound = extendDown(false);
            highFound = extendUp(false);
        } else {
            highFound = extendUp(true);
            lowFound = extendDown(true);
        }
        if (highFound && lowFound) return c == 3 ? 2 : -2;
        if (highFound) return 1;
        if (lowFound) return -1;
        return 0;
    }

    // An inside bar: what it does depends on the previous bar's code P.
    std::int32_t insideStep(std::int32_t c) {
        const std::int32_t q = curPos - 1;
        const std::int32_t P = bar(q).barCode;
        if (P < -3 || P > 3) return 0;  // after another inside bar
        const double H = high(curPos);
        const double L = low(curPos);
        switch (row(P, c)) {
            case row(1, -4): {
                bool d = false;
                if (upCount == 0) d = startUp();
                if (downCount != 0) return 0;
                const bool e = startDown();
                if (e && !d) return swingBars == 1 ? -1 : 0;
                return 0;
            }
            case row(1, 4): {
                if (highPivotPos != q) return 0;
                addOne(downCount);
                legLow = L;
                const bool d = confirmLow();
                lastLeg = -1;
                bool f = false;
                if (upCount == 0) {
                    upCount = 1;
                    upCountAtStart = 0;
                    lastLeg = 1;
                    workHighPos = curPos;
                    workHighPrice = H;
                    downCount = 0;
                    f = true;
                }
                if (d) return f ? 2 : -1;
                return 0;
            }
            case row(2, -4): {
                bool f = false;
                if (swingBars == 1 && lowPivotPos == q) {
                    upCount = 1;
                    downCount = 0;
                    highPivotPos = q;  // the committed pivot moves to the previous bar
                    workHighPos = q;
                    workHighPrice = high(q);
                    lastLeg = 1;
                    f = true;
                }
                bool d = f;
                if (upCount == 0) d = startUp();
                bool e = false;
                if (downCount == 0) e = startDown();
                if (d && e && swingBars == 1) {
                    deleteLast = false;
                    return -2;
                }
                return 0;
            }
            case row(2, 4): {
                bool flag = false;
                if (swingBars == 1 && lowPivotPos == q) {
                    flag = true;
                    upCount = 1;
                    downCount = 0;
                    highPivotPos = q;  // the committed pivot moves to the previous bar
                    lastLeg = 1;
                }
                bool d = false;
                if (downCount == 0) d = startDown();
                bool e = false;
                if (upCount == 0) e = startUp();
                if (flag && e && d) {
                    deleteLast = false;
                    return -3;
                }
                return 0;
            }
            case row(3, 4): {
                bool d = false;
                if (downCount == 0) {
                    downCount = 1;
                    legLow = L;
                    lastLeg = -1;
                    d = confirmLow();
                }
                bool e = false;
                if (upCount == 0) {
                    upCount = 1;  // legHigh is left as it was
                    upCountAtStart = 0;
                    e = confirmHigh();
                    lastLeg = 1;
                }
                if (d) return e ? 2 : -1;
                return 0;
            }
            case row(3, -4): {
                if (downCount != 0) return 0;
                downCount = 1;
                legLow = L;
                lastLeg = -1;
                return confirmLow() ? -1 : 0;
            }
            case row(-3, -4): {
                bool d = false;
                if (upCount == 0) {
                    upCount = 1;
                    legHigh = H;
                    lastLeg = 1;
                    d = confirmHigh();
                }
                bool e = false;
                if (downCount == 0) e = startDown();
                if (d) return e ? -2 : 1;
                return 0;
            }
            case row(-3, 4): {
                if (downCount == 0) {
                    downCount = 1;
                    legLow = L;
                    lastLeg = -1;
                    confirmLow();  // its result is not used
                }
                if (upCount == 0) {
                    upCount = 1;
                    legHigh = H;
                    lastLeg = 1;
                    return confirmHigh() ? 1 : 0;
                }
                return 0;
            }
            case row(-2, -4): {
                if (lowPivotPos != q) return 0;
                addOne(upCount);
                legHigh = H;
                const bool d = confirmHigh();
                lastLeg = 1;
                bool f = false;
                if (downCount == 0) {  // the low pivot moves here; downCount stays 0
                    downCountAtStart = 0;
                    workLowPos = curPos;
                    workLowPrice = L;
                    lastLeg = -1;
                    f = true;
                }
                if (d) return f ? -2 : 1;
                return 0;
            }
            case row(-2, 4): {
                if (lowPivotPos != q) return 0;
                addOne(upCount);
                legHigh = H;
                const bool d = confirmHigh();
                lastLeg = 1;
                return d ? 1 : 0;
            }
            case row(-1, -4): {
                bool flag = false;
                if (swingBars == 1 && highPivotPos == q) {
                    flag = true;
                    upCount = 0;
                    lowPivotPos = q;  // the committed pivot moves to the previous bar
                    lastLeg = -1;
                }
                bool d = false;
                if (upCount == 0) d = startUp();
                bool e = false;
                if (downCount == 0) e = startDown();
                if (flag && d) {
                    if (!e) return 0;
                    deleteLast = false;
                    return 3;
                }
                return d && e ? 2 : 0;
            }
            case row(-1, 4): {
                bool f = false;
                if (swingBars == 1 && highPivotPos == q) {
                    lowPivotPos = q;  // the committed pivot moves to the previous bar
                    workLowPos = q;
                    workLowPrice = low(q);
                    lastLeg = -1;
                    upCount = 0;
                    downCount = 1;
                    f = true;
                }
                bool d = f;
                if (downCount == 0) d = startDown();
                bool e = false;
                if (upCount == 0) e = startUp();
                if (d && e && swingBars == 1) {
                    deleteLast = false;
                    return 2;
                }
                return 0;
            }
            default:  // after a bar of no family
                return 0;
        }
    }

    // Extend the up leg with the current bar: a higher or equal high counts
    // one more bar, an empty leg starts at 1 (with restartResetsStart its start
    // value restarts at 0 too); a lower high does nothing. Runs confirmHigh
    // when the leg took the bar.
    bool extendUp(bool restartResetsStart) {
        const double H = high(curPos);
        if (upCount > 0 && legHigh <= H) {
            addOne(upCount);
        } else if (upCount == 0) {
            upCount = 1;
            if (restartResetsStart) upCountAtStart = 0;
        } else {
            return false;
        }
        lastLeg = 1;
        legHigh = H;
        return confirmHigh();
    }

    bool extendDown(bool restartResetsStart) {
        const double L = low(curPos);
        if (downCount > 0 && legLow >= L) {
            addOne(downCount);
        } else if (downCount == 0) {
            downCount = 1;
            if (restartResetsStart) downCountAtStart = 0;
        } else {
            return false;
        }
        lastLeg = -1;
        legLow = L;
        return confirmLow();
    }

    bool startUp() {
        upCount = 1;
        upCountAtStart = 0;
        legHigh = high(curPos);
        lastLeg = 1;
        return confirmHigh();
    }

    bool startDown() {
        downCount = 1;
        downCountAtStart = 0;
        legLow = low(curPos);
        lastLeg = -1;
        return confirmLow();
    }

    // The up leg has counted enough bars (and grew in this computation): its
    // end becomes the working high pivot, the last bar from the start position
    // on that is at least as high as the start bar.
    bool confirmHigh() {
        if (upCount < swingBars || upCount <= upCountAtStart) return false;
        const std::int32_t cur = curPos;
        std::int32_t s;
        if (code(lowPivotPos) == 3 && code(cur) != 4) {
            s = lowPivotPos;
        } else if (code(cur) == -3) {
            s = cur;
        } else {
            s = lowPivotPos + 1;
        }
        if (!holds(s)) return false;
        const std::int32_t j = lastAtLeastAsHigh(s, cur);
        workHighPos = j;
        workHighPrice = high(j);
        downCount = 0;
        if (highPivotPos > lowPivotPos) {
            // The latest committed pivot is a high: it moves, the swing shown before is withdrawn.
            deleteLast = true;
            if (code(cur) == 3 && workLowPos == cur) deleteLast = false;
        } else if (highPivotPos == lowPivotPos && !bar(highPivotPos).highFirst && workLowPos != cur) {
            deleteLast = true;
        }
        return true;
    }

    // The mirror for the down leg, with its own start rule; it also empties
    // the up leg and clears legHigh.
    bool confirmLow() {
        if (downCount < swingBars || downCount <= downCountAtStart) return false;
        const std::int32_t cur = curPos;
        const std::int32_t curCode = code(cur);
        std::int32_t s;
        if (code(highPivotPos) == -3 && curCode != 4 && curCode != -4 && curCode != -3) {
            s = highPivotPos;
        } else if (curCode == -3) {
            s = cur;
        } else {
            s = highPivotPos + 1;
        }
        if (!holds(s)) return false;
        const std::int32_t j = lastAtMostAsLow(s, cur);
        workLowPos = j;
        workLowPrice = low(j);
        upCount = 0;
        legHigh = 0.0;
        if (lowPivotPos > highPivotPos) {
            deleteLast = true;
            if (curCode == -3 && workHighPos == cur) deleteLast = false;
        } else if (highPivotPos == lowPivotPos && bar(highPivotPos).highFirst && workHighPos != cur) {
            deleteLast = true;
        }
        return true;
    }

    // A bar reaching the price of the older working pivot, on the side it
    // moves toward, takes that pivot over at once, whatever the leg's count.
    std::int32_t extensionRule(std::int32_t t) {
        const std::int32_t cur = curPos;
        const bool single = t > -2 && t < 2;
        if (workHighPos <= workLowPos && high(cur) >= workHighPrice && single) {
            std::int32_t result = 1;
            if (t == -1) {
                result = 2;
                if (code(cur) == -3) {
                    result = -2;
                    deleteLast = false;
                }
            }
            if (workHighPos == workLowPos && !bar(workHighPos).highFirst) deleteLast = true;
            downCount = 0;
            workHighPos = cur;
            workHighPrice = high(cur);
            addOne(upCount);
            return result;
        }
        if (workHighPos < workLowPos) return t;
        if (low(cur) <= workLowPrice && single) {
            std::int32_t result = -1;
            if (t == 1) {
                result = -2;
                if (code(cur) == 3) {
                    result = 2;
                    deleteLast = false;
                }
            }
            if (workHighPos == workLowPos && bar(workHighPos).highFirst) deleteLast = true;
            upCount = 0;
            workLowPos = cur;
            workLowPrice = low(cur);
            addOne(downCount);
            return result;
        }
        return t;
    }

    // A bar (neither outside nor inside) that repeats the committed latest
    // pivot's price exactly takes that pivot over.
    std::int32_t equalPriceRule(std::int32_t t) {
        if (t <= -2 || t >= 2) return t;
        const std::int32_t cur = curPos;
        const std::int32_t c = code(cur);
        const bool plainBar = c > -3 && c < 3;
        if (lowPivotPos < highPivotPos) {
            if (high(cur) == highPivotPrice && plainBar) {
                workHighPos = cur;
                downCount = 0;
                deleteLast = true;
                workHighPrice = high(cur);
                return t == -1 ? -2 : 1;
            }
            return t;
        }
        if (lowPivotPos > highPivotPos) {
            if (low(cur) == lowPivotPrice && plainBar) {
                workLowPos = cur;
                upCount = 0;
                deleteLast = true;
                workLowPrice = low(cur);
                return t == 1 ? 2 : -1;
            }
            return t;
        }
        return t;
    }

    // Publishes the event e: distances back from the current bar to its
    // pivots, the earlier pivots' prices, and the marks on the pivot bars.
    void publish(std::int32_t e) {
        const std::int32_t cur = curPos;
        const std::int32_t lo = lowPivotPos, hi = highPivotPos;
        const std::int32_t wl = workLowPos, wh = workHighPos;
        switch (e) {
            case 1:  // up swing from the committed low to the working high
                startBar = cur - lo;
                endBar = cur - wh;
                startPrice = low(lo);
                upSwingShown = true;
                downSwingShown = false;
                bar(wh).highMark = true;
                bar(wh).highFirst = true;
                break;
            case -1:  // down swing from the committed high to the working low
                startBar = cur - hi;
                endBar = cur - wl;
                startPrice = high(hi);
                upSwingShown = false;
                downSwingShown = true;
                bar(wl).lowMark = true;
                bar(wl).highFirst = false;
                break;
            case 2:  // down to the working low, then up to the working high
                startBar = cur - wl;
                endBar = cur - wh;
                start2Bar = cur - hi;
                start2Price = high(hi);
                startPrice = high(lo);  // the high of the low pivot's bar, as published
                upSwingShown = true;
                downSwingShown = true;
                pairKind = 1;
                bar(wh).highMark = true;
                bar(wl).lowMark = true;
                bar(wh).highFirst = false;
                break;
            case -2:  // up to the working high, then down to the working low
                startBar = cur - wh;
                endBar = cur - wl;
                start2Bar = cur - lo;
                pairKind = 2;
                bar(wh).highMark = true;
                bar(wl).lowMark = true;
                bar(wh).highFirst = true;
                break;
            case 3:  // the working high's bar is both ends of a swing after the committed high
                startBar = cur - wh;
                endBar = cur - wh;
                start2Bar = cur - hi;
                start3Bar = cur - hi;
                bar(wh).highMark = true;
                bar(wh).lowMark = true;
                bar(wh).highFirst = true;
                break;
            case -3:  // the working low's bar is both ends of a swing after the committed low
                startBar = cur - wl;
                endBar = cur - wl;
                start2Bar = cur - lo;
                start3Bar = cur - lo;
                bar(wl).highMark = true;
                bar(wl).lowMark = true;
                bar(wl).highFirst = false;
                break;
            default:
                break;
        }
        if (e != 0) eventFound = true;
    }

    // The working pivots become the committed ones; the event is recorded on
    // the bar of the working low pivot (0 when there was none).
    void commit(std::int32_t e) {
        bar(workLowPos).eventCode = e;
        lowPivotPos = workLowPos;
        highPivotPos = workHighPos;
        lowPivotPrice = workLowPrice;
        highPivotPrice = workHighPrice;
    }

    // ---- Library options and parameters.
    const SwingOptions options;
    const std::int32_t swingBars;  // bars a leg must count before its end is confirmed
    const bool useInsideBars;      // false: inside bars extend no leg

    // ---- State.
    std::int32_t curPos = 0;
    std::int32_t upCount = 0;
    std::int32_t downCount = 0;
    std::int32_t upCountAtStart = 0;
    std::int32_t downCountAtStart = 0;
    std::int32_t lowPivotPos = 0;  // committed pivots: the starting point of each computation
    std::int32_t highPivotPos = 0;
    double lowPivotPrice = 0.0;
    double highPivotPrice = 0.0;
    std::int32_t workLowPos = 0;  // working pivots: changed by the steps, committed at the end
    std::int32_t workHighPos = 0;
    double workLowPrice = 0.0;
    double workHighPrice = 0.0;
    double legHigh = 0.0;  // high of the bar that last extended or started the up leg
    double legLow = 0.0;   // low of the bar that last extended or started the down leg
    std::int32_t lastLeg = 0;  // +1 up, -1 down, 0 before any

    // ---- Outputs of the last computation.
    std::int32_t peakCode = 0;  // the event, -3 ... 3, 0 for none
    std::int32_t startBar = 0;  // distances back from the current bar to the event's pivots
    std::int32_t endBar = 0;
    std::int32_t start2Bar = 0;
    std::int32_t start3Bar = 0;
    bool deleteLast = false;  // the swing reported before is withdrawn: one of its pivots moved
    bool upSwingShown = false;
    bool downSwingShown = false;
    double startPrice = 0.0;  // prices of the event's earlier pivots, kept until an event sets them
    double start2Price = 0.0;
    bool deleteOld = false;  // no step sets it
    std::int32_t pairKind = 0;  // 1 after an event 2, 2 after an event -2
    bool eventFound = false;

private:
    bool holds(std::int32_t p) const { return p >= 0 && static_cast<std::size_t>(p) < series_.size(); }
    Record& bar(std::int32_t p) const { return series_[static_cast<std::size_t>(p)]; }
    double high(std::int32_t p) const { return static_cast<double>(bar(p).high); }
    double low(std::int32_t p) const { return static_cast<double>(bar(p).low); }
    std::int32_t code(std::int32_t p) const { return bar(p).barCode; }

    // The last position from s to cur whose high is at least the high at s (s
    // itself when no later bar qualifies, also when s lies beyond cur). The
    // scan runs back from cur, which finds the same bar as a forward search
    // and stops at once in a running trend.
    std::int32_t lastAtLeastAsHigh(std::int32_t s, std::int32_t cur) const {
        const double startHigh = high(s);
        for (std::int32_t i = cur; i > s; --i) {
            if (high(i) >= startHigh) return i;
        }
        return s;
    }

    std::int32_t lastAtMostAsLow(std::int32_t s, std::int32_t cur) const {
        const double startLow = low(s);
        for (std::int32_t i = cur; i > s; --i) {
            if (low(i) <= startLow) return i;
        }
        return s;
    }

    // One case label per row of the inside step: previous code P, inside code c.
    static constexpr std::int32_t row(std::int32_t P, std::int32_t c) { return P * 10 + c; }

    // Counts never wrap, however often a bar is computed again.
    static void addOne(std::int32_t& count) {
        if (count < std::numeric_limits<std::int32_t>::max()) ++count;
    }

    frame::BarSeries<Record>& series_;
};

}  // namespace swing
