// A set of record positions that answers "the nearest member at or below p"
// and "at or above p" in a fixed number of steps, however large the series.
//
// The backward scans of the swing-tracking, mark-clearing and divergence
// steps look for the nearest record that carries some flag. Walking the
// records one by one costs the distance to that record, which on a long trend
// is the whole series on every bar. The set keeps one bit per position and,
// above it, one bit per 64-bit word that is not empty, level upon level, so a
// search touches at most two words per level: six levels cover every position
// a 32-bit bar number can name.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace oscillator {

class PositionSet {
public:
    // Makes p a member or not. Negative positions are never members.
    void assign(std::int64_t p, bool member) {
        if (p < 0) return;
        const std::uint64_t u = static_cast<std::uint64_t>(p);
        if (member) {
            insert(u);
        } else {
            erase(u);
        }
    }

    // Makes room for the positions below `size`: making one of them a member
    // or not allocates nothing from then on.
    void cover(std::int64_t size) {
        if (size > 0) reserve(static_cast<std::uint64_t>(size - 1));
    }

    bool contains(std::int64_t p) const {
        if (p < 0 || levels_.empty()) return false;
        const std::uint64_t u = static_cast<std::uint64_t>(p);
        const std::vector<std::uint64_t>& leaves = levels_[0];
        return (u >> 6) < leaves.size() && ((leaves[u >> 6] >> (u & 63)) & 1u) != 0;
    }

    // The largest member <= p, or -1 when there is none.
    std::int64_t atOrBelow(std::int64_t p) const {
        if (p < 0 || levels_.empty()) return -1;
        std::uint64_t u = static_cast<std::uint64_t>(p);
        const std::uint64_t last = capacity() - 1;
        if (u > last) u = last;
        for (std::size_t level = 0; level < levels_.size(); ++level) {
            const std::uint64_t word = u >> 6;
            const std::uint64_t bits = levels_[level][word] & upTo(u & 63);
            if (bits != 0) return descendHigh(level, (word << 6) | highest(bits));
            if (word == 0) return -1;
            u = word - 1;  // the word before, searched one level up
        }
        return -1;
    }

    // The smallest member >= p, or -1 when there is none.
    std::int64_t atOrAbove(std::int64_t p) const {
        if (levels_.empty()) return -1;
        std::uint64_t u = p < 0 ? 0 : static_cast<std::uint64_t>(p);
        for (std::size_t level = 0; level < levels_.size(); ++level) {
            const std::uint64_t word = u >> 6;
            if (word >= levels_[level].size()) return -1;
            const std::uint64_t bits = levels_[level][word] & from(u & 63);
            if (bits != 0) return descendLow(level, (word << 6) | lowest(bits));
            u = word + 1;  // the word after, searched one level up
        }
        return -1;
    }

private:
    static std::uint64_t upTo(std::uint64_t b) { return b == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << b) - 1; }
    static std::uint64_t from(std::uint64_t b) { return ~std::uint64_t{0} << b; }
    static std::uint64_t highest(std::uint64_t bits) { return 63 - static_cast<std::uint64_t>(__builtin_clzll(bits)); }
    static std::uint64_t lowest(std::uint64_t bits) { return static_cast<std::uint64_t>(__builtin_ctzll(bits)); }

    // Positions covered by the leaf words.
    std::uint64_t capacity() const { return static_cast<std::uint64_t>(levels_[0].size()) << 6; }

    // From a set bit at (level, index), down to the highest / lowest member
    // below it.
    std::int64_t descendHigh(std::size_t level, std::uint64_t index) const {
        while (level > 0) {
            --level;
            index = (index << 6) | highest(levels_[level][index]);
        }
        return static_cast<std::int64_t>(index);
    }
    std::int64_t descendLow(std::size_t level, std::uint64_t index) const {
        while (level > 0) {
            --level;
            index = (index << 6) | lowest(levels_[level][index]);
        }
        return static_cast<std::int64_t>(index);
    }

    void insert(std::uint64_t u) {
        reserve(u);
        for (std::vector<std::uint64_t>& words : levels_) {
            std::uint64_t& word = words[u >> 6];
            const bool wasEmpty = word == 0;
            word |= std::uint64_t{1} << (u & 63);
            if (!wasEmpty) return;
            u >>= 6;
        }
    }

    // A position that is no member changes nothing: the levels above are
    // left alone rather than cleared again.
    void erase(std::uint64_t u) {
        if (levels_.empty() || (u >> 6) >= levels_[0].size()) return;
        if (((levels_[0][u >> 6] >> (u & 63)) & 1u) == 0) return;
        for (std::vector<std::uint64_t>& words : levels_) {
            std::uint64_t& word = words[u >> 6];
            word &= ~(std::uint64_t{1} << (u & 63));
            if (word != 0) return;
            u >>= 6;
        }
    }

    // Grows every level so that position u is covered, with one word at the
    // top. A new level starts with the bits of the non-empty words below it.
    // The levels always grow together, so leaves that cover u mean that
    // every level does. Every allocation is made before any level changes
    // (capacity for the levels that grow, the new levels built aside), so a
    // failed one leaves the set as it was.
    void reserve(std::uint64_t u) {
        if (levels_.empty() || (u >> 6) >= levels_[0].size()) grow(u);
    }

    // Kept out of line and marked cold (the room is made ahead, by cover()),
    // so that the check above stays a few instructions wherever a member is
    // added.
#if defined(__GNUC__)
    __attribute__((cold, noinline))
#endif
    void grow(std::uint64_t u) {
        // The words of every level, leaves first: a level of w words needs
        // ((w - 1) >> 6) + 1 above it, up to one word at the top.
        constexpr std::size_t kMostLevels = 11;  // 64-bit positions, 6 bits a level
        std::array<std::size_t, kMostLevels> words{};
        std::size_t count = 0;
        for (std::size_t w = static_cast<std::size_t>(u >> 6) + 1;; w = ((w - 1) >> 6) + 1) {
            if (count < levels_.size()) w = std::max(w, levels_[count].size());
            words[count++] = w;
            if (count >= levels_.size() && w == 1) break;
        }
        for (std::size_t level = 0; level < levels_.size(); ++level) {
            std::vector<std::uint64_t>& list = levels_[level];
            if (list.capacity() < words[level]) list.reserve(std::max(words[level], 2 * list.capacity()));
        }
        std::vector<std::vector<std::uint64_t>> added;
        added.reserve(count - levels_.size());
        for (std::size_t level = levels_.size(); level < count; ++level) added.emplace_back(words[level], 0);
        levels_.reserve(count);

        for (std::size_t level = 0; level < levels_.size(); ++level) levels_[level].resize(words[level], 0);
        for (std::vector<std::uint64_t>& list : added) {
            levels_.push_back(std::move(list));
            if (levels_.size() == 1) continue;
            const std::vector<std::uint64_t>& below = levels_[levels_.size() - 2];
            std::vector<std::uint64_t>& top = levels_.back();
            for (std::size_t i = 0; i < below.size(); ++i) {
                if (below[i] != 0) top[i >> 6] |= std::uint64_t{1} << (i & 63);
            }
        }
    }

    std::vector<std::vector<std::uint64_t>> levels_;  // [0]: one bit per position
};

}  // namespace oscillator
