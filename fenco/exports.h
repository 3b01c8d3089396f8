// The fenco exports as the host binds them; the names are those of
// exports.txt.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

FRAME_EXPORT std::int32_t FRAME_CALL Fenco_INIT(std::int32_t rangeLength, std::int32_t flag, std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Fenco_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Fenco_CALC(std::int32_t bar, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Fenco_Val(std::int32_t bar, float multiplier, std::int32_t id);
