// Every talvo export, once: INIT's arguments, DATA's prices, CALC and the
// getters with what they read, mean and draw (the row format is described
// in frame/export_table.h).
#pragma once

// Feeds the rows of one list to five macros the user passes in, so declarations, definitions, the
// whole-series form and the host's description expand from the same text and cannot drift apart.
// The ARG rows stand in the order of build's parameters, ending with id, and the host
// description's alternative parameters give one value for each row before id; a row added or moved
// must change in those places too. The last item of a GETTER row is an expression on a name
// instance, which the expanding macro must supply. Lines are joined before comments are removed,
// so a // note between rows would swallow the rows after it.
#define TALVO_EXPORTS(INIT, ARG, DATA, CALC, GETTER)                                                    \
    INIT(Talvo_INIT, talvo, Talvo, build)                                                               \
    ARG(param, std::int32_t, swingBars, "3",                                                            \
        "bars a swing leg must count before its end is confirmed as a pivot")                           \
    ARG(param, std::int32_t, strideCount, "5",                                                          \
        "strides in the stretched stochastic's lookback (at least 1); also in the HPeak and LPeak "     \
        "reach")                                                                                        \
    ARG(param, std::int32_t, stride, "3",                                                               \
        "spacing in records of the stretched stochastic's smoothing partners (at least 1)")             \
    ARG(param, std::int32_t, option4, "0",                                                              \
        "stored, read by no computation")                                                               \
    ARG(flag, std::int32_t, option5, "0",                                                               \
        "stored, read by no computation")                                                               \
    ARG(param, std::int32_t, option6, "0",                                                              \
        "stored, read by no computation")                                                               \
    ARG(flag, std::int32_t, useInsideBars, "1",                                                         \
        "1: inside bars extend the swing legs and count as up or down moves by their colour (only the"  \
        " lowest byte counts)")                                                                         \
    ARG(flag, std::int32_t, option8, "0",                                                               \
        "stored, read by no computation")                                                               \
    ARG(param, std::int32_t, option9, "0",                                                              \
        "stored, read by no computation")                                                               \
    ARG(param, std::int32_t, option10, "0",                                                             \
        "stored, read by no computation")                                                               \
    ARG(flag, std::int32_t, option11, "0",                                                              \
        "stored, read by no computation")                                                               \
    ARG(flag, std::int32_t, longOutsideEntry, "1",                                                      \
        "1: an outside bar at a swing pivot may raise a long entry")                                    \
    ARG(flag, std::int32_t, shortOutsideEntry, "1",                                                     \
        "1: an outside bar at a swing pivot may raise a short entry")                                   \
    ARG(instanceId, std::int32_t, id)                                                                   \
    DATA(Talvo_DATA, OHLC)                                                                              \
    CALC(Talvo_CALC)                                                                                    \
    GETTER(Talvo_UpC, std::int32_t, id, 0, boolean,                                                     \
           "the bar's up flag: 1 when it closed above its open, else 0",                                \
           histogram(3, "#66bb6a"),                                                                     \
           instance.UpC)                                                                                \
    GETTER(Talvo_DownC, std::int32_t, id, 0, boolean,                                                   \
           "the bar's down flag: 1 when it closed at or below its open, else 0",                        \
           histogram(3, "#ef5350"),                                                                     \
           instance.DownC)                                                                              \
    GETTER(Talvo_Lperm1, std::int32_t, id, 0, boolean,                                                  \
           "an up vote with long permission of the stretched stochastic",                               \
           histogram(2, "#1b5e20"),                                                                     \
           instance.Lperm1)                                                                             \
    GETTER(Talvo_Lperm2, std::int32_t, id, 0, boolean,                                                  \
           "an up vote without long permission of the stretched stochastic",                            \
           histogram(2, "#81c784"),                                                                     \
           instance.Lperm2)                                                                             \
    GETTER(Talvo_Lperm3, std::int32_t, id, 0, boolean,                                                  \
           "always 0",                                                                                  \
           notDrawn("always 0"),                                                                        \
           instance.Lperm3)                                                                             \
    GETTER(Talvo_Lbuy, std::int32_t, id, 0, boolean,                                                    \
           "long buy signal (final computations only)",                                                 \
           markers(false, "arrowUp", "#00c853", ""),                                                    \
           instance.Lbuy)                                                                               \
    GETTER(Talvo_HPeak, float, id, 0, value,                                                            \
           "float32 bars back to the nearest high-side swing mark, -42.0 when none lies within L + 23 " \
           "bars; "                                                                                     \
           "counted between records, so never negative otherwise, after going back too",                \
           line(1, "#d84315", "-42"),                                                                   \
           instance.HPeak)                                                                              \
    GETTER(Talvo_V81_Lenter, std::int32_t, id, 0, boolean,                                              \
           "1 at a first long entry: the first long buy since a low-side swing mark, else 0",           \
           markers(false, "square", "#1b5e20", "long"),                                                 \
           instance.V81_Lenter)                                                                         \
    GETTER(Talvo_Sperm1, std::int32_t, id, 0, boolean,                                                  \
           "a down vote with short permission of the stretched stochastic",                             \
           histogram(2, "#b71c1c"),                                                                     \
           instance.Sperm1)                                                                             \
    GETTER(Talvo_Sperm2, std::int32_t, id, 0, boolean,                                                  \
           "a down vote without short permission of the stretched stochastic",                          \
           histogram(2, "#e57373"),                                                                     \
           instance.Sperm2)                                                                             \
    GETTER(Talvo_Sperm3, std::int32_t, id, 0, boolean,                                                  \
           "always 0",                                                                                  \
           notDrawn("always 0"),                                                                        \
           instance.Sperm3)                                                                             \
    GETTER(Talvo_Sbuy, std::int32_t, id, 0, boolean,                                                    \
           "short buy signal (final computations only)",                                                \
           markers(true, "arrowDown", "#d50000", ""),                                                   \
           instance.Sbuy)                                                                               \
    GETTER(Talvo_LPeak, float, id, 0, value,                                                            \
           "float32 bars back to the nearest low-side swing mark, -42.0 when none lies within L + 23 "  \
           "bars; "                                                                                     \
           "counted between records, so never negative otherwise, after going back too",                \
           line(1, "#1565c0", "-42"),                                                                   \
           instance.LPeak)                                                                              \
    GETTER(Talvo_V81_Senter, std::int32_t, id, 0, boolean,                                              \
           "1 at a first short entry: the first short buy since a high-side swing mark, else 0",        \
           markers(true, "square", "#b71c1c", "short"),                                                 \
           instance.V81_Senter)                                                                         \
    GETTER(Talvo_FxRet, float, id, 0, value,                                                            \
           "always 0.0",                                                                                \
           notDrawn("always 0"),                                                                        \
           instance.FxRet)                                                                              \
    GETTER(Talvo_IsInitSig, std::int32_t, id, 0, boolean,                                               \
           "always 0",                                                                                  \
           notDrawn("always 0"),                                                                        \
           instance.IsInitSig)                                                                          \
    GETTER(Talvo_TBSret, std::int32_t, id, 0, boolean,                                                  \
           "always 0",                                                                                  \
           notDrawn("always 0"),                                                                        \
           instance.TBSret)                                                                             \
    GETTER(Talvo_Newbar, std::int32_t, id, 0, boolean,                                                  \
           "1 when the latest computing CALC completed a bar",                                          \
           notDrawn("bookkeeping of the bar protocol"),                                                 \
           instance.Newbar)                                                                             \
    GETTER(Talvo_OutsideReversal, std::int32_t, id, 0, boolean,                                         \
           "the bar engulfs a swing-pivot bar and closes against the pivot's side",                     \
           markers(true, "circle", "#6d4c41", ""),                                                      \
           instance.OutsideReversal)                                                                    \
    GETTER(Talvo_OutsideSame, std::int32_t, id, 0, boolean,                                             \
           "the bar engulfs a swing-pivot bar and closes with the pivot's side",                        \
           markers(false, "circle", "#8d6e63", ""),                                                     \
           instance.OutsideSame)                                                                        \
    GETTER(Talvo_FirstSignal, std::int32_t, id, 0, boolean,                                             \
           "the pivot behind the latest first entry was a new extreme; kept between first entries",     \
           notDrawn("qualifies the latest first entry, kept between entries"),                          \
           instance.FirstSignal)
