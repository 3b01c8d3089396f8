// What the host simulator knows of zorvi: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by zorvi/exports.h.
#include "host/library_description.h"
#include "zorvi/exports.h"
#include "zorvi/zorvi.h"

namespace host::libraries {

const LibraryDescription& zorvi() {
    static const LibraryDescription d =
        Describe("zorvi")
            .init(HOST_EXPORT(Zorvi_INIT),
                  {
                      param("swingBars", "2", "bars a leg of either swing engine must count before its end is a swing pivot"),
                      flag("swingFlag", "1", "1: inside bars extend the swing legs, 0: they extend none (only the lowest byte counts)"),
                      param("param3", "0", "stored, read by no computation"),
                      param("param4", "0", "stored, read by no computation"),
                      param("strengthMinLength", "5", "shortest look-back length of the up and down strengths"),
                      param("strengthMaxLength", "30", "longest look-back length of the strengths; also the significance test's window"),
                      param("alignBars", "5", "bars within which a price pivot and a histogram peak count as one event"),
                      param("confirmLookback", "40", "farthest distance in bars back to the earlier divergence setup"),
                      param("minPeakDepth", "0", "smallest relative depth a histogram peak must show against the bar two back"),
                      param("oscillatorScale", "10", "factor applied to the smoothed strength difference"),
                      param("trendLineTolerance", "10", "percent of a bar's range (ten times that of its histogram) a trend line may be broken by"),
                      param("peakOutDeviations", "1.5", "deviations of the absolute histogram above its mean for the peak-out level"),
                      param("peakOutFloor", "20", "lowest peak-out level"),
                      param("bridgePivotCount", "2", "intermediate swing pivots a divergence must span to bridge"),
                      instanceId(),
                      param("minPeakHistogram", "0", "smallest absolute histogram a peak must show (the one double argument)"),
                  })
            .data(HOST_EXPORT(Zorvi_DATA))
            .calc(HOST_EXPORT(Zorvi_CALC))
            .getter(HOST_EXPORT(Zorvi_PeakOut), "0",
                    "1 when the computed bar's absolute histogram is at or above its peak-out level, else 0")
            .boolean().markers(true, "circle", "#ff9800", "")
            .getter(HOST_EXPORT(Zorvi_ZorviP), "0",
                    "bars from a histogram peak reported as a peak-out to the bar with a setup on its side (once per "
                    "peak), n − the peak's bar; -1 when none; 0 before the first computation (after INIT and bars 1 to"
                    " 3)").markers(true, "square", "#f57c00", "peak-out", "-1,0")
            .getter(HOST_EXPORT(Zorvi_PosD), "0",
                    "1 when a divergence at highs was confirmed at this bar, else 0")
            .boolean().markers(true, "arrowDown", "#d50000", "div")
            .getter(HOST_EXPORT(Zorvi_NegD), "0",
                    "1 when a divergence at lows was confirmed at this bar, else 0")
            .boolean().markers(false, "arrowUp", "#00c853", "div")
            .getter(HOST_EXPORT(Zorvi_IsBridging), "0",
                    "1 when the divergence confirmed at this bar bridges enough swing pivots, else 0")
            .boolean().markers(false, "circle", "#6a1b9a", "bridge")
            .getter(HOST_EXPORT(Zorvi_Alert), "0",
                    "PosD or NegD: 1 when either is 1, else 0")
            .boolean().notDrawn("PosD or NegD, each drawn by its own markers")
            .getter(HOST_EXPORT(Zorvi_KXZorvival), "0",
                    "the histogram of the latest main run, or of the forming bar after a repeated CALC; a warm-up run "
                    "leaves it").histogram(1, "#26a69a")
            .getter(HOST_EXPORT(Zorvi_DivergeStart), "0",
                    "bar number of the earlier histogram peak of the divergence confirmed at this bar, as float32; 0.0"
                    " when none").partOf("Zorvi_DivergeEnd")
            .getter(HOST_EXPORT(Zorvi_DivergeEnd), "0",
                    "bar number of the later histogram peak of the divergence confirmed at this bar, as float32; 0.0 "
                    "when none").divergence("Zorvi_DivergeStart", "Zorvi_KXZorvival", "Zorvi_DeleteLastTL")
            .getter(HOST_EXPORT(Zorvi_HPeak), "0",
                    "1 when a histogram peak (the bar before) was accepted at this bar, else 0")
            .boolean().markers(true, "circle", "#546e7a", "")
            .getter(HOST_EXPORT(Zorvi_PPeak), "0",
                    "1.0 with HPeak 1, else 0.0").notDrawn("1.0 exactly where HPeak is 1, drawn there")
            .getter(HOST_EXPORT(Zorvi_DeleteLastTL), "0",
                    "1 when the trend line drawn for the previous divergence is to be removed, else 0")
            .boolean().partOf("Zorvi_DivergeEnd")
            .getter(HOST_EXPORT(Zorvi_Newbar), "0",
                    "1.0 after a CALC that computed a completed bar whose record carries its own bar number, else 0.0")
            .notDrawn("bookkeeping of the bar protocol")
            .getter(HOST_EXPORT(Zorvi_DivConfirmBar), "0",
                    "bar number at which the latest divergence counts as confirmed; kept until the next")
            .notDrawn("the bar of the latest confirmation, kept: the divergence markers show each")
            .alternativeParams("3,0,7,9,10,100,3,60,0.05,25,5,2,40,0,1")
            // 1 for a main run (and a repeated CALC), -1 during warm-up.
            .readingsDescribeBarBefore()
            .calcResults({1, -1})
            .calcReports(CalcReports::Readiness)
            .warmUp([](const NamedParams&) { return zorvi::warmUpBars(); })
            // A repeated CALC computes the forming bar's histogram only.
            .repeatedCalc(RepeatedCalc::Provisional);
    return d;
}

}  // namespace host::libraries
