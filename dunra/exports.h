// The dunra exports as the host binds them; the names are those of
// exports.txt.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

// Entry points through which the host drives an instance chosen by identifier: INIT first, then
// DATA and CALC for each bar, then the getters. These take a bar number counted from 1, so earlier
// stored bars can be read too.
FRAME_EXPORT std::int32_t FRAME_CALL Dunra_INIT(std::int32_t rangeLength, std::int32_t averageLength1,
                                                std::int32_t averageLength2, std::int32_t flag,
                                                std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Dunra_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id);
// Gives 1 once the bar's stops are ready, otherwise -1.
FRAME_EXPORT std::int32_t FRAME_CALL Dunra_CALC(std::int32_t bar, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Dunra_Warn(std::int32_t bar, float multiplier, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Dunra_Dev1(std::int32_t bar, float multiplier, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Dunra_Dev2(std::int32_t bar, float multiplier, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Dunra_Dev3(std::int32_t bar, float multiplier, std::int32_t id);
