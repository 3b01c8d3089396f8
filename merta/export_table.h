// Every merta export, once: INIT's arguments, DATA's prices, CALC and the
// getters with what they read, mean and draw (the row format is described
// in frame/export_table.h).
#pragma once

// Expands to whatever the five macros passed in make of its rows, so one list can yield several
// matching pieces of code. Row order is part of the content: the instance identifier stands
// between peakOutFloor and minPeakHeight. ARG rows come with five arguments, or three for the
// identifier, so an ARG macro must accept both. The last argument of a GETTER row is an expression
// on a variable called instance. Drawing entries name other getters as strings, so a rename must
// reach those too. A line comment inside the list would swallow the rows after it, because
// backslashes join lines first.
#define MERTA_EXPORTS(INIT, ARG, DATA, CALC, GETTER)                                                            \
    INIT(Merta_INIT, merta, Merta, build)                                                                       \
    ARG(param, std::int32_t, swingBars, "2",                                                                    \
        "bars a leg of either swing engine must count before its end is a swing pivot")                         \
    ARG(flag, std::int32_t, swingFlag, "1",                                                                     \
        "1: inside bars extend the swing legs, 0: they extend none (only the lowest byte counts)")              \
    ARG(param, std::int32_t, param3, "0",                                                                       \
        "stored, read by no computation")                                                                       \
    ARG(param, std::int32_t, param4, "0",                                                                       \
        "stored, read by no computation")                                                                       \
    ARG(param, std::int32_t, strengthMinLength, "5",                                                            \
        "shortest look-back length of the up and down strengths")                                               \
    ARG(param, std::int32_t, strengthMaxLength, "30",                                                           \
        "longest look-back length of the strengths; also bounds the warm-up")                                   \
    ARG(param, std::int32_t, alignBars, "5",                                                                    \
        "bars within which a price pivot and an oscillator peak count as one event")                            \
    ARG(param, std::int32_t, confirmLookback, "40",                                                             \
        "farthest distance in bars back to the earlier divergence setup")                                       \
    ARG(param, float, minPeakDepth, "0",                                                                        \
        "smallest relative depth an oscillator peak must show against the bar two back")                        \
    ARG(param, float, oscillatorScale, "10",                                                                    \
        "factor applied to the smoothed strength difference")                                                   \
    ARG(param, float, trendLineTolerance, "10",                                                                 \
        "percent of a bar's range (ten times that of its oscillator) a trend line may be broken by")            \
    ARG(param, float, peakOutDeviations, "1.5",                                                                 \
        "deviations of the absolute oscillator above its mean for the levels")                                  \
    ARG(param, float, param13, "0",                                                                             \
        "stored, read by no computation")                                                                       \
    ARG(param, float, peakOutFloor, "20",                                                                       \
        "fixed level the mean-plus-deviations level is paired with")                                            \
    ARG(instanceId, std::int32_t, id)                                                                           \
    ARG(param, std::int32_t, minPeakHeight, "0",                                                                \
        "smallest absolute rise (in oscillator units) a peak must show")                                        \
    DATA(Merta_DATA, OHLC)                                                                                      \
    CALC(Merta_CALC)                                                                                            \
    GETTER(Merta_PeakOutHisto, float, id, 0, value,                                                             \
           "bars since an oscillator peak reported as a peak-out (once per peak: it stood above its lower "     \
           "level and above 20.0 when a bar carries a setup on its side), n − the peak's bar; -1.0 when "       \
           "none; 0.0 before the first computation (after INIT and bars 1 to 3)",                               \
           markers(true, "square", "#f57c00", "peak-out", "-1,0"),                                              \
           instance.peakOutHisto)                                                                               \
    GETTER(Merta_PeakOutPrice, float, id, 0, value,                                                             \
           "bars since the side's fixed swing extreme at that report, n − the bar number its DATA gave; -1.0"   \
           " when none; 0.0 before the first computation",                                                      \
           notDrawn("bars back to the swing extreme of the peak-out marked by PeakOutHisto"),                   \
           instance.peakOutPrice)                                                                               \
    GETTER(Merta_PosD, std::int32_t, id, 0, boolean,                                                            \
           "1 when a divergence at highs of the oscillator was confirmed at this bar, else 0",                  \
           markers(true, "arrowDown", "#d50000", "div"),                                                        \
           instance.posD)                                                                                       \
    GETTER(Merta_NegD, std::int32_t, id, 0, boolean,                                                            \
           "1 when a divergence at lows of the oscillator was confirmed at this bar, else 0",                   \
           markers(false, "arrowUp", "#00c853", "div"),                                                         \
           instance.negD)                                                                                       \
    GETTER(Merta_IsBridging, std::int32_t, id, 0, boolean,                                                      \
           "1 when the divergence confirmed at this bar bridges enough swing pivots, else 0",                   \
           markers(false, "circle", "#6a1b9a", "bridge"),                                                       \
           instance.isBridging)                                                                                 \
    GETTER(Merta_Alert, std::int32_t, id, 0, boolean,                                                           \
           "PosD or NegD: 1 when either is 1, else 0",                                                          \
           notDrawn("PosD or NegD, each drawn by its own markers"),                                             \
           instance.alert)                                                                                      \
    GETTER(Merta_KXMertaval, float, id, 0, value,                                                               \
           "the oscillator of the latest main run, or of the forming bar after a repeated CALC; a warm-up "     \
           "run leaves it",                                                                                     \
           line(1, "#26a69a"),                                                                                  \
           instance.lastOscillator)                                                                             \
    GETTER(Merta_LocalVal, float, id, 0, value,                                                                 \
           "the lower level of the bar computed last, negated when its oscillator is not above 0",              \
           line(1, "#90a4ae"),                                                                                  \
           instance.localVal)                                                                                   \
    GETTER(Merta_GlobalVal, float, id, 0, value,                                                                \
           "the upper level of the bar computed last, negated when its oscillator is not above 0",              \
           line(1, "#455a64"),                                                                                  \
           instance.globalVal)                                                                                  \
    GETTER(Merta_DivergeStart, float, id, 0, value,                                                             \
           "bar number of the earlier oscillator peak of the divergence confirmed at this bar, as float32; "    \
           "0.0 when none",                                                                                     \
           partOf("Merta_DivergeEnd"),                                                                          \
           instance.divergeStart)                                                                               \
    GETTER(Merta_DivergeEnd, float, id, 0, value,                                                               \
           "bar number of the later oscillator peak of the divergence confirmed at this bar, as float32; 0.0"   \
           " when none",                                                                                        \
           divergence("Merta_DivergeStart", "Merta_KXMertaval", "Merta_DeleteLastTL"),                          \
           instance.divergeEnd)                                                                                 \
    GETTER(Merta_HPeak, std::int32_t, id, 0, boolean,                                                           \
           "1 when an oscillator peak was accepted at this bar, else 0",                                        \
           markers(true, "circle", "#546e7a", ""),                                                              \
           instance.hPeak)                                                                                      \
    GETTER(Merta_PPeak, float, id, 0, value,                                                                    \
           "signed bars to the latest earlier bar with a first-engine swing event: positive when that event "   \
           "ended at a high, negative at a low; kept when there is none",                                       \
           notDrawn("signed bars to the latest swing event, kept between events"),                              \
           instance.pPeak)                                                                                      \
    GETTER(Merta_DeleteLastTL, std::int32_t, id, 0, boolean,                                                    \
           "1 when the trend line drawn for the previous divergence is to be removed, else 0",                  \
           partOf("Merta_DivergeEnd"),                                                                          \
           instance.deleteLastTL)                                                                               \
    GETTER(Merta_Newbar, float, id, 0, value,                                                                   \
           "1.0 after a CALC that computed a completed bar whose record carries its own bar number, else 0.0",  \
           notDrawn("bookkeeping of the bar protocol"),                                                         \
           instance.newbar)                                                                                     \
    GETTER(Merta_DivConfirmBar, std::int32_t, id, 0, value,                                                     \
           "bar number at which the latest divergence counts as confirmed; kept until the next",                \
           notDrawn("the bar of the latest confirmation, kept: the divergence markers show each"),              \
           instance.divConfirmBar())
