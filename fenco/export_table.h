// Every fenco export, once: INIT's arguments, DATA's prices, CALC and the
// getter with what it reads, means and draws (the row format is described
// in frame/export_table.h). Its no-instance value is fenco::kNoThreshold
// (fenco/fenco.h).
#pragma once

#define FENCO_EXPORTS(INIT, ARG, DATA, CALC, GETTER)                                               \
    INIT(Fenco_INIT, fenco, Fenco, build)                                                          \
    ARG(param, std::int32_t, rangeLength, "20", "window length of the two-bar range statistics")   \
    ARG(flag, std::int32_t, flag, "0", "stored, read by no computation")                           \
    ARG(instanceId, std::int32_t, id)                                                              \
    DATA(Fenco_DATA, OHLC)                                                                         \
    CALC(Fenco_CALC)                                                                               \
    /* A threshold in price units of the two-bar range, one line per multiplier. */                \
    GETTER(Fenco_Val, float, bar, fenco::kNoThreshold, value,                                      \
           "x × deviation + mean at that bar; 0 before the statistics run; -1.0 for no such bar",  \
           line(1, "#00897b", "0"),                                                                \
           instance.threshold(bar, multiplier))
