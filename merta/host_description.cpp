// What the host simulator knows of merta: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by merta/exports.h.
#include "host/library_description.h"
#include "merta/exports.h"
#include "merta/merta.h"

namespace host::libraries {

const LibraryDescription& merta() {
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
            .getter(HOST_EXPORT(Merta_PeakOutHisto), "0",
                    "bars since an oscillator peak reported as a peak-out (once per peak: it stood above its lower "
                    "level and above 20.0 when a bar carries a setup on its side), n − the peak's bar; -1.0 when none;"
                    " 0.0 before the first computation (after INIT and bars 1 to 3)")
            .markers(true, "square", "#f57c00", "peak-out", "-1,0")
            .getter(HOST_EXPORT(Merta_PeakOutPrice), "0",
                    "bars since the side's fixed swing extreme at that report, n − the bar number its DATA gave; -1.0 "
                    "when none; 0.0 before the first computation")
            .notDrawn("bars back to the swing extreme of the peak-out marked by PeakOutHisto")
            .getter(HOST_EXPORT(Merta_PosD), "0",
                    "1 when a divergence at highs of the oscillator was confirmed at this bar, else 0")
            .boolean().markers(true, "arrowDown", "#d50000", "div")
            .getter(HOST_EXPORT(Merta_NegD), "0",
                    "1 when a divergence at lows of the oscillator was confirmed at this bar, else 0")
            .boolean().markers(false, "arrowUp", "#00c853", "div")
            .getter(HOST_EXPORT(Merta_IsBridging), "0",
                    "1 when the divergence confirmed at this bar bridges enough swing pivots, else 0")
            .boolean().markers(false, "circle", "#6a1b9a", "bridge")
            .getter(HOST_EXPORT(Merta_Alert), "0",
                    "PosD or NegD: 1 when either is 1, else 0")
            .boolean().notDrawn("PosD or NegD, each drawn by its own markers")
            .getter(HOST_EXPORT(Merta_KXMertaval), "0",
                    "the oscillator of the latest main run, or of the forming bar after a repeated CALC; a warm-up run"
                    " leaves it").line(1, "#26a69a")
            .getter(HOST_EXPORT(Merta_LocalVal), "0",
                    "the lower level of the bar computed last, negated when its oscillator is not above 0")
            .line(1, "#90a4ae")
            .getter(HOST_EXPORT(Merta_GlobalVal), "0",
                    "the upper level of the bar computed last, negated when its oscillator is not above 0")
            .line(1, "#455a64")
            .getter(HOST_EXPORT(Merta_DivergeStart), "0",
                    "bar number of the earlier oscillator peak of the divergence confirmed at this bar, as float32; "
                    "0.0 when none").partOf("Merta_DivergeEnd")
            .getter(HOST_EXPORT(Merta_DivergeEnd), "0",
                    "bar number of the later oscillator peak of the divergence confirmed at this bar, as float32; 0.0 "
                    "when none").divergence("Merta_DivergeStart", "Merta_KXMertaval", "Merta_DeleteLastTL")
            .getter(HOST_EXPORT(Merta_HPeak), "0",
                    "1 when an oscillator peak was accepted at this bar, else 0")
            .boolean().markers(true, "circle", "#546e7a", "")
            .getter(HOST_EXPORT(Merta_PPeak), "0",
                    "signed bars to the latest earlier bar with a first-engine swing event: positive when that event "
                    "ended at a high, negative at a low; kept when there is none")
            .notDrawn("signed bars to the latest swing event, kept between events")
            .getter(HOST_EXPORT(Merta_DeleteLastTL), "0",
                    "1 when the trend line drawn for the previous divergence is to be removed, else 0")
            .boolean().partOf("Merta_DivergeEnd")
            .getter(HOST_EXPORT(Merta_Newbar), "0",
                    "1.0 after a CALC that computed a completed bar whose record carries its own bar number, else 0.0")
            .notDrawn("bookkeeping of the bar protocol")
            .getter(HOST_EXPORT(Merta_DivConfirmBar), "0",
                    "bar number at which the latest divergence counts as confirmed; kept until the next")
            .notDrawn("the bar of the latest confirmation, kept: the divergence markers show each")
            .alternativeParams("3,0,7,9,10,100,3,80,0.05,25,5,2,1.5,40,3")
            // 1 for a main run (and a repeated CALC), -1 during warm-up.
            .readingsDescribeBarBefore()
            .calcResults({1, -1})
            .calcReports(CalcReports::Readiness)
            .warmUp([](const NamedParams& p) { return merta::warmUpBars(p.i("strengthMaxLength"), p.i("confirmLookback")); })
            // A repeated CALC computes the forming bar's oscillator only.
            .repeatedCalc(RepeatedCalc::Provisional);
    return d;
}

}  // namespace host::libraries
