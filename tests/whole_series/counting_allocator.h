// The whole-series failure test's operator new: every thread's allocations
// counted, one chosen to fail (the throwing forms throw std::bad_alloc, the
// nothrow forms return nullptr).
#pragma once

#include <cstddef>

namespace counting_allocator {

// From now on the k-th allocation (1 = the next) fails; 0 only counts.
void failAt(std::size_t k);

// Stops counting; the allocations counted since failAt.
std::size_t disarm();

}  // namespace counting_allocator
