// The history of bars an instance has been fed, one record per bar in order
// of arrival.
//
// Storage. Records are carved from blocks that are allocated as the series
// grows and are never moved or freed before the series is destroyed, so a
// record never moves and a reference to it stays valid for the life of the
// instance, without a heap allocation per bar. The blocks are runs of
// chunks of kChunk records; a table of chunk starts finds the record at a
// position with one shift and one mask. The first blocks are small (an
// instance fed a few bars holds little) and each doubles the series up to
// kMaxBlockChunks chunks, after which blocks keep that size: a stored bar
// costs its record plus a fraction of a byte of table, and at most one
// block is partly used. The series also keeps the last record and the free
// room of the chunk being filled, so that storing a bar and finding the last
// record need no table look-up.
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
// at() are the one check of whether a position names a record. alignedAt()
// is the one check of whether the record a bar number addresses carries it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/room.h"

// A build for measuring work (never a deliverable) counts every record read
// through the series: records are reached only through at(), last(),
// operator[], forEach() and forEachBackward(), so the count is the number of
// records the computations visited.
#ifdef SUITE_COUNT_RECORD_READS
namespace frame {
extern std::uint64_t recordReads;  // defined once by the measuring build
}
#define FRAME_COUNT_RECORD_READ() (++::frame::recordReads)
#define FRAME_COUNT_RECORD_READS(n) (::frame::recordReads += (n))
#else
#define FRAME_COUNT_RECORD_READ() static_cast<void>(0)
#define FRAME_COUNT_RECORD_READS(n) static_cast<void>(0)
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

// The bar number that addresses a position, the inverse of positionOf(), for
// a position that one addresses (0 ... INT32_MAX - 1).
constexpr std::int32_t barNumberOf(std::int64_t position) { return static_cast<std::int32_t>(position + 1); }

// What storing a bar did with it.
enum class Stored { Appended, Overwritten, Ignored };

// Record needs a member `bar` and `copyPrices(const Record&)`; a fresh record
// is passed by value holding the delivered prices and bar number, every
// derived field zero. Copying a record must not throw.
template <class Record>
class BarSeries {
    static_assert(std::is_nothrow_copy_constructible_v<Record>, "a record is copied into place without failing");

public:
    static constexpr std::size_t kChunkBits = 6;
    static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;  // records per chunk
    static constexpr std::size_t kMaxBlockChunks = 16;                   // chunks per block, at most

