// Every gavri export, once: INIT's arguments, DATA's prices, CALC and the
// getters with what they read, mean and draw (the row format is described
// in frame/export_table.h).
#pragma once

// Hands one set of rows to five macro parameters, so that each expansion makes something else of
// them: the declarations, the definitions or the host's description. INIT's arguments stand in the
// order in which build takes them, and a getter row ends in the expression that reads its value
// from a name `instance`, which the expanding macro has to provide. The chart finds the getters
// named in zigzag by position (start, end, second start, withdrawal), so neither their order nor
// their spelling may drift from the rows. The rows are one logical line: a line comment among them
// would swallow all that follow.
#define GAVRI_EXPORTS(INIT, ARG, DATA, CALC, GETTER)                                                           \
    INIT(Gavri_INIT, gavri, Gavri, build)                                                                      \
    ARG(param, std::int32_t, swingBars, "3",                                                                   \
        "bars a leg must count before its end is confirmed as a swing pivot")                                  \
    ARG(flag, std::int32_t, useInsideBars, "1",                                                                \
        "1: inside bars extend the legs, 0: they extend none (only the lowest byte counts)")                   \
    ARG(instanceId, std::int32_t, id)                                                                          \
    DATA(Gavri_DATA, OHLC)                                                                                     \
    CALC(Gavri_CALC)                                                                                           \
    GETTER(Gavri_PeakCode, std::int32_t, id, -1, value,                                                        \
           "the event, -3 … 3, 0 for none",                                                                    \
           zigzag("Gavri_StartBar", "Gavri_EndBar", "Gavri_Start2Bar", "Gavri_DeleteLast"),                    \
           instance.engine().event().peakCode)                                                                 \
    GETTER(Gavri_StartBar, std::int32_t, id, -1, value,                                                        \
           "distance in bars from the computed bar back to the event's start pivot, 0 when the event does "    \
           "not set it",                                                                                       \
           partOf("Gavri_PeakCode"),                                                                           \
           instance.engine().event().startBar)                                                                 \
    GETTER(Gavri_EndBar, std::int32_t, id, -1, value,                                                          \
           "distance in bars from the computed bar back to the event's end pivot, 0 when the event does not "  \
           "set it",                                                                                           \
           partOf("Gavri_PeakCode"),                                                                           \
           instance.engine().event().endBar)                                                                   \
    GETTER(Gavri_Start2Bar, std::int32_t, id, -1, value,                                                       \
           "distance in bars from the computed bar back to the event's second start pivot, 0 when the event "  \
           "does not set it",                                                                                  \
           partOf("Gavri_PeakCode"),                                                                           \
           instance.engine().event().start2Bar)                                                                \
    GETTER(Gavri_Start3Bar, std::int32_t, id, -1, value,                                                       \
           "distance in bars from the computed bar back to the event's third start pivot, 0 when the event "   \
           "does not set it",                                                                                  \
           notDrawn("equals Start2Bar where an event sets it"),                                                \
           instance.engine().event().start3Bar)                                                                \
    GETTER(Gavri_StartP, float, id, -1.0f, value,                                                              \
           "price of the event's earlier pivot as float32, kept until an event sets it again",                 \
           notDrawn("a pivot price: the zigzag takes it from the pivot bar"),                                  \
           instance.engine().event().startPrice)                                                               \
    GETTER(Gavri_Start2P, float, id, -1.0f, value,                                                             \
           "price of the event's second earlier pivot as float32, kept until an event sets it again",          \
           notDrawn("a pivot price: the zigzag takes it from the pivot bar"),                                  \
           instance.engine().event().start2Price)                                                              \
    GETTER(Gavri_DeleteLast, std::int32_t, id, 0, boolean,                                                     \
           "1 when the swing reported before is to be withdrawn, because one of its pivots moved, else 0",     \
           partOf("Gavri_PeakCode"),                                                                           \
           instance.engine().event().deleteLast)                                                               \
    GETTER(Gavri_DeleteOld, std::int32_t, id, 0, boolean,                                                      \
           "always 0",                                                                                         \
           notDrawn("always 0"),                                                                               \
           instance.engine().deleteOld())
