// Record positions with one price each, oldest first: the kept candidates of
// a sliding minimum or maximum, which take in new positions at the back and
// let old ones leave at the front. A ring that grows (doubling) as needed,
// or ahead of need through reserve().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace oscillator {

class PriceRing {
public:
    struct Kept {
        std::int64_t position;
        float price;
    };

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Kept& operator[](std::size_t i) const { return slots_[(head_ + i) & (slots_.size() - 1)]; }
    const Kept& front() const { return (*this)[0]; }
    const Kept& back() const { return (*this)[count_ - 1]; }
    void clear() { head_ = count_ = 0; }
    void popBack() { --count_; }
    // Kept inline wherever it is used (a store and an increment, the room
    // checked): called once a bar for each ring, it would otherwise cost a
    // call as much as its own work.
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    void pushBack(const Kept& k) {
        if (count_ == slots_.size()) grow();
        // Field by field: a Kept built just before the call is read as the
        // stores that built it wrote it, not as one wider load that would
        // wait for them.
        Kept& slot = slots_[(head_ + count_) & (slots_.size() - 1)];
        slot.position = k.position;
        slot.price = k.price;
        ++count_;
    }
    // Calls visit(kept, i) for the kept positions in order, oldest first (i
    // counting from 0), walking the ring's two runs of slots in place.
    template <class Visit>
    void forEach(Visit&& visit) const {
        const std::size_t size = slots_.size();
        const std::size_t firstRun = std::min(count_, size - head_);
        const Kept* slots = slots_.data();
        for (std::size_t i = 0; i < firstRun; ++i) visit(slots[head_ + i], i);
        for (std::size_t i = firstRun; i < count_; ++i) visit(slots[i - firstRun], i);
    }
    // Lets every position below `position` leave.
    void dropBefore(std::int64_t position) {
        while (count_ > 0 && front().position < position) {
            head_ = (head_ + 1) & (slots_.size() - 1);
            --count_;
        }
    }
    // Room for `count` positions, so that pushBack allocates nothing below it.
    void reserve(std::size_t count) {
        while (slots_.size() < count) grow();
    }

private:
    // Doubles the room; a failed allocation leaves the ring as it was. Kept
    // out of line and marked cold (it runs a few times per instance), so
    // that pushBack() stays a store and an increment wherever it is used.
#if defined(__GNUC__)
    __attribute__((cold, noinline))
#endif
    void grow() {
        std::vector<Kept> larger(std::max<std::size_t>(16, slots_.size() * 2));
        for (std::size_t i = 0; i < count_; ++i) larger[i] = (*this)[i];
        slots_.swap(larger);
        head_ = 0;
    }

    std::vector<Kept> slots_;  // a power of two in size, or empty
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace oscillator
