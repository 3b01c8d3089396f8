// Where the records carrying a swing event of the first swing engine
// (aEvent) are, for the steps that look back from a position to the latest
// such record: a plain walk down to position 0 costs the whole series on
// every bar of a series with few or no events.
//
// The index keeps the positions of every record that may carry aEvent, in
// ascending order. Only storing a record sets aEvent, so the one duty of the
// owner is to call noteEvent whenever it stores a record with aEvent set; a
// record may be stored again later at any position (an earlier bar computed
// anew), which simply notes it again. The clearing steps need not report
// anything: the index holds a superset, and a look-up checks the record
// itself and drops positions whose record lost its event (or no longer
// exists) as it passes them. A position is dropped at most once per noting,
// so a look-up costs a binary search plus the drops it makes, and its answer
// is always that of the walk down from the same position.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/bar_series.h"

namespace oscillator {

class EventPositions {
public:
    // A record at the position was stored with aEvent set.
    void noteEvent(std::int64_t position) {
        if (positions_.empty() || position > positions_.back()) {
            positions_.push_back(position);
            return;
        }
        const auto it = std::lower_bound(positions_.begin(), positions_.end(), position);
        if (*it != position) positions_.insert(it, position);
    }

    // The highest position at or below `from` whose record has aEvent, or -1
    // when no such record exists.
    template <class Record>
    std::int64_t latestAtOrBelow(const frame::BarSeries<Record>& series, std::int64_t from) {
        auto it = std::upper_bound(positions_.begin(), positions_.end(), from);
        while (it != positions_.begin()) {
            --it;
            const Record* record = series.at(*it);
            if (record != nullptr && record->aEvent) return *it;
            it = positions_.erase(it);
        }
        return -1;
    }

    void clear() { positions_.clear(); }

private:
    std::vector<std::int64_t> positions_;
};

}  // namespace oscillator
