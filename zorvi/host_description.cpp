// What the host simulator knows of zorvi: its exports from the export table,
// and what is not one export's.
#include "host/library_description.h"
#include "zorvi/exports.h"
#include "zorvi/zorvi.h"

namespace host::libraries {

const LibraryDescription& zorvi() {
    static const LibraryDescription d =
        Describe("zorvi")
            HOST_DESCRIBE_EXPORTS(ZORVI_EXPORTS)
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
