// Every ebrin export, once: INIT's arguments, DATA's prices, CALC and the
// getters with what they read, mean and draw (the row format is described
// in frame/export_table.h).
#pragma once

// Lists ebrin's exports once, for the declarations, the definitions and the host description to
// expand with their own row makers. The getters take only the identifier and read the averages the
// instance kept, so a caller must read them after CALC of one bar and before CALC of the next. A
// CALC that gives 0 or -1 leaves the earlier averages in place. The defaults give a lookback of 3
// x 5 = 15 bars. ARG rows follow build's parameter order, with the identifier last.
#define EBRIN_EXPORTS(INIT, ARG, DATA, CALC, GETTER)                                    \
    INIT(Ebrin_INIT, ebrin, Ebrin, build)                                               \
    ARG(param, std::int32_t, stride, "3",                                               \
        "spacing in bars of the three values each smoothing step averages")             \
    ARG(param, std::int32_t, strideCount, "5",                                          \
        "strides in the lookback (lookback = stride x strideCount bars)")               \
    ARG(instanceId, std::int32_t, id)                                                   \
    DATA(Ebrin_DATA, HLC)                                                               \
    CALC(Ebrin_CALC)                                                                    \
    GETTER(Ebrin_permK, float, id, 0.0f, value,                                         \
           "averaged %K of the bar computed last, rounded to float32; 0.0 before any",  \
           line(1, "#2962ff", "0"),                                                     \
           instance.permK())                                                            \
    GETTER(Ebrin_permD, float, id, 0.0f, value,                                         \
           "averaged %D of the bar computed last, rounded to float32; 0.0 before any",  \
           line(1, "#ff6d00", "0"),                                                     \
           instance.permD())
