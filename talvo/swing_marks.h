// talvo's reading of the swing engine: the swing marks it puts on its own
// bars for each swing event, the high and low pivot lists it files the
// events' pivots into, the withdrawal of a mark when the engine moves a
// pivot, the distances back to the latest high-side and low-side marks, and
// the outside bars that reverse or continue at a swing pivot.
//
// Every mark is written through SwingMarks, which keeps one position set
// per kind of mark beside the records, so every backward search here and in
// the entry rules finds the record a walk over the records would find, in a
// few word operations however far back it lies.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "oscillator/position_set.h"
#include "talvo/talvo_bar.h"
#include "talvo/trend_vote.h"

namespace talvo {

// What one step of the swing engine reported, as talvo reads it.
struct SwingEventView {
    bool found = false;          // a nonzero event was published
    std::int32_t code = 0;       // the event, -3 ... 3
    std::int32_t startBar = 0;   // distances back from the computed bar
    std::int32_t start2Bar = 0;
    std::int32_t start3Bar = 0;
    bool deleteLast = false;     // the swing reported before is withdrawn
    std::int32_t lowPivot = 0;   // the engine's pivot positions after the step
    std::int32_t highPivot = 0;
};

// The four event fields of a bar and whether the swing before is withdrawn.
struct EventMarks {
    bool eventMark = false;
    bool eventUp = false;
    bool secondMark = false;
    bool secondUp = false;
    bool deleteLast = false;
};

struct OutsideBars {
    bool reversal = false;  // OutsideReversal: engulfs the pivot bar and closes against its side
    bool same = false;      // OutsideSame: engulfs it and closes with its side
};

// The flags from the bar before (q) and the codes of the bar and of q.
inline OutsideBars outsideBars(const TalvoBar& q, std::int32_t code, std::int32_t previousCode) {
    OutsideBars flags;
    // The bar before counts as a swing high (low); one marked as both counts
    // as a high only if its own code is not a falling outside or inside bar,
    // and as a low only if it is not a rising one.
    const bool fromHigh = q.highMark && (!q.lowMark || (previousCode != -3 && previousCode != -4));
    const bool fromLow = q.lowMark && (!q.highMark || (previousCode != 3 && previousCode != 4));
    flags.reversal = (fromHigh && code == -3) || (fromLow && code == 3);
    flags.same = (fromHigh && code == 3) || (fromLow && code == -3);
    return flags;
}

// The outside-bar flags of the bar at `position` from the swing marks of
// the bar before and the engine's fresh classification of both bars,
// classify(position) giving a bar's code (asked for only when the bar
// before carries a mark). False for the first three records.
template <class Classify>
OutsideBars outsideBars(const TalvoSeries& series, std::int64_t position, Classify&& classify) {
    const TalvoBar* q = series.at(position - 1);
    if (position + 1 <= 3 || q == nullptr || !(q->highMark || q->lowMark)) return OutsideBars{};
    return outsideBars(*q, classify(position), classify(position - 1));
}

// Files the high (or low) of the record at `position` into a pivot list,
// unless the list's last record is already at that position (or there is no
// such record).
void filePivot(std::vector<TalvoPivot>& list, const TalvoSeries& series, std::int64_t position, bool high);

// How many records before the bar the distances to the latest marks look
// at: a stretched-stochastic lookback (stride x strideCount) and 23 more, and
// never fewer than none.
inline std::int64_t markReach(std::int32_t stride, std::int32_t strideCount) {
    return std::max<std::int64_t>(static_cast<std::int64_t>(stride) * strideCount + 23, 0);
}

// A set of marked positions that also keeps its highest member: the
// searches back from the newest records mostly end there, and then take no
// walk through the set. When the highest member is withdrawn, the new one is
// looked for only once a search needs it: mostly a mark at a newer position
// comes first (a withdrawal is followed by the new swing's mark), and is then
// the highest member at once.
class MarkSet {
public:
    // Makes room for every position below `size`.
    void cover(std::int64_t size) { set_.cover(size); }

    // Marks or unmarks a position (a negative one is never a member).
    void assign(std::int64_t p, bool member) {
        set_.assign(p, member);
        if (p < 0) return;
        if (member) {
            if (p >= top_) {
                top_ = p;
                topKnown_ = true;
            }
        } else if (p == top_) {
            topKnown_ = false;  // every member now lies below top_
        }
    }

    // The highest member in first ... last, or -1.
    std::int64_t lastIn(std::int64_t first, std::int64_t last) const {
        if (last < first) return -1;
        if (!topKnown_) settleTop();
        const std::int64_t found = top_ <= last ? top_ : set_.atOrBelow(last);
        return found >= first ? found : -1;
    }

private:
    // Finds the highest member below the bound top_ holds.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void settleTop() const {
        top_ = set_.atOrBelow(top_);
        topKnown_ = true;
    }

    oscillator::PositionSet set_;
    // The highest member (-1 when there is none) when topKnown_; otherwise
    // a position above every member, which lastIn() searches down from.
    mutable std::int64_t top_ = -1;
    mutable bool topKnown_ = true;
};

class SwingMarks {
public:
    // Reads the engine's event for the bar at `position`: files its pivots
    // into the lists and sets its extra mark on an earlier record; returns the
    // marks the bar receives (all false without an event).
    EventMarks readEvent(TalvoSeries& series, std::int64_t position, const SwingEventView& event,
                         std::vector<TalvoPivot>& highPivots, std::vector<TalvoPivot>& lowPivots);

