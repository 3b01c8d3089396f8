// The helpers every library's exports are written with: build and file an
// instance, find the instance an export names, keep every exception inside
// the library (the host's platform must never see one), and give a float
// result that is not a number as the one quiet NaN.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "frame/export_abi.h"
#include "frame/registry.h"

namespace frame {

// The one bit pattern of a float result that is not a number: the positive
// quiet NaN. Which NaN an operation gives depends on the order of its
// operands (an invalid operation makes the negative one, a NaN operand
// passes its own on), so it follows the code the compiler generated; every
// export returns this one instead, and all builds give the same bits.
inline constexpr std::uint32_t kQuietNanBits = 0x7fc00000u;

// Out of line and marked cold, so that the common path is a compare and a
// branch that is never taken, with no move through an integer register.
#if defined(__GNUC__)
__attribute__((cold, noinline))
#endif
inline float quietNan() {
    float nan;
    std::memcpy(&nan, &kQuietNanBits, sizeof nan);
    return nan;
}

inline float canonicalNan(float value) { return value == value ? value : quietNan(); }

// INIT: builds the instance with `build` and files it under its identifier.
// Returns 1, or 0 when the instance could not be built (out of memory); the
// registry is then unchanged.
template <class Instance, class Build>
std::int32_t initInstance(Registry<Instance>& registry, Build&& build) noexcept {
    try {
        registry.replace(build());
        return 1;
    } catch (...) {
        return 0;
    }
}

// Every other export runs a body on the instance registered under its
// identifier. An unknown identifier gives `missing`; an exception escaping
// the body gives `failed` (DATA reports 0 when it could not store a bar). A
// float result that is not a number is given as the one quiet NaN.
//
// The common call names the instance named last, which the registry answers
// with one compare; that path calls nothing, so the export needs no frame.
// Any other identifier goes to `otherwise`: either kLookUp, which looks it up
// in the registry's table here, or a call of a function of the export's own
// arguments that does so (FRAME_DEFINE_EXPORTS makes that one out of line, so
// that the export's arguments pass straight on).
struct LookUp {};
inline constexpr LookUp kLookUp{};

namespace detail {

template <class Instance, class Result, class Body>
Result runOn(Instance& instance, Result failed, Body& body) noexcept {
    try {
        if constexpr (std::is_same_v<Result, float>) {
            return canonicalNan(body(instance));
        } else {
            return body(instance);
        }
    } catch (...) {
        return failed;
    }
}

}  // namespace detail

template <class Instance, class Result, class Otherwise, class Body>
Result withInstance(const Registry<Instance>& registry, std::int32_t id, Result missing, Result failed,
                    Otherwise&& otherwise, Body&& body) noexcept {
    if (registry.isRecent(id)) return detail::runOn(registry.recent(), failed, body);
    if constexpr (std::is_same_v<std::decay_t<Otherwise>, LookUp>) {
        Instance* instance = nullptr;
        try {
            instance = registry.find(id);
        } catch (...) {
            return failed;
        }
        if (instance == nullptr) return missing;
        return detail::runOn(*instance, failed, body);
    } else {
        static_cast<void>(missing);
        return otherwise();
    }
}

template <class Instance, class Result, class Body>
Result withInstance(const Registry<Instance>& registry, std::int32_t id, Result missing, Result failed,
                    Body&& body) noexcept {
    return withInstance(registry, id, missing, failed, kLookUp, std::forward<Body>(body));
}

template <class Instance, class Result, class Body>
Result withInstance(const Registry<Instance>& registry, std::int32_t id, Result missing,
                    Body&& body) noexcept {
    return withInstance(registry, id, missing, missing, kLookUp, std::forward<Body>(body));
}

// DATA: hands the prices and the bar number to the instance's store().
// 1 whatever the series did with the bar; -1 for an unknown identifier; 0
// when the bar could not be stored (out of memory).
template <class Instance, class Otherwise, class... Prices>
std::int32_t storeBarOr(const Registry<Instance>& registry, std::int32_t id, Otherwise&& otherwise,
                        std::int32_t bar, Prices... prices) noexcept {
    return withInstance(registry, id, -1, 0, otherwise, [&](Instance& instance) {
        instance.store(prices..., bar);
        return 1;
    });
}

template <class Instance, class... Prices>
std::int32_t storeBar(const Registry<Instance>& registry, std::int32_t id, std::int32_t bar,
                      Prices... prices) noexcept {
    return storeBarOr(registry, id, kLookUp, bar, prices...);
}

// CALC: the instance's calc() for the bar; -1 for an unknown identifier.
template <class Instance, class Otherwise>
std::int32_t calcBarOr(const Registry<Instance>& registry, std::int32_t id, Otherwise&& otherwise,
                       std::int32_t bar) noexcept {
    return withInstance(registry, id, -1, -1, otherwise, [&](Instance& instance) { return instance.calc(bar); });
}

template <class Instance>
std::int32_t calcBar(const Registry<Instance>& registry, std::int32_t id, std::int32_t bar) noexcept {
    return calcBarOr(registry, id, kLookUp, bar);
}

}  // namespace frame