    BarSeries() = default;
    BarSeries(const BarSeries&) = delete;
    BarSeries& operator=(const BarSeries&) = delete;
    // A moved series hands over its blocks; no record moves.
    BarSeries(BarSeries&& other) noexcept { take(other); }
    BarSeries& operator=(BarSeries&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~BarSeries() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The position of the last record, -1 when there is none.
    std::int64_t lastPosition() const { return static_cast<std::int64_t>(size_) - 1; }

    // Whether a record is stored at the position (0 = first record stored).
    bool holds(std::int64_t position) const {
        // A negative position turns into one beyond any size.
        return static_cast<std::uint64_t>(position) < size_;
    }

    // Bounds-checked access by position: nullptr for any position that holds
    // no record.
    Record* at(std::int64_t position) const {
        if (!holds(position)) return nullptr;
        FRAME_COUNT_RECORD_READ();
        // The last record, the one most often asked for, needs no look-up.
        const auto p = static_cast<std::size_t>(position);
        Record* record = p + 1 == size_ ? tail_ : &slot(p);
#if defined(__GNUC__)
        // A stored record has an address: a caller's test for nullptr is
        // then the test of holds() alone.
        if (record == nullptr) __builtin_unreachable();
#endif
        return record;
    }

    // Whether the record bar number `bar` addresses is stored and carries that
    // bar number: no bar number was skipped or repeated before it.
    bool alignedAt(std::int32_t bar) const {
        const Record* r = at(positionOf(bar));
        return r != nullptr && r->bar == bar;
    }

    Record* last() const {
        if (tail_ != nullptr) FRAME_COUNT_RECORD_READ();
        return tail_;
    }

    // The record k positions before `record`, the one at `position`:
    // within one chunk it is found from the record's own address, without
    // the chunk table. Unchecked: position - k must hold a record.
    Record& earlier(Record& record, std::int64_t position, std::size_t k) const {
        FRAME_COUNT_RECORD_READ();
        const auto p = static_cast<std::size_t>(position);
        return (p & (kChunk - 1)) >= k ? *(&record - k) : slot(p - k);
    }

    // The records at positions first ... first + count - 1 (count >= 1) as
    // one run of memory when they lie in one chunk, else nullptr.
    // Unchecked: the positions must hold records.
    Record* run(std::size_t first, std::size_t count) const {
        if ((first >> kChunkBits) != ((first + count - 1) >> kChunkBits)) return nullptr;
        FRAME_COUNT_RECORD_READS(count);
        return &slot(first);
    }

    // Unchecked access for loops whose bounds were checked once.
    Record& operator[](std::size_t position) const {
        FRAME_COUNT_RECORD_READ();
        return slot(position);
    }

    // Calls visit(record) for the records at positions first ... end - 1, in
    // that order, walking each chunk's records in place. Unchecked: the
    // caller has checked that the positions hold records.
    // Within a chunk the records are visited eight (then four) to a loop
    // step, which changes nothing of the order.
    template <class Visit>
    void forEach(std::size_t first, std::size_t end, Visit&& visit) const {
        while (first < end) {
            const std::size_t stop = std::min(end, (first | (kChunk - 1)) + 1);
            FRAME_COUNT_RECORD_READS(stop - first);
            forEachIn(&slot(first), stop - first, visit);
            first = stop;
        }
    }

    // Calls visit(record) for the n records of a run from run(), in order,
    // eight (then four) to a loop step.
    template <class Visit>
    static void forEachIn(Record* r, std::size_t n, Visit&& visit) {
        for (; n >= 8; n -= 8, r += 8) {
            visit(r[0]);
            visit(r[1]);
            visit(r[2]);
            visit(r[3]);
            visit(r[4]);
            visit(r[5]);
            visit(r[6]);
            visit(r[7]);
        }
        if (n >= 4) {
            visit(r[0]);
            visit(r[1]);
            visit(r[2]);
            visit(r[3]);
            n -= 4;
            r += 4;
        }
        for (; n != 0; --n, ++r) visit(*r);
    }

    // Calls visit(record) for the records at positions end - 1, end - 2, ...
    // down to first, newest first, walking each chunk's records in place.
    // Unchecked, as forEach().
    template <class Visit>
    void forEachBackward(std::size_t first, std::size_t end, Visit&& visit) const {
        while (end > first) {
            const std::size_t chunkStart = std::max(first, (end - 1) & ~(kChunk - 1));
            const Record* r = &slot(end - 1);
            std::size_t n = end - chunkStart;
            FRAME_COUNT_RECORD_READS(n);
            for (; n != 0; --n, --r) visit(*r);
            end = chunkStart;
        }
    }

    // The common storage rule: bar 1 always appends; otherwise the same bar
    // number as the last record overwrites its prices (a bar still forming),
    // a higher one appends (skipped numbers are not filled in) and a lower one
    // is dropped. A first bar other than 1 starts the series where it is.
    Stored store(const Record& fresh) {
        Record* tail = tail_;
        if (fresh.bar == 1 || tail == nullptr || fresh.bar > tail->bar) {
            append(fresh);
            return Stored::Appended;
        }
        if (fresh.bar == tail->bar) {
            tail->copyPrices(fresh);
            return Stored::Overwritten;
        }
        return Stored::Ignored;
    }

    // The same rule for the record Record(args...) makes, whose bar number
    // is `bar`: an appended record is made in its place, not copied there
    // from a record made elsewhere first (a copy reads back, in wider pieces,
    // what the constructor has only just written, field by field).
    template <class... Args>
    Stored storeFrom(std::int32_t bar, const Args&... args) {
        Record* tail = tail_;
        if (bar == 1 || tail == nullptr || bar > tail->bar) {
            emplace(args...);
            return Stored::Appended;
        }
        if (bar == tail->bar) {
            tail->copyPrices(Record(args...));
            return Stored::Overwritten;
        }
        return Stored::Ignored;
    }

    // Appends a copy of `fresh`. When the blocks are full a new one is
    // allocated first; if that fails the series is as it was.
    void append(const Record& fresh) { emplace(fresh); }

    // Appends the record Record(args...) makes, made in place. Should making
    // it throw, nothing has changed yet.
    template <class... Args>
    void emplace(const Args&... args) {
        if (free_ == chunkEnd_) return emplaceInNextChunk(args...);
        place(args...);
    }

    // Drops every record from position `keep` on. Their room stays with the
    // series and is used again by later appends.
    void truncate(std::size_t keep) {
        if constexpr (!std::is_trivially_destructible_v<Record>) {
            for (std::size_t p = size_; p > keep; --p) slot(p - 1).~Record();
        }
        if (keep >= size_) return;
        size_ = keep;
        tail_ = keep == 0 ? nullptr : &slot(keep - 1);
        if ((keep & (kChunk - 1)) == 0) {
            free_ = chunkEnd_ = nullptr;  // the next append opens chunk keep / kChunk
        } else {
            free_ = &slot(keep);
            chunkEnd_ = chunks_[keep >> kChunkBits] + kChunk;
        }
    }

private:
    // The record at a position, uncounted: the series' own bookkeeping.
    Record& slot(std::size_t position) const { return chunks_[position >> kChunkBits][position & (kChunk - 1)]; }

    void release() noexcept {
        truncate(0);
        for (Record* block : blocks_) ::operator delete(static_cast<void*>(block));
        blocks_.clear();
        chunks_.clear();
        free_ = chunkEnd_ = nullptr;
    }

    void take(BarSeries& other) noexcept {
        chunks_ = std::move(other.chunks_);
        blocks_ = std::move(other.blocks_);
        size_ = std::exchange(other.size_, 0);
        tail_ = std::exchange(other.tail_, nullptr);
        free_ = std::exchange(other.free_, nullptr);
        chunkEnd_ = std::exchange(other.chunkEnd_, nullptr);
        other.chunks_.clear();
        other.blocks_.clear();
    }

    // emplace() when the open chunk is full, out of line with the opening of
    // the next, so that the common append calls nothing.
    template <class... Args>
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void emplaceInNextChunk(Args... args) {
        nextChunk();
        place(args...);
    }

    // Makes the record at free_, inside the open chunk, the last one.
    template <class... Args>
    void place(const Args&... args) {
        ::new (static_cast<void*>(free_)) Record(args...);
        tail_ = free_++;
        ++size_;
    }

    // The chunk being filled is full (or none is open; size_ is then a whole
    // number of chunks): opens the next one, allocating a block first when
    // every chunk is taken. A failed allocation changes nothing. Kept out of
    // line, so that the common append stays a few instructions.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void nextChunk() {
        if (size_ == chunks_.size() * kChunk) grow();
        free_ = chunks_[size_ >> kChunkBits];
        chunkEnd_ = free_ + kChunk;
    }

    // One more block: as many chunks as the series has (one at first), at
    // most kMaxBlockChunks. Every allocation is made before anything changes.
    void grow() {
        const std::size_t chunks = std::min(std::max<std::size_t>(chunks_.size(), 1), kMaxBlockChunks);
        roomFor(chunks_, chunks);
        roomFor(blocks_, 1);
        Record* block = static_cast<Record*>(::operator new(chunks * kChunk * sizeof(Record)));
        blocks_.push_back(block);
        for (std::size_t c = 0; c < chunks; ++c) chunks_.push_back(block + c * kChunk);
    }

    std::vector<Record*> chunks_;  // the first record of every chunk, in position order
    std::vector<Record*> blocks_;  // every block allocated, freed with the series
    std::size_t size_ = 0;
    Record* tail_ = nullptr;      // the last record; nullptr when empty
    Record* free_ = nullptr;      // where the next record goes, inside the open chunk
    Record* chunkEnd_ = nullptr;  // the end of the open chunk (free_ == chunkEnd_: none open or full)
};

}  // namespace frame
