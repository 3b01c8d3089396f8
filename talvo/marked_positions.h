// A set of series positions that answers "the latest marked position at or
// before p" in a few word operations, however far back it lies.
//
// The entry rules and the swing marks look back from the current bar for the
// nearest record carrying some mark; a walk over the records would take time
// in proportion to the distance, which in a long trend without marks grows
// with the series. Each kind of mark keeps one of these sets beside the
// records, updated wherever the mark is written, so every such search is
// bounded and finds exactly the record the walk would.
//
// One bit per position, with summary levels above it: a bit at level l + 1
// is set when the 64-bit word below it holds any set bit. The top level is a
// single word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace talvo {

class MarkedPositions {
public:
    MarkedPositions() : levels_(1, std::vector<std::uint64_t>(1, 0)) {}

    void assign(std::int64_t position, bool marked) {
        if (position < 0) return;
        const auto p = static_cast<std::uint64_t>(position);
        if (!marked && p >= capacity()) return;
        if (marked) reserve(p);
        std::uint64_t index = p;
        for (auto& level : levels_) {
            std::uint64_t& word = level[static_cast<std::size_t>(index >> 6)];
            const std::uint64_t bit = std::uint64_t{1} << (index & 63);
            const bool wasEmpty = word == 0;
            if (marked) {
                word |= bit;
                if (!wasEmpty) return;  // the levels above already know this word
            } else {
                word &= ~bit;
                if (word != 0) return;  // the word still holds another position
            }
            index >>= 6;
        }
    }

    bool contains(std::int64_t position) const {
        if (position < 0 || static_cast<std::uint64_t>(position) >= capacity()) return false;
        const auto p = static_cast<std::uint64_t>(position);
        return (levels_[0][static_cast<std::size_t>(p >> 6)] >> (p & 63)) & 1;
    }

    // The highest marked position in first ... last, or -1 when there is none
    // (also when first > last).
    std::int64_t lastIn(std::int64_t first, std::int64_t last) const {
        if (last < first || last < 0) return -1;
        const std::int64_t found = lastAtMost(0, last);
        return found >= first ? found : -1;
    }

private:
    std::uint64_t capacity() const { return static_cast<std::uint64_t>(levels_[0].size()) * 64; }

    static int highestBit(std::uint64_t word) { return 63 - __builtin_clzll(word); }

    // The highest set index at most i on the level, or -1.
    std::int64_t lastAtMost(std::size_t level, std::int64_t i) const {
        if (i < 0) return -1;
        const auto& words = levels_[level];
        const std::int64_t end = static_cast<std::int64_t>(words.size()) * 64 - 1;
        if (i > end) i = end;
        const std::int64_t w = i >> 6;
        const int b = static_cast<int>(i & 63);
        const std::uint64_t mask = b == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (b + 1)) - 1;
        const std::uint64_t below = words[static_cast<std::size_t>(w)] & mask;
        if (below != 0) return w * 64 + highestBit(below);
        if (level + 1 == levels_.size()) return -1;  // the single top word had nothing at or below i
        const std::int64_t u = lastAtMost(level + 1, w - 1);
        if (u < 0) return -1;
        return u * 64 + highestBit(words[static_cast<std::size_t>(u)]);
    }

    // Room for position p: the bit level at least doubles, and the summary
    // levels are rebuilt from it up to a single top word.
    void reserve(std::uint64_t p) {
        if (p < capacity()) return;
        std::size_t words = levels_[0].size();
        while (static_cast<std::uint64_t>(words) * 64 <= p) words *= 2;
        std::vector<std::vector<std::uint64_t>> rebuilt;
        rebuilt.push_back(std::move(levels_[0]));
        rebuilt[0].resize(words, 0);
        while (rebuilt.back().size() > 1) {
            const auto& below = rebuilt.back();
            std::vector<std::uint64_t> above((below.size() + 63) / 64, 0);
            for (std::size_t i = 0; i < below.size(); ++i) {
                if (below[i] != 0) above[i >> 6] |= std::uint64_t{1} << (i & 63);
            }
            rebuilt.push_back(std::move(above));
        }
        levels_ = std::move(rebuilt);
    }

    std::vector<std::vector<std::uint64_t>> levels_;
};

}  // namespace talvo
