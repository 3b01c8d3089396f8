// The stretched stochastic that grades talvo's trend vote, and the long and
// short permissions it grants.
//
// It follows the stretched stochastic of stochastic/ in spirit (a lookback
// of stride x strideCount bars, smoothing partners a stride apart, a short
// average of the smoothed %K and %D, the same float-range clamp), but differs
// from that shared computation in most of its steps, so it is written here
// rather than bent into it with options:
//   - it works on talvo's single-precision records: every value is computed
//     in double and stored rounded to float32, and the partners and the
//     averages read those stored floats back;
//   - the lookback, the smoothing partners and the averaging window all count
//     back from the computed record, not from the newest record stored;
//   - it has no warm-up: the lookback runs over the records there are while
//     the series is shorter than the lookback, and the averages are 0 until
//     the averaging window is filled;
//   - the permission code has fixed levels and an extra code for warm-up, and
//     code 0 is decided from the earlier records' stored averages.
// Only the float-range clamp is shared.
#pragma once

#include <cstdint>

#include "stochastic/float_range_clamp.h"
#include "talvo/trend_vote.h"
#include "talvo/window_extremes.h"

namespace talvo {

// Lookbacks up to this many records are scanned: a scan of a few records
// costs less than keeping their extremes up to date.
constexpr std::int64_t kLongestScannedLookback = 32;

struct Permission {
    bool longSide = false;
    bool shortSide = false;
};

// The close a computed record keeps: a close not above 0 (or not a number)
// is replaced by 2^-126, and the later steps see the replacement.
inline float keptClose(float close) {
    return close > 0.0f ? close : static_cast<float>(stochastic::kFloatMinNormal);
}

// Computes the stretched stochastic of the record at `position` (rawK,
// smoothK, smoothD, averageK, averageD; a close not above 0 is replaced by
// 2^-126 in the record) and returns the permissions its code grants. prior
// and beforePrior are the previous record of the computation and the record
// before it (nullptr when there is none), read only for code 0. `kept`,
// when given, carries the extremes of the lookback's earlier records from
// one computation to the next for a lookback longer than
// kLongestScannedLookback; the results are the same with it and without it
// (the lookback is then scanned).
Permission stretchedPermission(TalvoSeries& series, std::int64_t position, std::int32_t stride,
                               std::int32_t strideCount, const TalvoBar* prior, const TalvoBar* beforePrior,
                               WindowExtremes* kept = nullptr);

// The permission code of a bar's averages: 1 or -1 when both are beyond 85
// or below 15 and within 2 of each other, else 2 or -2 by which is greater,
// 0 when they are equal; -42 while the bar is in warm-up.
std::int32_t permissionCode(bool warmingUp, double averageK, double averageD);

// Code 0: the permission decided from the previous record's averages (K1, D1)
// and, when they are equal, the record's before (K2, D2).
Permission codeZeroPermission(float k1, float d1, float k2, float d2);

}  // namespace talvo
