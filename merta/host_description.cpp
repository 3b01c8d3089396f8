// What the host simulator knows of merta: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by merta/exports.h.
#include "host/library_description.h"
#include "merta/exports.h"

namespace host::libraries {

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The language makes the first call safe even when several threads arrive together, and
// later calls return the same object.
const LibraryDescription& merta() {
    // The order matters in two places. The parameters must follow INIT's signature, with
    // instanceId() second to last, and the getters' order becomes the column order of a run.
    // Defaults are written as text, as a user would type them. The alternative parameters hold 15
    // values for INIT's 16 arguments because the identifier is left out: the eighth, 80, is
    // confirmLookback, the fourteenth, 40, is peakOutFloor, and the closing 3 is minPeakHeight.
    // Getters named inside strings, such as Merta_DivergeEnd, are not checked by the compiler, so
    // a renamed export has to be changed there by hand.
    static const LibraryDescription d =
        Describe("merta")
            .init(HOST_EXPORT(Merta_INIT),
                  {
                      param("swingBars", "2", "bars a leg of either swing engine must count before its end is a swing pivot"),
                      flag("swingFlag", "1", "1: inside bars extend the swing legs, 0: they extend none (only the lowest byte counts)"),
                      param("param3", "0", "stored, read by no computation"),
                      param("param4", "0", "stored, read by no computation"),
                      param("strengthMinLength", "5", "shortest look-back length of the up and down strengths"),
                      param("strengthMaxLength", "30", "longest look-back length of the strengths; also bounds the warm-up"),
                      param("alignBars", "5", "bars within which a price pivot and an oscillator peak count as one event"),
                      param("confirmLookback", "40", "farthest distance in bars back to the earlier divergence setup"),
                      param("minPeakDepth", "0", "smallest relative depth an oscillator peak must show against the bar two back"),
                      param("oscillatorScale", "10", "factor applied to the smoothed strength difference"),
                      param("trendLineTolerance", "10", "percent of a bar's range (ten times that of its oscillator) a trend line may be broken by"),
                      param("peakOutDeviations", "1.5", "deviations of the absolute oscillator above its mean for the levels"),
                      param("param13", "0", "stored, read by no computation"),
                      param("peakOutFloor", "20", "fixed level the mean-plus-deviations level is paired with"),
                      instanceId(),
                      param("minPeakHeight", "0", "smallest absolute rise (in oscillator units) a peak must show"),
                  })
            .data(HOST_EXPORT(Merta_DATA))
            .calc(HOST_EXPORT(Merta_CALC))
            .getter(HOST_EXPORT(Merta_PeakOutHisto), "0").markers(true, "square", "#f57c00", "peak-out", "-1,0")
            .getter(HOST_EXPORT(Merta_PeakOutPrice), "0").notDrawn("bars back to the swing extreme of the peak-out marked by PeakOutHisto")
            .getter(HOST_EXPORT(Merta_PosD), "0").markers(true, "arrowDown", "#d50000", "div")
            .getter(HOST_EXPORT(Merta_NegD), "0").markers(false, "arrowUp", "#00c853", "div")
            .getter(HOST_EXPORT(Merta_IsBridging), "0").markers(false, "circle", "#6a1b9a", "bridge")
            .getter(HOST_EXPORT(Merta_Alert), "0").notDrawn("PosD or NegD, each drawn by its own markers")
            .getter(HOST_EXPORT(Merta_KXMertaval), "0").line(1, "#26a69a")
            .getter(HOST_EXPORT(Merta_LocalVal), "0").line(1, "#90a4ae")
            .getter(HOST_EXPORT(Merta_GlobalVal), "0").line(1, "#455a64")
            .getter(HOST_EXPORT(Merta_DivergeStart), "0").partOf("Merta_DivergeEnd")
            .getter(HOST_EXPORT(Merta_DivergeEnd), "0").divergence("Merta_DivergeStart", "Merta_KXMertaval", "Merta_DeleteLastTL")
            .getter(HOST_EXPORT(Merta_HPeak), "0").markers(true, "circle", "#546e7a", "")
            .getter(HOST_EXPORT(Merta_PPeak), "0").notDrawn("signed bars to the latest swing event, kept between events")
            .getter(HOST_EXPORT(Merta_DeleteLastTL), "0").partOf("Merta_DivergeEnd")
            .getter(HOST_EXPORT(Merta_Newbar), "0").notDrawn("bookkeeping of the bar protocol")
            .getter(HOST_EXPORT(Merta_DivConfirmBar), "0").notDrawn("the bar of the latest confirmation, kept: the divergence markers show each")
            .alternativeParams("3,0,7,9,10,100,3,80,0.05,25,5,2,1.5,40,3")
            // 1 for a main run (and a repeated CALC), -1 during warm-up.
            .readingsDescribeBarBefore()
            .calcResults({1, -1})
            .calcReports(CalcReports::Readiness)
            // A repeated CALC computes the forming bar's oscillator only.
            .repeatedCalc(RepeatedCalc::Provisional);
    // All 16 getters take only the identifier, so multipliers add no columns: one instance gives
    // 17 columns with CALC's, two give 34. The description marks readings as belonging to the bar
    // before, so those taken after bar 10 describe bar 9; toCsv() does not shift them and writes
    // them in the row of bar 10. With more than one forming step, each bar from the second on gets
    // repeated CALCs, which is where the provisional setting applies.
    return d;
}

}  // namespace host::libraries
