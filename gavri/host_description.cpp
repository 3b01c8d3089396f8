// What the host simulator knows of gavri: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by gavri/exports.h.
#include "gavri/exports.h"
#include "gavri/gavri.h"
#include "host/library_description.h"

namespace host::libraries {

const LibraryDescription& gavri() {
    static const LibraryDescription d =
        Describe("gavri")
            .init(HOST_EXPORT(Gavri_INIT),
                  {
                      param("swingBars", "3", "bars a leg must count before its end is confirmed as a swing pivot"),
                      flag("useInsideBars", "1", "1: inside bars extend the legs, 0: they extend none (only the lowest byte counts)"),
                      instanceId(),
                  })
            .data(HOST_EXPORT(Gavri_DATA))
            .calc(HOST_EXPORT(Gavri_CALC))
            .getter(HOST_EXPORT(Gavri_PeakCode), "-1",
                    "the event, -3 … 3, 0 for none")
            .zigzag("Gavri_StartBar", "Gavri_EndBar", "Gavri_Start2Bar", "Gavri_DeleteLast")
            .getter(HOST_EXPORT(Gavri_StartBar), "-1",
                    "distance in bars from the computed bar back to the event's start pivot, 0 when the event does not"
                    " set it").partOf("Gavri_PeakCode")
            .getter(HOST_EXPORT(Gavri_EndBar), "-1",
                    "distance in bars from the computed bar back to the event's end pivot, 0 when the event does not "
                    "set it").partOf("Gavri_PeakCode")
            .getter(HOST_EXPORT(Gavri_Start2Bar), "-1",
                    "distance in bars from the computed bar back to the event's second start pivot, 0 when the event "
                    "does not set it").partOf("Gavri_PeakCode")
            .getter(HOST_EXPORT(Gavri_Start3Bar), "-1",
                    "distance in bars from the computed bar back to the event's third start pivot, 0 when the event "
                    "does not set it").notDrawn("equals Start2Bar where an event sets it")
            .getter(HOST_EXPORT(Gavri_StartP), "-1",
                    "price of the event's earlier pivot as float32, kept until an event sets it again")
            .notDrawn("a pivot price: the zigzag takes it from the pivot bar")
            .getter(HOST_EXPORT(Gavri_Start2P), "-1",
                    "price of the event's second earlier pivot as float32, kept until an event sets it again")
            .notDrawn("a pivot price: the zigzag takes it from the pivot bar")
            .getter(HOST_EXPORT(Gavri_DeleteLast), "0",
                    "1 when the swing reported before is to be withdrawn, because one of its pivots moved, else 0")
            .boolean().partOf("Gavri_PeakCode")
            .getter(HOST_EXPORT(Gavri_DeleteOld), "0",
                    "always 0").boolean().notDrawn("always 0")
            .alternativeParams("1,0")
            // 1 when the bar published a swing event.
            .calcResults({1, -1})
            .calcReports(CalcReports::Prices)
            .warmUp([](const NamedParams&) { return gavri::warmUpBars(); })
            // Every CALC steps the swing engine, even for the same bar.
            .repeatedCalc(RepeatedCalc::StepsAgain);
    return d;
}

}  // namespace host::libraries
