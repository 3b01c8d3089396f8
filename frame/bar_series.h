// The history of bars an instance has been fed, one heap record per bar in
// order of arrival.
//
// Naming a bar. Every shared part and every library names a record by its
// position: 0 for the first record stored, size() - 1 for the last, always a
// std::int64_t. The host names bars by its own 1-based bar number b. When
// bars are fed once each, in order from bar 1, the record of bar b sits at
// position b - 1; a skipped bar number is not filled in, so it shifts every
// later record one position down (bars 1, 2, 5 sit at positions 0, 1, 2).
// CALC(n) and the bar-indexed getters therefore address the n-th stored
// record, position n - 1, whatever bar number that record carries. The bar
// number is turned into a position once, where it enters the library, by
// positionOf(), in 64 bits so that even INT32_MIN - 1 is a plain (absent)
// position; from there on only positions are passed around, and holds() and
// at() are the one check of whether a position names a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A build for measuring work (never a deliverable) counts every record read
// through the series: records are reached only through at(), operator[] and
// last(), so the count is the number of records the computations visited.
#ifdef SUITE_COUNT_RECORD_READS
namespace frame {
extern std::uint64_t recordReads;  // defined once by the measuring build
}
#define FRAME_COUNT_RECORD_READ() (++::frame::recordReads)
#else
#define FRAME_COUNT_RECORD_READ() static_cast<void>(0)
#endif

namespace frame {

// The prices and bar number every record of the single-precision libraries
// begins with. Derived records add their fields after these.
struct PriceBar {
    float open = 0.0f;
    float high = 0.0f;
    float low = 0.0f;
    float close = 0.0f;
    std::int32_t bar = 0;

    PriceBar() = default;
    PriceBar(float o, float h, float l, float c, std::int32_t b)
        : open(o), high(h), low(l), close(c), bar(b) {}

    void copyPrices(const PriceBar& from) {
        open = from.open;
        high = from.high;
        low = from.low;
        close = from.close;
    }
};

// The position of the record the host's bar number n addresses: n - 1.
constexpr std::int64_t positionOf(std::int32_t bar) { return static_cast<std::int64_t>(bar) - 1; }

// What storing a bar did with it.
enum class Stored { Appended, Overwritten, Ignored };

// Record needs a member `bar` and `copyPrices(const Record&)`; a fresh record
// is passed by value holding the delivered prices and bar number, every
// derived field zero.
template <class Record>
class BarSeries {
public:
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    // Whether a record is stored at the position (0 = first record stored).
    bool holds(std::int64_t position) const {
        return position >= 0 && static_cast<std::uint64_t>(position) < records_.size();
    }

    // Bounds-checked access by position: nullptr for any position that holds
    // no record.
    Record* at(std::int64_t position) const {
        if (!holds(position)) return nullptr;
        FRAME_COUNT_RECORD_READ();
        return records_[static_cast<std::size_t>(position)].get();
    }

    Record* last() const {
        if (records_.empty()) return nullptr;
        FRAME_COUNT_RECORD_READ();
        return records_.back().get();
    }

    // Unchecked access for loops whose bounds were checked once.
    Record& operator[](std::size_t position) const {
        FRAME_COUNT_RECORD_READ();
        return *records_[position];
    }

    // The common storage rule: bar 1 always appends; otherwise the same bar
    // number as the last record overwrites its prices (a bar still forming),
    // a higher one appends (skipped numbers are not filled in) and a lower one
    // is dropped. A first bar other than 1 starts the series where it is.
    Stored store(const Record& fresh) {
        const Record* tail = last();
        if (fresh.bar == 1 || tail == nullptr || fresh.bar > tail->bar) {
            append(fresh);
            return Stored::Appended;
        }
        if (fresh.bar == tail->bar) {
            records_.back()->copyPrices(fresh);
            return Stored::Overwritten;
        }
        return Stored::Ignored;
    }

    void append(const Record& fresh) {
        auto record = std::make_unique<Record>(fresh);
        records_.push_back(std::move(record));
    }

    // Drops every record from position `keep` on.
    void truncate(std::size_t keep) {
        if (keep < records_.size()) records_.resize(keep);
    }

private:
    std::vector<std::unique_ptr<Record>> records_;
};

}  // namespace frame
