// The test program's own global operator new and delete, which replace the
// standard ones for the whole process (the batch runner's library
// included), with a counter shared by every thread that can make one chosen
// allocation fail.
#include "tests/whole_series/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace counting_allocator {
namespace {

// The replaced forms of new pass through one of two allocating helpers, which first ask failsNow
// whether to give up. The throwing forms then turn a null result into an exception. While this
// switch is off, requests go straight to the C allocator and leave the counter alone.
std::atomic<bool> armed{false};
std::atomic<std::size_t> count{0};
std::atomic<std::size_t> failing{0};

bool failsNow() {
    if (!armed.load(std::memory_order_relaxed)) return false;
    // fetch_add returns the count before this call, so adding 1 gives the allocation's own number,
    // distinct across threads even with relaxed ordering. With failing at 3, the call that finds 2
    // fails and later ones succeed; 0 matches none, as numbers start at 1.
    return count.fetch_add(1, std::memory_order_relaxed) + 1 == failing.load(std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
    if (failsNow()) return nullptr;
    // malloc may return null for zero bytes, which orThrow would take for exhaustion, so one byte
    // is asked for instead.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (failsNow()) return nullptr;
    std::size_t a = static_cast<std::size_t>(alignment);
    // posix_memalign rejects alignments below a pointer's size: with 8-byte pointers, a request
    // for 4 becomes 8.
    if (a < sizeof(void*)) a = sizeof(void*);
    void* p = nullptr;
    return posix_memalign(&p, a, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

void* orThrow(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void failAt(std::size_t k) {
    count.store(0);
    failing.store(k);
    // Armed last, once the count and the target are set for the new run.
    armed.store(true);
}

std::size_t disarm() {
    armed.store(false);
    // The total includes the allocation made to fail.
    return count.load();
}

}  // namespace counting_allocator

void* operator new(std::size_t size) { return counting_allocator::orThrow(counting_allocator::allocate(size)); }
void* operator new[](std::size_t size) { return counting_allocator::orThrow(counting_allocator::allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counting_allocator::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counting_allocator::allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
    return counting_allocator::orThrow(counting_allocator::allocateAligned(size, a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return counting_allocator::orThrow(counting_allocator::allocateAligned(size, a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counting_allocator::allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counting_allocator::allocateAligned(size, a);
}
// Memory from malloc and posix_memalign alike goes back through free, so every delete form ignores
// size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
