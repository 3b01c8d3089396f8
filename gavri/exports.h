// The gavri exports as the host binds them; the names are those of
// exports.txt.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

// INIT comes first for an id. After that a bar needs its DATA before its CALC, since CALC gives -1
// for a bar number with no record.
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_INIT(std::int32_t swingBars, std::int32_t useInsideBars,
                                                std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_CALC(std::int32_t bar, std::int32_t id);
// The chart reads 1 and 2 as swings ending on a high, -1 and -2 as swings ending on a low, and 3
// and -3 as one bar being both ends.
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_PeakCode(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_StartBar(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_EndBar(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_Start2Bar(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_Start3Bar(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Gavri_StartP(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Gavri_Start2P(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_DeleteLast(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Gavri_DeleteOld(std::int32_t id);
