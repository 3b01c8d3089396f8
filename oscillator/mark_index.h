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
// A record's memberships are gathered into one word (a bit per set) and only
// the sets whose bit changed are touched: a bar usually changes one or two of
// them. The index remembers the words of the positions it changed last
// (those near the end of the series, which a bar reads again); any other
// position's word is read back from the sets.
//
// Fields read: aEvent, aEventHigh, aSecondEvent, aSecondEventHigh,
// swingHighMark, swingLowMark, pivotHighMark, pivotLowMark, divCode and
// oscillator.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "frame/bar_series.h"
#include "oscillator/divergence_fields.h"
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

    // The same for the record just stored at the position, which the
    // caller holds: it need not be looked up again.
    template <class Record>
    void refreshStored(const frame::BarSeries<Record>& series, std::int64_t position, const Record& stored) {
        sync(series);
        change(position, membershipsOf(stored));
    }

    // Makes room for every position of the series, so that neither refresh()
    // nor sync() allocates until the series grows again.
    // The room starts at 1024 positions (a few years of daily bars, made
    // once) and at least quadruples each time
    // (in words of 64 positions): a set costs a bit per position, so the
    // room ahead is cheap, and a series that grows by one record at a time
    // needs new room a few times, not once in 64 records.
    template <class Record>
    void cover(const frame::BarSeries<Record>& series) {
        const auto size = static_cast<std::int64_t>(series.size());
        if (size > room) makeRoom(size);
    }

    // Reads the records appended since the last look; forgets the positions
    // of records the series no longer holds.
    // Room is made first, so that no set allocates while a record's
    // memberships change (a failure leaves the index as it was).
    template <class Record>
    void sync(const frame::BarSeries<Record>& series) {
        if (static_cast<std::int64_t>(series.size()) != covered) catchUp(series);
    }

    // The sets a record belongs to (bit i: the set kSets[i]), as the fields
    // read: the definition.
    template <class Record>
    static std::uint32_t plainMembershipsOf(const Record& r) {
        using M = std::uint32_t;
        const M e = r.aEvent, eh = r.aEventHigh, s = r.aSecondEvent, sh = r.aSecondEventHigh;
        const M hm = r.swingHighMark, lm = r.swingLowMark, ph = r.pivotHighMark, pl = r.pivotLowMark;
        const M notAbove = !(r.oscillator > 0.0f), notBelow = !(r.oscillator < 0.0f);
        const M up = r.divCode == 1, down = r.divCode == -1;
        return e | ((e & eh) | (s & sh)) << 1 | ((e & (eh ^ 1u)) | (s & (sh ^ 1u))) << 2 | (e & hm) << 3 |
               (e & lm) << 4 | (hm & ph) << 5 | (lm & pl) << 6 | (notAbove | hm) << 7 | (notBelow | lm) << 8 |
               up << 9 | down << 10;
    }

    // The same sets, sooner: the eight flags packed into a byte that looks
    // up what they give (a table of the definition over every combination),
    // and the oscillator's sign and the setup code added.
    template <class Record>
    static std::uint32_t membershipsOf(const Record& r) {
        return withSignAndSetup(r, flagSets()[packedFlags(r)]);
    }

    // The same again, for a record stored long enough ago (one appended
    // since the last look): its eight flags read in one load.
    template <class Record>
    static std::uint32_t settledMembershipsOf(const Record& r) {
        return withSignAndSetup(r, flagSets()[packedFlagsAtOnce(r)]);
    }

    // `fromFlags`, the sets the eight flags give, with those the
    // oscillator's sign and the setup code give.
    template <class Record>
    static std::uint32_t withSignAndSetup(const Record& r, std::uint32_t fromFlags) {
        using M = std::uint32_t;
        const M notAbove = !(r.oscillator > 0.0f), notBelow = !(r.oscillator < 0.0f);
        const M up = r.divCode == 1, down = r.divCode == -1;
        return fromFlags | notAbove << 7 | notBelow << 8 | up << 9 | down << 10;
    }

private:
    using Memberships = std::uint32_t;  // bit i: member of the set kSets[i]

    // aEvent ... pivotLowMark as the bits 0 ... 7 of one byte. Each flag is
    // read on its own: a record's flags have just been stored one by one,
    // and a single wide load of them would wait for those stores.
    static unsigned packedFlags(const DivergenceFields& f) {
        return unsigned{f.aEvent} | unsigned{f.aEventHigh} << 1 | unsigned{f.aSecondEvent} << 2 |
               unsigned{f.aSecondEventHigh} << 3 | unsigned{f.swingHighMark} << 4 | unsigned{f.swingLowMark} << 5 |
               unsigned{f.pivotHighMark} << 6 | unsigned{f.pivotLowMark} << 7;
    }

    // The same byte from one 8-byte load: each flag is a byte 0 or 1, in
    // the order of the bits, and the product moves byte k's bit to bit
    // 56 + k (the partial products never overlap, so nothing carries).
    static unsigned packedFlagsAtOnce(const DivergenceFields& f) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        static_assert(offsetof(DivergenceFields, pivotLowMark) == offsetof(DivergenceFields, aEvent) + 7 &&
                          offsetof(DivergenceFields, aEventHigh) == offsetof(DivergenceFields, aEvent) + 1 &&
                          offsetof(DivergenceFields, aSecondEvent) == offsetof(DivergenceFields, aEvent) + 2 &&
                          offsetof(DivergenceFields, aSecondEventHigh) == offsetof(DivergenceFields, aEvent) + 3 &&
                          offsetof(DivergenceFields, swingHighMark) == offsetof(DivergenceFields, aEvent) + 4 &&
                          offsetof(DivergenceFields, swingLowMark) == offsetof(DivergenceFields, aEvent) + 5 &&
                          offsetof(DivergenceFields, pivotHighMark) == offsetof(DivergenceFields, aEvent) + 6 &&
                          sizeof(bool) == 1,
                      "the eight flags are consecutive bytes in the order of their bits");
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, &f.aEvent, sizeof bytes);
        return static_cast<unsigned>((bytes * std::uint64_t{0x0102040810204080}) >> 56);
