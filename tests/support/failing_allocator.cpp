/*
 * Counts the process's heap allocations while armed and makes the chosen one fail. The operator
 * new forms go through allocate or allocateAligned, which ask failsNow before taking memory and
 * give null on failure. The throwing forms pass that null through orThrow, the nothrow forms hand
 * it back. A test calls failAt, runs the code under test, then disarm; counted stays readable
 * until the next failAt.
 */
#include "tests/support/failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocator {
namespace {

// Atomic, so that the threads of a run share one count.
std::atomic<bool> armed{false};
std::atomic<bool> reached{false};
std::atomic<std::size_t> count{0};
std::atomic<std::size_t> failing{0};

// Whether the allocation being made is the one chosen to fail.
bool failsNow() {
    if (!armed.load(std::memory_order_relaxed)) return false;
    // fetch_add gives the value before the addition, so + 1 numbers allocations from 1, each
    // number going to one thread. After failAt(3) the calls get 1, 2, 3 and the third fails; a
    // target of 0 matches none of them.
    if (count.fetch_add(1, std::memory_order_relaxed) + 1 != failing.load(std::memory_order_relaxed)) return false;
    reached.store(true, std::memory_order_relaxed);
    return true;
}

void* allocate(std::size_t size) {
    if (failsNow()) return nullptr;
    // malloc(0) may return null, which orThrow would take for a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (failsNow()) return nullptr;
    std::size_t a = static_cast<std::size_t>(alignment);
    // posix_memalign refuses alignments below a pointer's size: with 8-byte pointers, 4 becomes 8.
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
    // Counting is off while the other fields change and goes on again last.
    armed.store(false);
    reached.store(false);
    count.store(0);
    failing.store(k);
    armed.store(true);
}

bool disarm() {
    // The count and reached are left as they stand.
    armed.store(false);
    return reached.load();
}

std::size_t counted() { return count.load(); }

}  // namespace failing_allocator

using failing_allocator::allocate;
using failing_allocator::allocateAligned;
using failing_allocator::orThrow;

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}

// free takes memory from both malloc and posix_memalign, so the aligned forms need nothing
// different.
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