    // Makes room for marks at every position below `size`, so that no mark
    // set or cleared there allocates.
    void cover(std::int64_t size) {
        for (MarkSet& set : sets_) set.cover(size);
    }

    // Withdraws the most recent mark of side `up` before position `current`:
    // clears the event or second part of that side and its peak mark.
    void withdraw(TalvoSeries& series, std::int64_t current, bool up);

    // The record a withdrawal from `current` would change: the latest before
    // it whose event or second part has side `up`; -1 when there is none.
    std::int64_t withdrawalTarget(std::int64_t current, bool up) const {
        return (up ? sets_[kUpEvent] : sets_[kDownEvent]).lastIn(0, current - 1);
    }

    // The bar's own marks (peak marks follow from the event fields); the
    // second form sets its entry marks too, in one update of the sets.
    void markBar(TalvoSeries& series, std::int64_t position, const EventMarks& marks);
    void markBar(TalvoSeries& series, std::int64_t position, const EventMarks& m, bool longEnter, bool shortEnter) {
        TalvoBar& r = series[static_cast<std::size_t>(position)];
        const unsigned before = markBits(r);
        const bool high = (m.eventMark && m.eventUp) || (m.secondMark && m.secondUp);
        const bool low = (m.eventMark && !m.eventUp) || (m.secondMark && !m.secondUp);
        r.eventMark = m.eventMark;
        r.eventUp = m.eventUp;
        r.secondMark = m.secondMark;
        r.secondUp = m.secondUp;
        r.hPeakMark = high;
        r.lPeakMark = low;
        r.longEnterMark = longEnter;
        r.shortEnterMark = shortEnter;
        // markBits of the record as it now stands: the up and down events are
        // the high-side and low-side peak marks.
        const unsigned after =
            (high ? 5u : 0u) | (low ? 10u : 0u) | (longEnter ? 16u : 0u) | (shortEnter ? 32u : 0u);
        if (after != before) update(position, before, after);
    }
    void markEntries(TalvoSeries& series, std::int64_t position, bool longEnter, bool shortEnter);
    void setHighPeak(TalvoSeries& series, std::int64_t position, bool on);
    void setLowPeak(TalvoSeries& series, std::int64_t position, bool on);

    // Bars back from `position` to the nearest record with a high-side and a
    // low-side mark, looking at most `reach` records further back (and not
    // before the first record); -1 when there is none within reach.
    std::int64_t highPeakDistance(std::int64_t position, std::int64_t reach) const {
        return distanceBack(sets_[kHighPeak], position, reach);
    }
    std::int64_t lowPeakDistance(std::int64_t position, std::int64_t reach) const {
        return distanceBack(sets_[kLowPeak], position, reach);
    }

    // The highest position in first ... last with a high-side or low-side
    // mark; -1 when there is none.
    std::int64_t lastHighPeak(std::int64_t first, std::int64_t last) const {
        return sets_[kHighPeak].lastIn(first, last);
    }
    std::int64_t lastLowPeak(std::int64_t first, std::int64_t last) const {
        return sets_[kLowPeak].lastIn(first, last);
    }

    // The first record from `last` back to `first` that carries a peak mark
    // of either side or an entry mark of the side (long: longEnterMark);
    // -1 when there is none.
    std::int64_t lastStop(std::int64_t first, std::int64_t last, bool longSide) const;

private:
    static std::int64_t distanceBack(const MarkSet& set, std::int64_t position, std::int64_t reach) {
        const std::int64_t found = set.lastIn(std::max<std::int64_t>(position - reach, 0), position);
        return found < 0 ? -1 : position - found;
    }

    // The record's marks as one bit per set, in the order of the members
    // below.
    static unsigned markBits(const TalvoBar& r) {
        const bool upEvent = (r.eventMark && r.eventUp) || (r.secondMark && r.secondUp);
        const bool downEvent = (r.eventMark && !r.eventUp) || (r.secondMark && !r.secondUp);
        return (upEvent ? 1u : 0u) | (downEvent ? 2u : 0u) | (r.hPeakMark ? 4u : 0u) | (r.lPeakMark ? 8u : 0u) |
               (r.longEnterMark ? 16u : 0u) | (r.shortEnterMark ? 32u : 0u);
    }

    // Brings the sets up to date after the record's marks changed from
    // `before` (markBits before the change): only the sets whose bit changed
    // are touched.
    void sync(const TalvoBar& r, std::int64_t position, unsigned before) { update(position, before, markBits(r)); }

    // The same from the bits before and after the change.
    void update(std::int64_t position, unsigned before, unsigned after) {
        for (unsigned changed = before ^ after; changed != 0; changed &= changed - 1) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(changed));
            sets_[k].assign(position, (after >> k & 1u) != 0);
        }
    }

    // One set per bit of markBits, in its order: up events (eventMark with
    // eventUp, or secondMark with secondUp), down events (eventMark without
    // eventUp, or secondMark without secondUp), hPeakMark, lPeakMark,
    // longEnterMark, shortEnterMark.
    enum Set : std::size_t { kUpEvent, kDownEvent, kHighPeak, kLowPeak, kLongEnter, kShortEnter };
    std::array<MarkSet, 6> sets_;
};

}  // namespace talvo
