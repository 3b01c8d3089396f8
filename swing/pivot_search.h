// The search that places a confirmed pivot: the last position from a start
// bar s up to the current bar whose price reaches the start bar's price (a
// high at least as high, a low at most as low; s itself always qualifies).
//
// Scanning back from the current bar finds that position at once in a
// running trend, but where the bars after s stay short of its price (an
// early spike, or a start price that is NaN and so compares false with
// everything) every later search of the same leg would scan back to s. The
// search therefore remembers, per start bar, the answer over the bars before
// the current one, and scans only the bars added since: each bar is looked
// at once per start, and the answer is the same as a full scan's. Two start
// bars are remembered, because a leg's start rule can alternate between the
// pivot's bar and the bar after it.
//
// This relies on the storage rule of the bar series: only the last record's
// prices can still change, so the bars before the current one keep theirs.
// Searching an older bar again (the current bar at or before what is
// remembered) scans in full and leaves the memory alone.
#pragma once

#include <cstdint>

namespace swing {

class PivotSearch {
public:
    // reaches(i): whether the price at position i reaches startPrice, the
    // price at s. Positions s ... cur must hold records.
    template <class Reaches>
    std::int32_t lastReaching(std::int32_t s, std::int32_t cur, double startPrice, Reaches reaches) {
        if (cur <= s) return s;
        if (reaches(cur)) return cur;            // a running trend: at once
        if (startPrice != startPrice) return s;  // NaN: no later bar reaches it
        Seen* seen = recall(s, startPrice, cur);
        if (seen == nullptr) {
            for (std::int32_t i = cur - 1; i > s; --i) {
                if (reaches(i)) return i;
            }
            return s;
        }
        // Bring the answer over s ... cur - 1 up to date; cur itself does not reach.
        for (std::int32_t i = cur - 1; i > seen->upTo; --i) {
            if (reaches(i)) {
                seen->found = i;
                break;
            }
        }
        seen->upTo = cur - 1;
        return seen->found;
    }

private:
    // The answer over s ... upTo is found.
    struct Seen {
        std::int32_t start = -1;
        double startPrice = 0.0;
        std::int32_t upTo = -1;
        std::int32_t found = -1;
    };

    // The memory for start s at price startPrice, or a fresh one replacing
    // the older of the two; nullptr when the current bar lies at or before
    // what is remembered for s.
    Seen* recall(std::int32_t s, double startPrice, std::int32_t cur) {
        for (std::int32_t k = 0; k < 2; ++k) {
            Seen& seen = seen_[k];
            if (seen.start == s && seen.startPrice == startPrice) {
                if (seen.upTo >= cur) return nullptr;
                newest_ = k;
                return &seen;
            }
        }
        newest_ = 1 - newest_;
        seen_[newest_] = Seen{s, startPrice, s, s};
        return &seen_[newest_];
    }

    Seen seen_[2];
    std::int32_t newest_ = 0;
};

}  // namespace swing
