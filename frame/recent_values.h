// Short recent columns: one field of a series' latest records kept in one
// run of memory, and the in-order sums the libraries form over such runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define FRAME_RECENT_SSE2 1
#endif

namespace frame {

// One field of the latest records, in position order, beside the records
// themselves, so that a run of it is one piece of memory rather than a field
// of every record: a short recent column. Each value sits twice, at slot s
// and slot s + capacity, so any run of up to `capacity` positions lies in
// one piece.
//
// It holds positions end - held ... end - 1, and for each of them the same
// value as the record's own field: the owner passes every value the field
// receives to keep() as well, and clears it when it drops records (a record
// at a position it holds is never made afresh while it holds it). A run it
// does not hold in full is read from the records.
class RecentValues {
public:
    // Runs longer than this are not worth keeping here: they are always
    // read from the records.
    static constexpr std::int64_t kMostKept = 1024;
    // Room for runs of up to `longest` positions.
    explicit RecentValues(std::int64_t longest)
        : capacity_(longest <= kMostKept ? longest : 0), slots_(static_cast<std::size_t>(2 * capacity_)) {}

    // The record at `position` now holds `value`.
    void keep(std::int64_t position, float value) {
        if (capacity_ == 0) return;
        std::int64_t s;
        if (position == end_) {
            // The next position, the usual case: it goes in the slot of end_.
            s = endSlot_;
            endSlot_ = s + 1 == capacity_ ? 0 : s + 1;
            end_ = position + 1;
            if (held_ < capacity_) ++held_;
        } else {
            if (position > end_ || position < end_ - held_) {
                end_ = position + 1;
                held_ = 1;
                endSlot_ = 0;
            }
            s = slot(position);
        }
        float* const slots = slots_.data();
        slots[s] = value;
        slots[s + capacity_] = value;
    }

    // The values of positions first ... first + count - 1, in order, or
    // nullptr when it does not hold all of them.
    const float* run(std::int64_t first, std::int64_t count) const {
        if (first < end_ - held_ || first + count > end_) return nullptr;
        return slots_.data() + slot(first);
    }

    // Holds nothing: the records it mirrored are gone.
    void clear() { end_ = held_ = endSlot_ = 0; }

private:
    // The slot of a held position (or of the one being written).
    std::int64_t slot(std::int64_t position) const {
        const std::int64_t s = endSlot_ - (end_ - position);
        return s < 0 ? s + capacity_ : s;
    }

    std::int64_t capacity_;
    std::vector<float> slots_;
    std::int64_t end_ = 0;      // one past the last position held
    std::int64_t held_ = 0;     // positions held, ending with end_ - 1
    std::int64_t endSlot_ = 0;  // the slot of position end_ (mod capacity)
};

// `total` plus the values, added one by one in order (eight to a loop
// step, then four, which changes nothing of the order).
inline float addInOrder(float total, const float* values, std::int64_t count) {
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        total += values[i];
        total += values[i + 1];
        total += values[i + 2];
        total += values[i + 3];
        total += values[i + 4];
        total += values[i + 5];
        total += values[i + 6];
        total += values[i + 7];
    }
    if (i + 4 <= count) {
        total += values[i];
        total += values[i + 1];
        total += values[i + 2];
        total += values[i + 3];
        i += 4;
    }
    for (; i < count; ++i) total += values[i];
    return total;
}

#ifdef FRAME_RECENT_SSE2
namespace detail {

// The squares of four values' distances from `about` (in every lane).
inline __m128 squaresOf(const float* values, __m128 about) {
    const __m128 d = _mm_sub_ps(_mm_loadu_ps(values), about);
    return _mm_mul_ps(d, d);
}

// `total` (the lowest lane) plus the four lanes of q, lowest first.
inline __m128 addLanes(__m128 total, __m128 q) {
    const __m128i lanes = _mm_castps_si128(q);
    total = _mm_add_ss(total, q);
    total = _mm_add_ss(total, _mm_castsi128_ps(_mm_shuffle_epi32(lanes, 1)));
    total = _mm_add_ss(total, _mm_castsi128_ps(_mm_shuffle_epi32(lanes, 2)));
    return _mm_add_ss(total, _mm_castsi128_ps(_mm_shuffle_epi32(lanes, 3)));
}

}  // namespace detail
#endif

// `total` plus the square of each value's distance from `about`, added one
// by one in order. Four differences and squares are formed at a time, the
// same single-precision operations as one at a time; only the additions
// make a chain, and they stay one by one.
inline float addSquaresInOrder(float total, const float* values, std::int64_t count, float about) {
    std::int64_t i = 0;
#ifdef FRAME_RECENT_SSE2
    const __m128 m = _mm_set1_ps(about);
    __m128 sum = _mm_set_ss(total);
    for (; i + 8 <= count; i += 8) {
        const __m128 q0 = detail::squaresOf(values + i, m);
        const __m128 q1 = detail::squaresOf(values + i + 4, m);
        sum = detail::addLanes(detail::addLanes(sum, q0), q1);
    }
    if (i + 4 <= count) {
        sum = detail::addLanes(sum, detail::squaresOf(values + i, m));
        i += 4;
    }
    total = _mm_cvtss_f32(sum);
#endif
    for (; i < count; ++i) {
        const float d = values[i] - about;
        total += d * d;
    }
    return total;
}

}  // namespace frame
