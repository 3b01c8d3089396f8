// The yolta exports as the host binds them; the names are those of
// exports.txt.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

FRAME_EXPORT std::int32_t FRAME_CALL Yolta_INIT(std::int32_t stride, std::int32_t strideCount,
                                                std::int32_t upperLevel, std::int32_t lowerLevel,
                                                std::int32_t maxSpread, std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Yolta_DATA(float high, float low, float close, std::int32_t bar,
                                                std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Yolta_CALC(std::int32_t bar, std::int32_t id);
