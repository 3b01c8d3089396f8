// How a CALC result tells a bar of the warm-up, for every library.
#pragma once

#include <cstdint>

#include "host/library_description.h"

namespace fixture {

// Where CALC reports readiness, any result but the ready one. Where it gives
// a value computed from the prices, the warm-up's bars compute nothing and
// give what a CALC that computed nothing gives (yolta 0, gavri -1, which a
// computed bar without a swing event also gives).
inline bool calcInWarmUp(const host::LibraryDescription& desc, std::int32_t result) {
    return host::calcReportsWarmUp(desc) ? host::inWarmUp(desc, result) : result == desc.nothingComputed;
}

}  // namespace fixture
