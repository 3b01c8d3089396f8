// The test program's own global operator new and delete, in every form
// (plain, array, nothrow, aligned), with a counter that can make one chosen
// allocation fail. They replace the standard ones for the whole process,
// the loaded libraries included: a library built as a shared object binds
// operator new at load time, and the program's definition comes first.
//
// The count is shared by every thread, so a run with threads of its own
// meets one chosen failure as a run on one thread does.
#pragma once

#include <cstddef>

namespace failing_allocator {

// From now on count allocations; the k-th one (1 = the next) fails: the
// throwing forms throw std::bad_alloc, the nothrow forms return nullptr.
// Allocations after it succeed again. failAt(0) only counts.
void failAt(std::size_t k);

// Stops counting. True when the chosen allocation was reached (and failed).
bool disarm();

// Allocations counted since failAt.
std::size_t counted();

}  // namespace failing_allocator
