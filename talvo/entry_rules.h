// The entry signals: the long and short buy signals, the first entries (a
// buy that is the first one after a swing mark of its side), the entry pivot
// lists behind the first entries with FirstSignal (whether that pivot is a
// new extreme), and the buy state the next bar's outside entry reads.
#pragma once

#include <cstdint>
#include <vector>

#include "talvo/swing_marks.h"
#include "talvo/talvo_bar.h"
#include "talvo/trend_vote.h"

namespace talvo {

// What the rules read of the bar computation so far.
struct EntryInputs {
    Direction direction;
    Vote vote;
    bool lperm1 = false;
    bool lperm2 = false;
    bool sperm1 = false;
    bool sperm2 = false;
    OutsideBars outside;
};

// The buy state of the last final computation.
struct BuyState {
    bool longBuy1 = false;   // prevLongBuy1
    bool longBuy2 = false;   // prevLongBuy2
    bool shortBuy1 = false;  // prevShortBuy1
    bool shortBuy2 = false;  // prevShortBuy2
};

struct EntrySignals {
    bool lbuy = false;
    bool lenter = false;  // V81_Lenter
    bool sbuy = false;
    bool senter = false;  // V81_Senter
};

struct OutsideEntry {
    bool longSide = false;   // longOutsideEntry
    bool shortSide = false;  // shortOutsideEntry
};

// The long rule and then the short rule for the record at `position`, whose
// two records before it are X and Y (positions - 1 and - 2). The first-entry
// searches and the search for the low (high) mark before an inside bar go
// through the mark sets.
EntrySignals entryRules(const TalvoSeries& series, std::int64_t position, const EntryInputs& in,
                        const BuyState& previous, OutsideEntry outsideEntry, const SwingMarks& marks);

// The buy state after a final computation's signals.
inline BuyState buyState(const EntryInputs& in, const EntrySignals& s) {
    BuyState b;
    b.longBuy1 = in.lperm1 && s.lbuy && in.direction.upC;
    b.longBuy2 = in.lperm2 && s.lbuy && in.direction.upC;
    b.shortBuy1 = in.sperm1 && s.sbuy && in.direction.downC;
    b.shortBuy2 = in.sperm2 && s.sbuy && in.direction.downC;
    return b;
}

// Whether the last record of a list holds the lowest price of itself and the
// k before it (true while there are fewer than k + 2 records), and whether it
// holds the highest (true while there are fewer than k + 3).
bool lowestLast(const std::vector<TalvoPivot>& list, std::int64_t k);
bool highestLast(const std::vector<TalvoPivot>& list, std::int64_t k);

// After a first entry: the pivot behind it is copied into its side's entry
// list, and FirstSignal is decided from the pivot list and the entry list
// once they are long enough. Returns the new FirstSignal.
// The part of firstSignal() that runs after a first entry.
bool firstEntryPivots(bool current, const EntrySignals& signals, const std::vector<TalvoPivot>& lowPivots,
                      const std::vector<TalvoPivot>& highPivots, std::vector<TalvoPivot>& longEntryPivots,
                      std::vector<TalvoPivot>& shortEntryPivots);
inline bool firstSignal(bool current, const EntrySignals& signals, const std::vector<TalvoPivot>& lowPivots,
                        const std::vector<TalvoPivot>& highPivots, std::vector<TalvoPivot>& longEntryPivots,
                        std::vector<TalvoPivot>& shortEntryPivots) {
    // Most bars raise no first entry, and leave everything as it is.
    if (!signals.lenter && !signals.senter) return current;
    return firstEntryPivots(current, signals, lowPivots, highPivots, longEntryPivots, shortEntryPivots);
}

}  // namespace talvo
