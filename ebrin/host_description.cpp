// What the host simulator knows of ebrin: its exports from the export table,
// and what is not one export's.
#include "ebrin/ebrin.h"
#include "ebrin/exports.h"
#include "host/library_description.h"

namespace host::libraries {

const LibraryDescription& ebrin() {
    static const LibraryDescription d =
        Describe("ebrin")
            HOST_DESCRIBE_EXPORTS(EBRIN_EXPORTS)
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
