// What the host simulator knows of yolta: its exports from the export table,
// and what is not one export's.
#include "host/library_description.h"
#include "yolta/exports.h"
#include "yolta/yolta.h"

namespace host::libraries {

const LibraryDescription& yolta() {
    static const LibraryDescription d =
        Describe("yolta")
            HOST_DESCRIBE_EXPORTS(YOLTA_EXPORTS)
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
