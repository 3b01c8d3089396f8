// Where the flags, marks and setup codes that the backward scans look for
// stand in the series.
//
// Swing tracking, mark clearing, the outside-bar look-back and its clearing
// walk, the cancelling of setups and the choice of divergence candidates all
// look for "the nearest record at or below p that carries ..." or "the next
// record from i on that carries ...". Each such property has a PositionSet
// here, so each search costs a few word operations instead of the distance to
// the record it finds; the answers are exactly those of the record-by-record
// scans.
//
// The index is exact only if it hears of every change: whoever writes any of
// the fields below in a record calls refresh() for that record's position
// afterwards. The steps of this folder do so for every record they change;
// the library's per-bar driver does so after it stores a bar's record (and
// its pivot marks). Records appended to the series need no call: sync(),
// which every step runs before it searches, reads the records appended since
// the index last looked (a fresh record, never computed, has oscillator 0.0
// and so stops the outside-bar look-back), and forgets positions a shorter
// series no longer holds.
//
// Fields read: aEvent, aEventHigh, aSecondEvent, aSecondEventHigh,
// swingHighMark, swingLowMark, pivotHighMark, pivotLowMark, divCode and
// oscillator.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "frame/bar_series.h"
#include "oscillator/position_set.h"

namespace oscillator {

struct MarkIndex {
    PositionSet event;            // aEvent
    PositionSet highSwing;        // a swing high among the record's first or second swing
    PositionSet lowSwing;         // a swing low among the record's first or second swing
    PositionSet eventHighMarked;  // aEvent and swingHighMark
    PositionSet eventLowMarked;   // aEvent and swingLowMark
    PositionSet highPivotMarked;  // swingHighMark and pivotHighMark
    PositionSet lowPivotMarked;   // swingLowMark and pivotLowMark
    PositionSet riseStop;         // oscillator not above 0.0 (NaN included), or swingHighMark
    PositionSet fallStop;         // oscillator not below 0.0 (NaN included), or swingLowMark
    PositionSet highSetup;        // divCode 1
    PositionSet lowSetup;         // divCode -1

    // Reads the record at the position again (a position with no record
    // belongs to no set).
    template <class Record>
    void refresh(const frame::BarSeries<Record>& series, std::int64_t position) {
        sync(series);
        read(series, position);
    }

    // Makes room for every position of the series, so that neither refresh()
    // nor sync() allocates until the series grows again.
    // The sets make room a word of 64 positions at a time, so a series
    // that grows by one record needs new room once in 64 records.
    template <class Record>
    void cover(const frame::BarSeries<Record>& series) {
        const auto size = static_cast<std::int64_t>(series.size());
        if (size <= room) return;
        const std::int64_t words = (size + 63) / 64;
        for (PositionSet* set : {&event, &highSwing, &lowSwing, &eventHighMarked, &eventLowMarked, &highPivotMarked,
                                 &lowPivotMarked, &riseStop, &fallStop, &highSetup, &lowSetup}) {
            set->cover(words * 64);
        }
        room = words * 64;
    }

    // Reads the records appended since the last look; forgets the positions
    // of records the series no longer holds.
    template <class Record>
    void sync(const frame::BarSeries<Record>& series) {
        const std::int64_t size = static_cast<std::int64_t>(series.size());
        for (; covered > size; --covered) forget(covered - 1);
        for (; covered < size; ++covered) read(series, covered);
    }

private:
    template <class Record>
    void read(const frame::BarSeries<Record>& series, std::int64_t position) {
        const Record* found = series.at(position);
        if (found == nullptr) {
            forget(position);
            return;
        }
        const Record& r = *found;
        event.assign(position, r.aEvent);
        highSwing.assign(position, (r.aEvent && r.aEventHigh) || (r.aSecondEvent && r.aSecondEventHigh));
        lowSwing.assign(position, (r.aEvent && !r.aEventHigh) || (r.aSecondEvent && !r.aSecondEventHigh));
        eventHighMarked.assign(position, r.aEvent && r.swingHighMark);
        eventLowMarked.assign(position, r.aEvent && r.swingLowMark);
        highPivotMarked.assign(position, r.swingHighMark && r.pivotHighMark);
        lowPivotMarked.assign(position, r.swingLowMark && r.pivotLowMark);
        riseStop.assign(position, !(r.oscillator > 0.0f) || r.swingHighMark);
        fallStop.assign(position, !(r.oscillator < 0.0f) || r.swingLowMark);
        highSetup.assign(position, r.divCode == 1);
        lowSetup.assign(position, r.divCode == -1);
    }

    // A position with no record belongs to no set.
    void forget(std::int64_t position) {
        for (PositionSet* set : {&event, &highSwing, &lowSwing, &eventHighMarked, &eventLowMarked, &highPivotMarked,
                                 &lowPivotMarked, &riseStop, &fallStop, &highSetup, &lowSetup}) {
            set->assign(position, false);
        }
    }

    std::int64_t covered = 0;  // positions 0 ... covered - 1 have been read
    std::int64_t room = 0;     // every set has room for positions 0 ... room - 1
};

}  // namespace oscillator
