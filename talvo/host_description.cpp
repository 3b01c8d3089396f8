// What the host simulator knows of talvo: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by talvo/exports.h.
#include "host/library_description.h"
#include "talvo/exports.h"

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
            .getter(HOST_EXPORT(Talvo_UpC), "0")
            .getter(HOST_EXPORT(Talvo_DownC), "0")
            .getter(HOST_EXPORT(Talvo_Lperm1), "0")
            .getter(HOST_EXPORT(Talvo_Lperm2), "0")
            .getter(HOST_EXPORT(Talvo_Lperm3), "0")
            .getter(HOST_EXPORT(Talvo_Lbuy), "0")
            .getter(HOST_EXPORT(Talvo_HPeak), "0")
            .getter(HOST_EXPORT(Talvo_V81_Lenter), "0")
            .getter(HOST_EXPORT(Talvo_Sperm1), "0")
            .getter(HOST_EXPORT(Talvo_Sperm2), "0")
            .getter(HOST_EXPORT(Talvo_Sperm3), "0")
            .getter(HOST_EXPORT(Talvo_Sbuy), "0")
            .getter(HOST_EXPORT(Talvo_LPeak), "0")
            .getter(HOST_EXPORT(Talvo_V81_Senter), "0")
            .getter(HOST_EXPORT(Talvo_FxRet), "0")
            .getter(HOST_EXPORT(Talvo_IsInitSig), "0")
            .getter(HOST_EXPORT(Talvo_TBSret), "0")
            .getter(HOST_EXPORT(Talvo_Newbar), "0")
            .getter(HOST_EXPORT(Talvo_OutsideReversal), "0")
            .getter(HOST_EXPORT(Talvo_OutsideSame), "0")
            .getter(HOST_EXPORT(Talvo_FirstSignal), "0")
            .alternativeParams("1,4,1,7,1,9,0,1,3,4,1,0,1")
            // 1 once the computed bar is past bar 42, 0 before; -1 for bars 1 and 2.
            .calcResults({1, 0, -1})
            .calcReports(CalcReports::Readiness)
            // A repeated CALC computes the forming bar provisionally.
            .repeatedCalc(RepeatedCalc::Provisional);
    return d;
}

}  // namespace host::libraries
