/*
 * Checks a bar number and has the swing engine compute that bar's position.
 */
#include "gavri/gavri.h"

namespace gavri {

std::int32_t Gavri::calc(std::int32_t bar) {
    // The test for bar < 1 comes first, so the unsigned cast never sees a negative number.
    if (bar < 1 || static_cast<std::uint32_t>(bar) > series_.size()) return -1;
    return engine_.compute(bar - 1).eventFound ? 1 : -1;
}

}  // namespace gavri
