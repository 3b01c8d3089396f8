// Every yolta export, once: INIT's arguments, DATA's prices and CALC (the
// row format is described in frame/export_table.h). yolta has no getters:
// CALC returns the permission code.
#pragma once

#define YOLTA_EXPORTS(INIT, ARG, DATA, CALC, GETTER)                                                         \
    INIT(Yolta_INIT, yolta, Yolta, build)                                                                    \
    ARG(param, std::int32_t, stride, "3", "spacing in bars of the three values each smoothing step averages") \
    ARG(param, std::int32_t, strideCount, "5", "strides in the lookback (lookback = stride x strideCount bars)") \
    ARG(param, std::int32_t, upperLevel, "80",                                                               \
        "averaged %K and %D both above it (and close together): code 1")                                     \
    ARG(param, std::int32_t, lowerLevel, "20",                                                               \
        "averaged %K and %D both below it (and close together): code -1")                                    \
    ARG(param, std::int32_t, maxSpread, "5", "largest distance between averaged %K and %D for codes 1 and -1") \
    ARG(instanceId, std::int32_t, id)                                                                        \
    DATA(Yolta_DATA, HLC)                                                                                    \
    CALC(Yolta_CALC)
