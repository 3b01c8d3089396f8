// What the host simulator knows of yolta: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by yolta/exports.h.
// yolta has no getters: CALC returns the permission code.
#include "host/library_description.h"
#include "yolta/exports.h"
#include "yolta/yolta.h"

namespace host::libraries {

const LibraryDescription& yolta() {
    static const LibraryDescription d =
        Describe("yolta")
            .init(HOST_EXPORT(Yolta_INIT),
                  {
                      param("stride", "3", "spacing in bars of the three values each smoothing step averages"),
                      param("strideCount", "5", "strides in the lookback (lookback = stride x strideCount bars)"),
                      param("upperLevel", "80", "averaged %K and %D both above it (and close together): code 1"),
                      param("lowerLevel", "20", "averaged %K and %D both below it (and close together): code -1"),
                      param("maxSpread", "5", "largest distance between averaged %K and %D for codes 1 and -1"),
                      instanceId(),
                  })
            .data(HOST_EXPORT(Yolta_DATA))
            .calc(HOST_EXPORT(Yolta_CALC))
            // The permission code as a band below the price.
            .band(1)
            .alternativeParams("8,10,70,30,3")
            .nothingComputed(0)
            // The permission code; 0 in warm-up.
            .calcResults({1, -1, 2, -2, 0})
            // A price that is not above 0 or not a number is replaced by 2^-126.
            .takesNonFinitePrices()
            .calcReports(CalcReports::Prices)
            .warmUp([](const NamedParams& p) { return yolta::warmUpBars(p.i("stride"), p.i("strideCount")); });
    return d;
}

}  // namespace host::libraries
