// What the host simulator knows of ebrin: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by ebrin/exports.h.
#include "ebrin/ebrin.h"
#include "ebrin/exports.h"
#include "host/library_description.h"

namespace host::libraries {

const LibraryDescription& ebrin() {
    static const LibraryDescription d =
        Describe("ebrin")
            .init(HOST_EXPORT(Ebrin_INIT),
                  {
                      param("stride", "3", "spacing in bars of the three values each smoothing step averages"),
                      param("strideCount", "5", "strides in the lookback (lookback = stride x strideCount bars)"),
                      instanceId(),
                  })
            .data(HOST_EXPORT(Ebrin_DATA))
            .calc(HOST_EXPORT(Ebrin_CALC))
            .getter(HOST_EXPORT(Ebrin_permK), "0",
                    "averaged %K of the bar computed last, rounded to float32; 0.0 before any").line(1, "#2962ff", "0")
            .getter(HOST_EXPORT(Ebrin_permD), "0",
                    "averaged %D of the bar computed last, rounded to float32; 0.0 before any").line(1, "#ff6d00", "0")
            .alternativeParams("8,10")
            // 1 when computed, 0 in warm-up, -1 for a bar with no record.
            .calcResults({1, 0, -1})
            // A price that is not above 0 or not a number is replaced by 2^-126.
            .takesNonFinitePrices()
            .calcReports(CalcReports::Readiness)
            .warmUp([](const NamedParams& p) { return ebrin::warmUpBars(p.i("stride"), p.i("strideCount")); });
    return d;
}

}  // namespace host::libraries
