// The ebrin exports as the host binds them; the names are those of
// exports.txt.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

FRAME_EXPORT std::int32_t FRAME_CALL Ebrin_INIT(std::int32_t stride, std::int32_t strideCount, std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Ebrin_DATA(float high, float low, float close, std::int32_t bar,
                                                std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Ebrin_CALC(std::int32_t bar, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Ebrin_permK(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Ebrin_permD(std::int32_t id);
