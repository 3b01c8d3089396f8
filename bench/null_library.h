// A library that computes nothing, for the benchmarks' baseline: it goes
// through the same frame and export path as every library (registry lookup,
// exception barrier, bar series), its DATA stores the record, its CALC
// returns, and its one getter reads a field of the bar's record. What a
// library costs above this is its own computation.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

FRAME_EXPORT std::int32_t FRAME_CALL Null_INIT(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Null_DATA(float open, float high, float low, float close, std::int32_t bar,
                                               std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Null_CALC(std::int32_t bar, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Null_Close(std::int32_t bar, std::int32_t id);
