// The lowest low and highest high of a window of records that slides
// forward, carried from one computation to the next as a sliding minimum
// (maximum) keeps them (why they are a scan's: talvo/README.md, "Window
// extremes"). talvo's two stochastics use one each: the trend stochastic's
// 20 records and the stretched stochastic's lookback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "talvo/talvo_bar.h"

namespace talvo {

class WindowExtremes {
public:
    struct Extremes {
        float lowest;
        float highest;
    };

    // Room for windows of up to `longest` records, so that fold() allocates
    // nothing for them.
    void makeRoom(std::size_t longest) {
        lows_.makeRoom(longest);
        highs_.makeRoom(longest);
    }

    // `start` widened by the records at positions first ... end - 1, as a
    // scan of them oldest first that replaces only on a strictly lower low
    // (higher high) would widen it. Only records that can no longer change
    // may be folded in: a window that does not follow on from the one before
    // (its end moved back, its far end back or past every record taken in)
    // starts afresh.
    Extremes fold(const TalvoSeries& series, std::int64_t first, std::int64_t end, Extremes start) {
        if (end < next_ || first < first_ || first > next_) {
            lows_.clear();
            highs_.clear();
            next_ = first;
        }
        first_ = first;
        lows_.dropBefore(first);
        highs_.dropBefore(first);
        // Mostly the one record the window moved on by.
        for (; next_ < end; ++next_) {
            const TalvoBar& r = series[static_cast<std::size_t>(next_)];
            lows_.take(next_, r.low);
            highs_.take(next_, r.high);
        }
        Extremes e = start;
        if (!lows_.empty() && lows_.front() < e.lowest) e.lowest = lows_.front();
        if (!highs_.empty() && highs_.front() > e.highest) e.highest = highs_.front();
        return e;
    }

private:
    // One side: the prices of the window that are not above (Lowest; not
    // below otherwise) any later price, oldest first, in a ring whose size
    // is a power of two. The oldest is the one a scan ends with: the first
    // of the best prices. A price that is not a number is never kept.
    template <bool Lowest>
    class Side {
    public:
        void makeRoom(std::size_t longest) {
            while (prices_.size() < longest + 1) grow();
        }
        bool empty() const { return head_ == tail_; }
        float front() const { return prices_[head_ & mask_]; }
        void clear() { head_ = tail_ = 0; }
        void dropBefore(std::int64_t first) {
            while (head_ != tail_ && positions_[head_ & mask_] < first) ++head_;
        }
        void take(std::int64_t position, float price) {
            if (price != price) return;
            while (head_ != tail_ && beats(price, prices_[(tail_ - 1) & mask_])) --tail_;
            if (tail_ - head_ == prices_.size()) grow();
            const std::size_t slot = tail_++ & mask_;
            positions_[slot] = position;
            prices_[slot] = price;
        }

    private:
        static bool beats(float price, float kept) { return Lowest ? price < kept : price > kept; }

#if defined(__GNUC__)
        __attribute__((cold, noinline))
#endif
        void grow() {
            const std::size_t size = prices_.empty() ? 16 : 2 * prices_.size();
            std::vector<std::int64_t> positions(size);
            std::vector<float> prices(size);
            const std::size_t count = tail_ - head_;
            for (std::size_t i = 0; i < count; ++i) {
                positions[i] = positions_[(head_ + i) & mask_];
                prices[i] = prices_[(head_ + i) & mask_];
            }
            positions_.swap(positions);
            prices_.swap(prices);
            mask_ = size - 1;
            head_ = 0;
            tail_ = count;
        }

        std::vector<std::int64_t> positions_;
        std::vector<float> prices_;
        std::size_t mask_ = 0;
        std::size_t head_ = 0;  // counts that only grow; the slots are taken modulo the ring's size
        std::size_t tail_ = 0;
    };

    Side<true> lows_;
    Side<false> highs_;
    std::int64_t next_ = 0;   // the next position to take in
    std::int64_t first_ = 0;  // the far end of the last window
};

}  // namespace talvo
