// The two benchmark parameter sets of zorvi, merta and talvo, as the floor
// kernels take them, and the INIT that starts the library instance with the
// same set.
#pragma once

#include <cstdint>

#include "bench/floor/merta_floor.h"
#include "bench/floor/talvo_floor.h"
#include "bench/floor/zorvi_floor.h"
#include "merta/exports.h"
#include "talvo/exports.h"
#include "zorvi/exports.h"

namespace floorkernel {

inline constexpr ZorviSettings kZorviSets[] = {
    {2, true, 5, 30, 5, 40, 0.0f, 10.0f, 10.0f, 1.5f, 20.0f, 2, 0.0},
    {3, false, 10, 100, 3, 60, 0.05f, 25.0f, 5.0f, 2.0f, 40.0f, 0, 0.0},
};
// The INIT arguments zorvi stores and no computation reads.
inline constexpr std::int32_t kZorviUnread[][2] = {{0, 0}, {7, 9}};

inline void zorviInit(std::size_t set, std::int32_t id) {
    const ZorviSettings& s = kZorviSets[set];
    Zorvi_INIT(s.swingBars, s.swingFlag ? 1 : 0, kZorviUnread[set][0], kZorviUnread[set][1], s.minLength,
               s.maxLength, s.alignBars, s.confirmLookback, s.minPeakDepth, s.oscillatorScale, s.trendLineTolerance,
               s.peakOutDeviations, s.peakOutFloor, s.bridgePivotCount, id, s.minPeakHistogram);
}

// merta: the host simulator's defaults with either set of lengths.
inline constexpr MertaSettings kMertaSets[] = {
    {2, true, 5, 30, 5, 40, 0.0f, 10.0f, 10.0f, 1.5f, 20.0f, 0},
    {2, true, 10, 100, 5, 40, 0.0f, 10.0f, 10.0f, 1.5f, 20.0f, 0},
};

inline void mertaInit(std::size_t set, std::int32_t id) {
    const MertaSettings& s = kMertaSets[set];
    Merta_INIT(s.swingBars, s.swingFlag ? 1 : 0, 0, 0, s.minLength, s.maxLength, s.alignBars, s.confirmLookback,
               s.minPeakDepth, s.oscillatorScale, s.trendLineTolerance, s.peakOutDeviations, 0.0f, s.peakOutFloor,
               id, s.minPeakHeight);
}

// talvo: swing bars, stride count and stride 2, 5, 3 and 3, 10, 8, inside
// bars in use and both outside entries on.
inline constexpr TalvoSettings kTalvoSets[] = {
    {2, 5, 3, true, true, true},
    {3, 10, 8, true, true, true},
};

inline void talvoInit(std::size_t set, std::int32_t id) {
    const TalvoSettings& s = kTalvoSets[set];
    Talvo_INIT(s.swingBars, s.strideCount, s.stride, 0, 0, 0, s.useInsideBars ? 1 : 0, 0, 0, 0, 0,
               s.longOutsideEntry ? 1 : 0, s.shortOutsideEntry ? 1 : 0, id);
}

}  // namespace floorkernel
