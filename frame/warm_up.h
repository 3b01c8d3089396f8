// The length of a library's warm-up: the bars at the start of a series,
// fed once in order from bar 1, whose CALC does not give the library's
// ready result. Each library derives it from the stages it is built of and
// answers it for given parameters (`warmUpBars` in its own header).
#pragma once

#include <cstdint>
#include <limits>

namespace frame {

// The warm-up of parameters that never leave it, however long the series.
constexpr std::int64_t kWarmUpNeverEnds = std::numeric_limits<std::int64_t>::max();

}  // namespace frame
