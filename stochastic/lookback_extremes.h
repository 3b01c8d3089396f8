// The lowest low and the highest high of a stretched stochastic's lookback,
// carried from one computation to the next instead of scanned afresh.
//
// The lookback is the L newest records. All of them but the newest are
// settled: a series of these libraries only appends records and overwrites
// the prices of its last one (a bar still forming), so a record that has a
// successor never changes its low or high again. The settled part of the
// window slides forward one record per new bar; each side keeps a monotone
// queue of candidates for its extreme over it, so every record enters and
// leaves each queue once (constant work per bar, amortised). The newest
// record is read at every computation, as it may have changed.
//
// Min and max are exact, so the extremes are those of the scan whatever the
// way they are found. The scan keeps, among equal values, the first one it
// meets (0 and -0 compare equal; not-a-number never wins); the queues keep
// the oldest of equal candidates, and the caller combines the start value,
// the settled extreme and the newest record in the scan's order, so even
// which of two equal values is taken is the scan's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/bar_series.h"

namespace stochastic {

// Candidates for one side's extreme over a sliding run of records, oldest
// first, in a ring that grows by doubling (to at most the run's length).
// `Beats(a, b)`: value a is strictly better than value b.
template <class Beats>
class MonotoneQueue {
public:
    bool empty() const { return count_ == 0; }
    double front() const { return ring_[head_].value; }

    void clear() { head_ = count_ = 0; }

    // Adds the record at `position`, later than every candidate: candidates
    // it beats can never be the extreme again and leave. A value nothing can
    // be compared with (not a number) never becomes the extreme and is not
    // kept. Growing the ring may throw; the queue is then as it was.
    void push(std::int64_t position, double value) {
        if (value != value) return;
        while (count_ != 0 && Beats{}(value, ring_[index(count_ - 1)].value)) --count_;
        if (count_ == ring_.size()) grow();
        ring_[index(count_)] = Entry{position, value};
        ++count_;
    }

    // Drops the candidates before `first`.
    void expire(std::int64_t first) {
        while (count_ != 0 && ring_[head_].position < first) {
            head_ = (head_ + 1) & (ring_.size() - 1);
            --count_;
        }
    }

private:
    struct Entry {
        std::int64_t position;
        double value;
    };

    std::size_t index(std::size_t k) const { return (head_ + k) & (ring_.size() - 1); }

#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void grow() {
        std::vector<Entry> bigger(ring_.empty() ? 16 : 2 * ring_.size());
        for (std::size_t k = 0; k < count_; ++k) bigger[k] = ring_[index(k)];
        ring_.swap(bigger);
        head_ = 0;
    }

    std::vector<Entry> ring_;  // a power of two in size, or empty
    std::size_t head_ = 0;     // the oldest candidate
    std::size_t count_ = 0;
};

struct Lower {
    bool operator()(double a, double b) const { return a < b; }
};
struct Higher {
    bool operator()(double a, double b) const { return a > b; }
};

// The extremes of the settled records of the lookback, brought up to date
// for the newest record before each computation.
class LookbackExtremes {
public:
    // Covers the records first ... newest - 1 (first = newest - lookback + 1,
    // at least 0): reads the records settled since the last call, at most
    // the lookback's worth. Records before `newest` must not have changed
    // since they were read. On a failed allocation the extremes
    // hold nothing, and the next call reads its whole window again.
    template <class Record>
    void settle(const frame::BarSeries<Record>& series, std::int64_t first, std::int64_t newest) {
        if (next_ < first || next_ > newest) restart(first);
        lows_.expire(first);
        highs_.expire(first);
        try {
            for (; next_ < newest; ++next_) {
                const Record& q = series[static_cast<std::size_t>(next_)];
                lows_.push(next_, q.low);
                highs_.push(next_, q.high);
            }
        } catch (...) {
            restart(-1);
            throw;
        }
    }

    // The lowest low and highest high of the settled records, if any.
    bool hasLow() const { return !lows_.empty(); }
    bool hasHigh() const { return !highs_.empty(); }
    double lowest() const { return lows_.front(); }
    double highest() const { return highs_.front(); }

private:
    // Forgets every candidate; the next record read is `next`.
    void restart(std::int64_t next) {
        lows_.clear();
        highs_.clear();
        next_ = next;
    }

    MonotoneQueue<Lower> lows_;
    MonotoneQueue<Higher> highs_;
    std::int64_t next_ = 0;  // the first record not yet read
};

}  // namespace stochastic
