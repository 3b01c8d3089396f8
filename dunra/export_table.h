// Every dunra export, once: INIT's arguments, DATA's prices, CALC and the
// getters with what they read, mean and draw (the row format is described
// in frame/export_table.h). A reading names dunra::kNoLine (dunra/dunra.h)
// and dunra::warnLine (dunra/exports.cpp).
#pragma once

// Lists dunra's exports as rows whose row makers are passed in as macros, so the same list
// declares the exports, defines them and describes them to the host. The ARG rows stand in the
// order of build's parameters, and since the three lengths share one type, the compiler cannot
// notice two of them swapped. The three Dev getters evaluate the same expression, so for one bar
// and multiplier they read the same value; the multiplier selects what they return. Warn passes
// that value through warnLine, which turns an exact 0 into kNoLine. The texts and overlays repeat
// -42 by hand, so they must change together with kNoLine.
#define DUNRA_EXPORTS(INIT, ARG, DATA, CALC, GETTER)                                                         \
    INIT(Dunra_INIT, dunra, Dunra, build)                                                                    \
    ARG(param, std::int32_t, rangeLength, "20", "window length of the two-bar range statistics")             \
    ARG(param, std::int32_t, averageLength1, "30", "length of the first close average")                      \
    ARG(param, std::int32_t, averageLength2, "10",                                                           \
        "length of the second close average; long while it is above the first")                             \
    ARG(flag, std::int32_t, flag, "0", "stored, read by no computation")                                     \
    ARG(instanceId, std::int32_t, id)                                                                        \
    DATA(Dunra_DATA, OHLC)                                                                                   \
    CALC(Dunra_CALC)                                                                                         \
    GETTER(Dunra_Warn, float, bar, dunra::kNoLine, value,                                                    \
           "the warning line; -42.0 where there is no line or the line is exactly 0",                        \
           overlay("#f9a825", "-42"), warnLine(instance.line(bar, multiplier)))                              \
    GETTER(Dunra_Dev1, float, bar, dunra::kNoLine, value, "the first stop line; -42.0 where there is no line",  \
           overlay("#e53935", "-42"), instance.line(bar, multiplier))                                        \
    GETTER(Dunra_Dev2, float, bar, dunra::kNoLine, value, "the second stop line; -42.0 where there is no line", \
           overlay("#8e24aa", "-42"), instance.line(bar, multiplier))                                        \
    GETTER(Dunra_Dev3, float, bar, dunra::kNoLine, value, "the third stop line; -42.0 where there is no line",  \
           overlay("#1e88e5", "-42"), instance.line(bar, multiplier))
