// The lowest low and the highest high of a stretched stochastic's lookback,
// carried from one computation to the next instead of scanned afresh.
//
// The lookback is the L newest records. All of them but the newest are
// settled: a series of these libraries only appends records and overwrites
// the prices of its last one (a bar still forming), so a record that has a
// successor never changes its low or high again. The settled part is a
// window of W = L - 1 records that slides forward one record per new bar.
// The records are cut into blocks of W, aligned at multiples of W, so that
// the window is the tail of one block and the head of the next: the best of
// the head is kept as records arrive, the bests of every tail of a block
// are worked out once when the block is complete, and the window's extreme
// is the better of the two. Every record is read once and costs a few
// comparisons, whatever the shape of the series; the newest record is read
// at every computation, as it may have changed.
//
// Min and max are exact, so the extremes are those of the scan whatever the
// way they are found. The scan keeps, among equal values, the first one it
// meets (0 and -0 compare equal), and a value that is not a number never
// wins; every step here does the same, and the caller combines the start
// value, the settled extreme and the newest record in the scan's order, so
// even which of two equal values is taken is the scan's. The prices are
// floats and so are the extremes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "frame/bar_series.h"

namespace stochastic {

// `Beats(a, b)`: value a is strictly better than value b.
struct Lower {
    bool operator()(float a, float b) const { return a < b; }
};
struct Higher {
    bool operator()(float a, float b) const { return a > b; }
};

// One side's extreme over the settled window. "None" is not a number.
template <class Beats>
class BlockExtreme {
public:
    // Forgets every record, for blocks of `width` records (at least 1);
    // the next record given is the one at `blockStart`, a multiple of width.
    // Allocates when the width changes; on failure it throws and the
    // extreme holds nothing.
    void restart(std::size_t width, std::int64_t blockStart) {
        if (width != head_.size() || width != tails_.size()) {
            // Both arrays are made before either is kept, so a failure
            // leaves the old (wrong-width) pair, made again next time.
            std::vector<float> head(width);
            std::vector<float> tails(width);
            head_.swap(head);
            tails_.swap(tails);
        }
        blockStart_ = blockStart;
        filled_ = 0;
        headBest_ = kNone;
    }

    // The record after the last one given. A complete block's tails are
    // worked out when the next block starts.
    void add(float value) {
        if (filled_ == head_.size()) {
            const std::size_t width = head_.size();
            for (std::size_t j = width - 1; j-- > 0;) head_[j] = earlierOrBetter(head_[j], head_[j + 1]);
            head_.swap(tails_);
            blockStart_ += static_cast<std::int64_t>(width);
            filled_ = 0;
            headBest_ = kNone;
        }
        head_[filled_++] = value;
        headBest_ = earlierOrBetter(headBest_, value);
    }

    // The extreme of the W records from `first` (>= the previous block's
    // start) to the last one given.
    float over(std::int64_t first) const {
        if (first >= blockStart_) return headBest_;
        const auto tail = static_cast<std::size_t>(first - (blockStart_ - static_cast<std::int64_t>(head_.size())));
        return earlierOrBetter(tails_[tail], headBest_);
    }

private:
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

    // Of an earlier and a later value, the one the scan keeps.
    static float earlierOrBetter(float earlier, float later) {
        return earlier != earlier || Beats{}(later, earlier) ? later : earlier;
    }

    std::vector<float> head_;   // the values of the block being filled
    std::vector<float> tails_;  // tails_[j]: the best of the block before from its j-th record on
    std::int64_t blockStart_ = 0;
    std::size_t filled_ = 0;
    float headBest_ = kNone;
};

// The extremes of the settled records of the lookback, brought up to date
// for the newest record before each computation.
class LookbackExtremes {
public:
    // Covers the records first ... newest - 1 (first = newest - lookback + 1,
    // at least 0, and the lookback at least 2): reads the records settled
    // since the last call, at most about twice the lookback's worth. Records
    // before `newest` must not have changed since they were read. On a failed
    // allocation the extremes hold nothing, and the next call reads its
    // window again.
    template <class Record>
    void settle(const frame::BarSeries<Record>& series, std::int64_t first, std::int64_t newest) {
        const auto width = static_cast<std::size_t>(newest - first);
        const std::int64_t w = newest - first;
        const std::int64_t blockOfFirst = first - first % w;
        if (width != width_ || next_ < blockOfFirst || next_ > newest) {
            width_ = 0;
            lows_.restart(width, blockOfFirst);
            highs_.restart(width, blockOfFirst);
            width_ = width;
            next_ = blockOfFirst;
        }
        for (; next_ < newest; ++next_) {
            const Record& q = series[static_cast<std::size_t>(next_)];
            lows_.add(q.low);
            highs_.add(q.high);
        }
        first_ = first;
    }

    // The lowest low and highest high of the settled records; not a number
    // when none can be compared.
    float lowest() const { return lows_.over(first_); }
    float highest() const { return highs_.over(first_); }

private:
    BlockExtreme<Lower> lows_;
    BlockExtreme<Higher> highs_;
    std::size_t width_ = 0;  // the window's length; 0 before the first call or after a failure
    std::int64_t next_ = 0;  // the first record not yet read
    std::int64_t first_ = 0;
};

}  // namespace stochastic
