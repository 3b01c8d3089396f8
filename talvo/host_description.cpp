// What the host simulator knows of talvo: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by talvo/exports.h.
#include "host/library_description.h"
#include "talvo/exports.h"
#include "talvo/talvo.h"

namespace host::libraries {

const LibraryDescription& talvo() {
    static const LibraryDescription d =
        Describe("talvo")
            .init(HOST_EXPORT(Talvo_INIT),
                  {
                      param("swingBars", "3", "bars a swing leg must count before its end is confirmed as a pivot"),
                      param("strideCount", "5", "strides in the stretched stochastic's lookback (at least 1); also in the HPeak and LPeak reach"),
                      param("stride", "3", "spacing in records of the stretched stochastic's smoothing partners (at least 1)"),
                      param("option4", "0", "stored, read by no computation"),
                      flag("option5", "0", "stored, read by no computation"),
                      param("option6", "0", "stored, read by no computation"),
                      flag("useInsideBars", "1", "1: inside bars extend the swing legs and count as up or down moves by their colour (only the lowest byte counts)"),
                      flag("option8", "0", "stored, read by no computation"),
                      param("option9", "0", "stored, read by no computation"),
                      param("option10", "0", "stored, read by no computation"),
                      flag("option11", "0", "stored, read by no computation"),
                      flag("longOutsideEntry", "1", "1: an outside bar at a swing pivot may raise a long entry"),
                      flag("shortOutsideEntry", "1", "1: an outside bar at a swing pivot may raise a short entry"),
                      instanceId(),
                  })
            .data(HOST_EXPORT(Talvo_DATA))
            .calc(HOST_EXPORT(Talvo_CALC))
            .getter(HOST_EXPORT(Talvo_UpC), "0",
                    "the bar's up flag: 1 when it closed above its open, else 0").boolean().histogram(3, "#66bb6a")
            .getter(HOST_EXPORT(Talvo_DownC), "0",
                    "the bar's down flag: 1 when it closed at or below its open, else 0")
            .boolean().histogram(3, "#ef5350")
            .getter(HOST_EXPORT(Talvo_Lperm1), "0",
                    "an up vote with long permission of the stretched stochastic").boolean().histogram(2, "#1b5e20")
            .getter(HOST_EXPORT(Talvo_Lperm2), "0",
                    "an up vote without long permission of the stretched stochastic").boolean().histogram(2, "#81c784")
            .getter(HOST_EXPORT(Talvo_Lperm3), "0",
                    "always 0").boolean().notDrawn("always 0")
            .getter(HOST_EXPORT(Talvo_Lbuy), "0",
                    "long buy signal (final computations only)").boolean().markers(false, "arrowUp", "#00c853", "")
            .getter(HOST_EXPORT(Talvo_HPeak), "0",
                    "float32 bars back to the nearest high-side swing mark, -42.0 when none lies within L + 23 bars; "
                    "counted between records, so never negative otherwise, after going back too")
            .line(1, "#d84315", "-42")
            .getter(HOST_EXPORT(Talvo_V81_Lenter), "0",
                    "1 at a first long entry: the first long buy since a low-side swing mark, else 0")
            .boolean().markers(false, "square", "#1b5e20", "long")
            .getter(HOST_EXPORT(Talvo_Sperm1), "0",
                    "a down vote with short permission of the stretched stochastic").boolean().histogram(2, "#b71c1c")
            .getter(HOST_EXPORT(Talvo_Sperm2), "0",
                    "a down vote without short permission of the stretched stochastic")
            .boolean().histogram(2, "#e57373")
            .getter(HOST_EXPORT(Talvo_Sperm3), "0",
                    "always 0").boolean().notDrawn("always 0")
            .getter(HOST_EXPORT(Talvo_Sbuy), "0",
                    "short buy signal (final computations only)").boolean().markers(true, "arrowDown", "#d50000", "")
            .getter(HOST_EXPORT(Talvo_LPeak), "0",
                    "float32 bars back to the nearest low-side swing mark, -42.0 when none lies within L + 23 bars; "
                    "counted between records, so never negative otherwise, after going back too")
            .line(1, "#1565c0", "-42")
            .getter(HOST_EXPORT(Talvo_V81_Senter), "0",
                    "1 at a first short entry: the first short buy since a high-side swing mark, else 0")
            .boolean().markers(true, "square", "#b71c1c", "short")
            .getter(HOST_EXPORT(Talvo_FxRet), "0",
                    "always 0.0").notDrawn("always 0")
            .getter(HOST_EXPORT(Talvo_IsInitSig), "0",
                    "always 0").boolean().notDrawn("always 0")
            .getter(HOST_EXPORT(Talvo_TBSret), "0",
                    "always 0").boolean().notDrawn("always 0")
            .getter(HOST_EXPORT(Talvo_Newbar), "0",
                    "1 when the latest computing CALC completed a bar")
            .boolean().notDrawn("bookkeeping of the bar protocol")
            .getter(HOST_EXPORT(Talvo_OutsideReversal), "0",
                    "the bar engulfs a swing-pivot bar and closes against the pivot's side")
            .boolean().markers(true, "circle", "#6d4c41", "")
            .getter(HOST_EXPORT(Talvo_OutsideSame), "0",
                    "the bar engulfs a swing-pivot bar and closes with the pivot's side")
            .boolean().markers(false, "circle", "#8d6e63", "")
            .getter(HOST_EXPORT(Talvo_FirstSignal), "0",
                    "the pivot behind the latest first entry was a new extreme; kept between first entries")
            .boolean().notDrawn("qualifies the latest first entry, kept between entries")
            .alternativeParams("1,4,1,7,1,9,0,1,3,4,1,0,1")
            // 1 once the computed bar is past bar 42, 0 before; -1 for bars 1 and 2.
            .readingsDescribeBarBefore()
            .calcResults({1, 0, -1})
            .calcReports(CalcReports::Readiness)
            .warmUp([](const NamedParams&) { return talvo::warmUpBars(); })
            // A repeated CALC computes the forming bar provisionally.
            .repeatedCalc(RepeatedCalc::Provisional);
    return d;
}

}  // namespace host::libraries
