/*
 * Turns swing events into marks on the bar records and entries in the pivot lists, and answers how
 * far back the latest stopping mark lies. Marks live twice, as flags on a record and as positions
 * in sets_, so code that changes a flag takes markBits first, writes the flag, then calls sync
 * with the old bits; a flag written any other way would leave the sets stale. readEvent may set a
 * peak on a pivot's record, but it only returns the computed bar's own marks, which markBar then
 * takes. lastStop reads the sets alone and never the records.
 */
#include "talvo/swing_marks.h"

#include <algorithm>

namespace talvo {

// Appends the record's high or low as a pivot. A position outside the series is dropped before the
// list is touched, so a start reaching back past the first record files nothing.
void filePivot(std::vector<TalvoPivot>& list, const TalvoSeries& series, std::int64_t position, bool high) {
    const TalvoBar* r = series.at(position);
    if (r == nullptr) return;
    // The list holds 32-bit positions, so the series has to stay below 2^31 records.
    const auto p = static_cast<std::int32_t>(position);
    // Only the newest entry is compared. Filing 40 twice in a row keeps one entry with the price
    // first read, even if the record's high or low has changed since; filing 40, 45, 40 leaves
    // three entries.
    if (!list.empty() && list.back().position == p) return;
    list.push_back(TalvoPivot{p, static_cast<double>(high ? r->high : r->low), false});
}

// Translates an event seen at record a into pivots and marks. The sign of the code picks the side,
// and both lists and earlier records may change along the way, so this is more than a read. An
// event not found changes nothing and returns default marks.
EventMarks SwingMarks::readEvent(TalvoSeries& series, std::int64_t a, const SwingEventView& e,
                                 std::vector<TalvoPivot>& highPivots, std::vector<TalvoPivot>& lowPivots) {
    EventMarks m;
    if (!e.found) return m;
    m.deleteLast = e.deleteLast;
    // The event counts its starts in bars back from a, while the lists want positions: with a =
    // 200 and startBar = 12 the pivot is record 188. With a = 5 and startBar = 9 it would be -4,
    // which filePivot drops.
    const std::int64_t s = a - e.startBar;
    const std::int64_t s2 = a - e.start2Bar;
    const std::int64_t s3 = a - e.start3Bar;
    // True when the computed bar holds the low and the high pivot at once. Codes 2 and -2 then
    // return two marks for that bar instead of setting a peak on a pivot's record.
    const bool bothAtBar = e.lowPivot == a && e.highPivot == a;
    switch (e.code) {
        case 1:
            // The braces replace the whole of m, in the order EventMarks declares its members, so
            // deleteLast has to be passed again in each case although it was copied above.
            m = {true, true, false, false, e.deleteLast};
            filePivot(lowPivots, series, s, false);
            break;
        case -1:
            m = {true, false, false, false, e.deleteLast};
            filePivot(highPivots, series, s, true);
            break;
        case 2:
            if (bothAtBar) {
                // Both pivots share this bar, so its two marks have to travel together in m; the
                // low peak is not set directly here.
                m = {true, false, true, true, e.deleteLast};
            } else {
                m = {true, true, false, false, e.deleteLast};
                // The low pivot may lie on an earlier record, which the returned marks do not
                // reach, so its peak is written there at once and goes through sync like the
                // others.
                setLowPeak(series, e.lowPivot, true);
            }
            // The two pivots go to different lists, so the duplicate test of one never suppresses
            // the other, even when s2 and s are the same record.
            filePivot(highPivots, series, s2, true);
            filePivot(lowPivots, series, s, false);
            break;
        case -2:
            if (bothAtBar) {
                m = {true, true, true, false, e.deleteLast};
            } else {
                m = {true, false, false, false, e.deleteLast};
                // Mirror of code 2: here the high pivot's record gets the peak, and the low pivot
                // is the one filed from s2.
                setHighPeak(series, e.highPivot, true);
            }
            filePivot(lowPivots, series, s2, false);
            filePivot(highPivots, series, s, true);
            break;
        case 3:
            m = {true, true, true, false, e.deleteLast};
            setLowPeak(series, a - 1, true);  // the bar before the computed one
            filePivot(highPivots, series, s3, true);
            filePivot(highPivots, series, s2, true);
            filePivot(highPivots, series, s, true);
            break;
        case -3:
            m = {true, false, true, true, e.deleteLast};
            // At the first record a - 1 is -1, which setHighPeak ignores, so no test is needed
            // here.
            setHighPeak(series, a - 1, true);
            filePivot(lowPivots, series, s3, false);
            filePivot(highPivots, series, s2, true);
            filePivot(lowPivots, series, s, false);
            break;
        default:
            // An unknown code also discards the deleteLast copied above, so such an event has no
            // effect at all.
            m = EventMarks{};
            break;
    }
    return m;
}

// Takes back the marks of one direction from the single record withdrawalTarget picks. The other
// direction's marks on that record stay, and a position without a record means there is nothing to
// take back.
void SwingMarks::withdraw(TalvoSeries& series, std::int64_t current, bool up) {
    const std::int64_t found = withdrawalTarget(current, up);
    TalvoBar* r = series.at(found);
    if (r == nullptr) return;
    // The old bits must be saved before the first flag is cleared, since sync has nothing else to
    // tell it what the record carried.
    const unsigned before = markBits(*r);
    // The event mark and the second mark are tested separately because one bar can carry both, in
    // opposite directions. With up true, an up event mark and a down second mark, the event mark
    // and hPeakMark are cleared while the second mark and lPeakMark remain. The peak flag is
    // cleared whichever call had set it.
    if (r->eventMark && r->eventUp == up) {
        r->eventMark = false;
        (up ? r->hPeakMark : r->lPeakMark) = false;
    }
    if (r->secondMark && r->secondUp == up) {
        r->secondMark = false;
        (up ? r->hPeakMark : r->lPeakMark) = false;
    }
    // One call after both tests covers every flag changed above.
    sync(*r, found, before);
}

// Applies swing marks while passing on the record's present entry marks, so callers who know only
// the swing event need not supply them. The position must be that of an existing record, as it is
// not tested here.
void SwingMarks::markBar(TalvoSeries& series, std::int64_t position, const EventMarks& m) {
    const TalvoBar& r = series[static_cast<std::size_t>(position)];
    markBar(series, position, m, r.longEnterMark, r.shortEnterMark);
}

// Both entry marks are overwritten, not added to: passing false removes a mark set by an earlier
// computation of the same bar, and lastStop then no longer halts there. Swing marks are left as
// they are.
void SwingMarks::markEntries(TalvoSeries& series, std::int64_t position, bool longEnter, bool shortEnter) {
    TalvoBar& r = series[static_cast<std::size_t>(position)];
    const unsigned before = markBits(r);
    r.longEnterMark = longEnter;
    r.shortEnterMark = shortEnter;
    sync(r, position, before);
}

// Changes only the peak flag, leaving the record's event and second marks alone. Positions outside
// the series are ignored, which readEvent relies on for the bar before the first.
void SwingMarks::setHighPeak(TalvoSeries& series, std::int64_t position, bool on) {
    TalvoBar* r = series.at(position);
    if (r == nullptr) return;
    const unsigned before = markBits(*r);
    r->hPeakMark = on;
    sync(*r, position, before);
}

void SwingMarks::setLowPeak(TalvoSeries& series, std::int64_t position, bool on) {
    TalvoBar* r = series.at(position);
    if (r == nullptr) return;
    const unsigned before = markBits(*r);
    r->lPeakMark = on;
    sync(*r, position, before);
}

// Finds the latest position from first to last, both included, that carries a high peak, a low
// peak or an entry of the asked side. Entries of the other side do not count: for the long side, a
// high peak at 120, a low peak at 95 and a short entry at 130 give 120.
std::int64_t SwingMarks::lastStop(std::int64_t first, std::int64_t last, bool longSide) const {
    const MarkSet& enter = longSide ? sets_[kLongEnter] : sets_[kShortEnter];
    // A set with no match in the range gives -1, below every real position, so the maximum needs
    // no special case and is itself -1 only when all three sets come up empty.
    return std::max(
        {sets_[kHighPeak].lastIn(first, last), sets_[kLowPeak].lastIn(first, last), enter.lastIn(first, last)});
}

}  // namespace talvo