#else
        return packedFlags(f);
#endif
    }

    // What each packed combination of the flags gives by the definition; the
    // oscillator's sign and the setup code are added apart.
    static const std::array<std::uint16_t, 256>& flagSets() {
        static const std::array<std::uint16_t, 256> table = [] {
            std::array<std::uint16_t, 256> sets{};
            for (unsigned combination = 0; combination < 256; ++combination) {
                struct Probe : DivergenceFields {
                    float oscillator = std::numeric_limits<float>::quiet_NaN();  // neither above nor below 0.0
                } probe;
                bool* flags[] = {&probe.aEvent,        &probe.aEventHigh,    &probe.aSecondEvent, &probe.aSecondEventHigh,
                                 &probe.swingHighMark, &probe.swingLowMark,  &probe.pivotHighMark, &probe.pivotLowMark};
                for (unsigned k = 0; k < 8; ++k) *flags[k] = ((combination >> k) & 1u) != 0;
                // A NaN oscillator is in both stop sets by itself: those
                // two bits come from the sign, not the table.
                const Memberships fromFlags = plainMembershipsOf(probe) & ~(Memberships{3} << 7);
                const Memberships marks = Memberships{probe.swingHighMark} << 7 | Memberships{probe.swingLowMark} << 8;
                sets[combination] = static_cast<std::uint16_t>(fromFlags | marks);
            }
            return sets;
        }();
        return table;
    }

    template <class Record>
    void catchUp(const frame::BarSeries<Record>& series) {
        const std::int64_t size = static_cast<std::int64_t>(series.size());
        cover(series);
        for (; covered > size; --covered) forget(covered - 1);
        // A position the index has not read yet belongs to no set: its
        // record joins the sets it belongs to, with none to leave.
        for (; covered < size; ++covered) join(covered, settledMembershipsOf(series[static_cast<std::size_t>(covered)]));
    }

    void makeRoom(std::int64_t size) {
        const std::int64_t words = std::max({(size + 63) / 64, 4 * (room / 64), std::int64_t{16}});
        for (PositionSet* set : {&event, &highSwing, &lowSwing, &eventHighMarked, &eventLowMarked, &highPivotMarked,
                                 &lowPivotMarked, &riseStop, &fallStop, &highSetup, &lowSetup}) {
            set->cover(words * 64);
        }
        room = words * 64;
    }

    static constexpr PositionSet MarkIndex::*kSets[] = {
        &MarkIndex::event,          &MarkIndex::highSwing,       &MarkIndex::lowSwing,       &MarkIndex::eventHighMarked,
        &MarkIndex::eventLowMarked, &MarkIndex::highPivotMarked, &MarkIndex::lowPivotMarked, &MarkIndex::riseStop,
        &MarkIndex::fallStop,       &MarkIndex::highSetup,       &MarkIndex::lowSetup};

    template <class Record>
    void read(const frame::BarSeries<Record>& series, std::int64_t position) {
        const Record* found = series.at(position);
        if (found == nullptr) {
            forget(position);
            return;
        }
        change(position, membershipsOf(*found));
    }

    // A position with no record belongs to no set.
    void forget(std::int64_t position) { change(position, 0); }

    // Makes a position that belongs to no set a member of the sets in `wanted`.
    void join(std::int64_t position, Memberships wanted) {
        for (Memberships add = wanted; add != 0; add &= add - 1) {
            (this->*kSets[static_cast<unsigned>(__builtin_ctz(add))]).assign(position, true);
        }
        remember(position, wanted);
    }

    // Makes the position a member of exactly the sets in `wanted`, touching
    // only those whose membership differs.
    void change(std::int64_t position, Memberships wanted) {
        const Memberships held = membershipsAt(position);
        for (Memberships differ = held ^ wanted; differ != 0; differ &= differ - 1) {
            const unsigned i = static_cast<unsigned>(__builtin_ctz(differ));
            (this->*kSets[i]).assign(position, ((wanted >> i) & 1u) != 0);
        }
        remember(position, wanted);
    }

    Memberships membershipsAt(std::int64_t position) const {
        const Remembered& r = recent[slot(position)];
        if (r.position == position) return r.memberships;
        Memberships m = 0;
        for (std::size_t i = 0; i < std::size(kSets); ++i) {
            m |= static_cast<Memberships>((this->*kSets[i]).contains(position)) << i;
        }
        return m;
    }

    void remember(std::int64_t position, Memberships m) { recent[slot(position)] = {position, m}; }

    static std::size_t slot(std::int64_t position) { return static_cast<std::size_t>(position) % kRemembered; }

    std::int64_t covered = 0;  // positions 0 ... covered - 1 have been read
    std::int64_t room = 0;     // every set has room for positions 0 ... room - 1
    // The sets of the positions changed last, one slot per position modulo
    // kRemembered: a bar changes the records near the end of the series
    // (the one appended, the one stored, a swing withdrawn a few bars back),
    // and those are found here instead of in eleven sets.
    struct Remembered {
        std::int64_t position = -1;
        Memberships memberships = 0;
    };
    static constexpr std::size_t kRemembered = 64;
    std::array<Remembered, kRemembered> recent{};
};

}  // namespace oscillator
