// Replaces the global allocator of the benchmark binary with one that counts
// the bytes held, so a benchmark can report the memory a stored bar costs.
#include <cstdlib>
#include <new>

#include "bench/bench_support.h"

namespace {
std::size_t held = 0;
}

std::size_t bench::heapBytes() { return held; }

void* operator new(std::size_t size) {
    void* p = std::malloc(size + sizeof(std::max_align_t));
    if (p == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    held += size;
    return static_cast<char*>(p) + sizeof(std::max_align_t);
}

void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    char* base = static_cast<char*>(p) - sizeof(std::max_align_t);
    held -= *reinterpret_cast<std::size_t*>(base);
    std::free(base);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
