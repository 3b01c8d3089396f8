// The zorvi exports as the host binds them; the names are those of
// exports.txt.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

// Argument order and types are the binding contract: the fifteenth argument is the identifier and
// the sixteenth the only double.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_INIT(std::int32_t swingBars, std::int32_t swingFlag, std::int32_t param3,
                                                std::int32_t param4, std::int32_t strengthMinLength,
                                                std::int32_t strengthMaxLength, std::int32_t alignBars,
                                                std::int32_t confirmLookback, float minPeakDepth,
                                                float oscillatorScale, float trendLineTolerance,
                                                float peakOutDeviations, float peakOutFloor,
                                                std::int32_t bridgePivotCount, std::int32_t id,
                                                double minPeakHistogram);
// Only stores the bar; the results change with the next CALC that computes something.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id);
// Returns 1 for a main run or a repeated CALC and -1 in warm-up or when nothing could be computed.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_CALC(std::int32_t bar, std::int32_t id);
// This getter and those below only read what the last CALC left, so they are called after it and
// may be repeated freely.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_PeakOut(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_ZorviP(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_PosD(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_NegD(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_IsBridging(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_Alert(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Zorvi_KXZorvival(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Zorvi_DivergeStart(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Zorvi_DivergeEnd(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_HPeak(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Zorvi_PPeak(std::int32_t id);
// Read this before CALC is repeated for the same bar, since a successful repeat sets it back to 0.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_DeleteLastTL(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Zorvi_Newbar(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_DivConfirmBar(std::int32_t id);
