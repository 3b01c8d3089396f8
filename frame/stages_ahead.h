// Stages computed ahead: a worker thread produces the values of stages
// first, first + 1, ..., last in order, and the thread that owns the object
// takes them in the same order, each once. The worker runs at most kAhead
// stages ahead of the taker, so the values pass through a small ring that
// stays in cache and is allocated once.
//
// The producer is called on the worker as produce(n, value) for every stage
// in order; it fills `value` (a fresh Value) and may keep whatever state it
// needs from one stage to the next. An exception in it ends the production:
// every later take() gives nullptr. The destructor stops the worker and
// waits for it.
//
// Where the build has no threads (a Windows build with the win32 thread
// model), available() is false and a caller runs its plain path.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define FRAME_STAGES_AHEAD_THREADS 0
#else
#define FRAME_STAGES_AHEAD_THREADS 1
#include <thread>
#endif

namespace frame {

// The number of threads a run that asks for `requested` (0: choose) may
// use, the calling thread included: at most the machine's cores, at least 1.
inline std::size_t runThreads(std::size_t requested) {
#if FRAME_STAGES_AHEAD_THREADS
    const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return requested == 0 ? cores : std::min(requested, cores);
#else
    static_cast<void>(requested);
    return 1;
#endif
}

template <class Value>
class StagesAhead {
public:
    static constexpr std::size_t kAhead = 512;  // a power of two

    static constexpr bool available() { return FRAME_STAGES_AHEAD_THREADS != 0; }

    StagesAhead(const StagesAhead&) = delete;
    StagesAhead& operator=(const StagesAhead&) = delete;

    // Starts the worker on stages first ... last (none when last < first).
    // Throws when the ring cannot be allocated or the thread not started;
    // then nothing runs.
    template <class Producer>
    StagesAhead(std::int64_t first, std::int64_t last, Producer producer)
        : first_(first), last_(last), ring_(new Value[kAhead]) {
#if FRAME_STAGES_AHEAD_THREADS
        worker_ = std::thread([this, producer = std::move(producer)]() mutable { work(producer); });
#else
        static_cast<void>(producer);
        ended_.store(true, std::memory_order_relaxed);
#endif
    }

    ~StagesAhead() {
        stop_.store(true, std::memory_order_relaxed);
#if FRAME_STAGES_AHEAD_THREADS
        if (worker_.joinable()) worker_.join();
#endif
    }

    // The value of stage n, the stage after the one taken before (the first
    // stage at first); valid until the next take(). nullptr when the
    // production ended before it, or n is not the next stage.
    const Value* take(std::int64_t n) {
        if (n != first_ + static_cast<std::int64_t>(taken_) || n > last_) return nullptr;
        const std::size_t index = taken_;
        if (index >= produced_) {
            // The slots of the stages before this one may be refilled.
            released_.store(index, std::memory_order_release);
            for (unsigned spins = 0;; ++spins) {
                produced_ = done_.load(std::memory_order_acquire);
                if (index < produced_) break;
                if (ended_.load(std::memory_order_acquire)) {
                    produced_ = done_.load(std::memory_order_acquire);
                    if (index < produced_) break;
                    return nullptr;
                }
                pause(spins);
            }
        } else if ((index & (kRelease - 1)) == 0) {
            released_.store(index, std::memory_order_release);
        }
        ++taken_;
        return &ring_[index & (kAhead - 1)];
    }

private:
    // The taker tells of the slots it has done with, and the worker of the
    // stages it has made, in batches, so that the two threads rarely touch
    // the same cache line.
    static constexpr std::size_t kRelease = 64;
    static constexpr std::size_t kPublish = 16;

    template <class Producer>
    void work(Producer& producer) noexcept {
        try {
            const std::int64_t last = last_;
            Value* const ring = ring_.get();
            std::size_t free = kAhead;  // slots known to be free, counted from 0
            std::size_t index = 0;
            for (std::int64_t n = first_; n <= last; ++n, ++index) {
                // The slot is free once the taker has moved past the stage
                // kAhead before (it keeps the one it took last).
                if (index >= free) {
                    done_.store(index, std::memory_order_release);
                    for (unsigned spins = 0;; ++spins) {
                        if (stop_.load(std::memory_order_relaxed)) return;
                        free = released_.load(std::memory_order_acquire) + kAhead;
                        if (index < free) break;
                        pause(spins);
                    }
                }
                if ((index & (kPublish - 1)) == 0) {
                    if (stop_.load(std::memory_order_relaxed)) break;
                    done_.store(index, std::memory_order_release);
                }
                Value& slot = ring[index & (kAhead - 1)];
                slot = Value{};
                producer(n, slot);
            }
            done_.store(index, std::memory_order_release);
        } catch (...) {
        }
        ended_.store(true, std::memory_order_release);
    }

    static void pause(unsigned spins) {
#if FRAME_STAGES_AHEAD_THREADS
        if (spins >= 64) std::this_thread::yield();
#else
        static_cast<void>(spins);
#endif
    }

    const std::int64_t first_;
    const std::int64_t last_;
    const std::unique_ptr<Value[]> ring_;
    // The taker's side, on a line of its own.
    alignas(64) std::size_t taken_ = 0;  // stages taken
    std::size_t produced_ = 0;           // stages known to be produced
    // Shared, each written by one side, on lines of their own.
    alignas(64) std::atomic<std::size_t> done_{0};      // stages produced (the worker's)
    alignas(64) std::atomic<std::size_t> released_{0};  // stages whose slots may be refilled (the taker's)
    alignas(64) std::atomic<bool> ended_{false};        // the production has ended (the worker's)
    alignas(64) std::atomic<bool> stop_{false};         // the worker is to stop (the owner's)
#if FRAME_STAGES_AHEAD_THREADS
    std::thread worker_;  // started last, once every member it reads is made
#endif
};

}  // namespace frame
