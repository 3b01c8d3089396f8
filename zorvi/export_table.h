// Every zorvi export, once: INIT's arguments, DATA's prices, CALC and the
// getters with what they read, mean and draw (the row format is described
// in frame/export_table.h).
#pragma once

// Hands zorvi's exported interface to whichever five macros the caller passes in, so that the same
// rows declare the functions in exports.h, define them with their whole-series forms in
// exports.cpp, and describe them to the host simulator. The INIT row and its ARG rows lead to
// zorvi::build, which packs the values into ZorviParams and makes the instance. DATA and CALC feed
// that instance and run it, and the GETTER rows read results the run left in it. Those results are
// state of one instance, so read them after the CALC they belong to and before the next one may
// replace them.
#define ZORVI_EXPORTS(INIT, ARG, DATA, CALC, GETTER)                                                            \
    INIT(Zorvi_INIT, zorvi, Zorvi, build)                                                                       \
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
        "longest look-back length of the strengths; also the significance test's window")                       \
    ARG(param, std::int32_t, alignBars, "5",                                                                    \
        "bars within which a price pivot and a histogram peak count as one event")                              \
    ARG(param, std::int32_t, confirmLookback, "40",                                                             \
        "farthest distance in bars back to the earlier divergence setup")                                       \
    ARG(param, float, minPeakDepth, "0",                                                                        \
        "smallest relative depth a histogram peak must show against the bar two back")                          \
    ARG(param, float, oscillatorScale, "10",                                                                    \
        "factor applied to the smoothed strength difference")                                                   \
    ARG(param, float, trendLineTolerance, "10",                                                                 \
        "percent of a bar's range (ten times that of its histogram) a trend line may be broken by")             \
    ARG(param, float, peakOutDeviations, "1.5",                                                                 \
        "deviations of the absolute histogram above its mean for the peak-out level")                           \
    ARG(param, float, peakOutFloor, "20",                                                                       \
        "lowest peak-out level")                                                                                \
    ARG(param, std::int32_t, bridgePivotCount, "2",                                                             \
        "intermediate swing pivots a divergence must span to bridge")                                           \
    ARG(instanceId, std::int32_t, id)                                                                           \
    ARG(param, double, minPeakHistogram, "0",                                                                   \
        "smallest absolute histogram a peak must show (the one double argument)")                               \
    DATA(Zorvi_DATA, OHLC)                                                                                      \
    CALC(Zorvi_CALC)                                                                                            \
    GETTER(Zorvi_PeakOut, std::int32_t, id, 0, boolean,                                                         \
           "1 when the computed bar's absolute histogram is at or above its peak-out level, else 0",            \
           markers(true, "circle", "#ff9800", ""),                                                              \
           instance.peakOut)                                                                                    \
    GETTER(Zorvi_ZorviP, std::int32_t, id, 0, value,                                                            \
           "bars from a histogram peak reported as a peak-out to the bar with a setup on its side (once per "   \
           "peak), n − the peak's bar; -1 when none; 0 before the first computation (after INIT and bars 1 "    \
           "to 3)",                                                                                             \
           markers(true, "square", "#f57c00", "peak-out", "-1,0"),                                              \
           truncated(instance.peakOutAge))                                                                      \
    GETTER(Zorvi_PosD, std::int32_t, id, 0, boolean,                                                            \
           "1 when a divergence at highs was confirmed at this bar, else 0",                                    \
           markers(true, "arrowDown", "#d50000", "div"),                                                        \
           instance.posD)                                                                                       \
    GETTER(Zorvi_NegD, std::int32_t, id, 0, boolean,                                                            \
           "1 when a divergence at lows was confirmed at this bar, else 0",                                     \
           markers(false, "arrowUp", "#00c853", "div"),                                                         \
           instance.negD)                                                                                       \
    GETTER(Zorvi_IsBridging, std::int32_t, id, 0, boolean,                                                      \
           "1 when the divergence confirmed at this bar bridges enough swing pivots, else 0",                   \
           markers(false, "circle", "#6a1b9a", "bridge"),                                                       \
           instance.isBridging)                                                                                 \
    GETTER(Zorvi_Alert, std::int32_t, id, 0, boolean,                                                           \
           "PosD or NegD: 1 when either is 1, else 0",                                                          \
           notDrawn("PosD or NegD, each drawn by its own markers"),                                             \
           instance.alert)                                                                                      \
    GETTER(Zorvi_KXZorvival, float, id, 0, value,                                                               \
           "the histogram of the latest main run, or of the forming bar after a repeated CALC; a warm-up run"   \
           " leaves it",                                                                                        \
           histogram(1, "#26a69a"),                                                                             \
           instance.lastHistogram)                                                                              \
    GETTER(Zorvi_DivergeStart, float, id, 0, value,                                                             \
           "bar number of the earlier histogram peak of the divergence confirmed at this bar, as float32; "     \
           "0.0 when none",                                                                                     \
           partOf("Zorvi_DivergeEnd"),                                                                          \
           instance.divergeStart)                                                                               \
    GETTER(Zorvi_DivergeEnd, float, id, 0, value,                                                               \
           "bar number of the later histogram peak of the divergence confirmed at this bar, as float32; 0.0 "   \
           "when none",                                                                                         \
           divergence("Zorvi_DivergeStart", "Zorvi_KXZorvival", "Zorvi_DeleteLastTL"),                          \
           instance.divergeEnd)                                                                                 \
    GETTER(Zorvi_HPeak, std::int32_t, id, 0, boolean,                                                           \
           "1 when a histogram peak (the bar before) was accepted at this bar, else 0",                         \
           markers(true, "circle", "#546e7a", ""),                                                              \
           instance.hPeak)                                                                                      \
    GETTER(Zorvi_PPeak, float, id, 0, value,                                                                    \
           "1.0 with HPeak 1, else 0.0",                                                                        \
           notDrawn("1.0 exactly where HPeak is 1, drawn there"),                                               \
           instance.hPeak ? 1.0f : 0.0f)                                                                        \
    GETTER(Zorvi_DeleteLastTL, std::int32_t, id, 0, boolean,                                                    \
           "1 when the trend line drawn for the previous divergence is to be removed, else 0",                  \
           partOf("Zorvi_DivergeEnd"),                                                                          \
           instance.deleteLastTL)                                                                               \
    GETTER(Zorvi_Newbar, float, id, 0, value,                                                                   \
           "1.0 after a CALC that computed a completed bar whose record carries its own bar number, else 0.0",  \
           notDrawn("bookkeeping of the bar protocol"),                                                         \
           instance.newbar)                                                                                     \
    GETTER(Zorvi_DivConfirmBar, std::int32_t, id, 0, value,                                                     \
           "bar number at which the latest divergence counts as confirmed; kept until the next",                \
           notDrawn("the bar of the latest confirmation, kept: the divergence markers show each"),              \
           instance.divConfirmBar())
