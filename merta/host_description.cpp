// What the host simulator knows of merta: its exports from the export table,
// and what is not one export's.
#include "host/library_description.h"
#include "merta/exports.h"
#include "merta/merta.h"

namespace host::libraries {

const LibraryDescription& merta() {
    static const LibraryDescription d =
        Describe("merta")
            HOST_DESCRIBE_EXPORTS(MERTA_EXPORTS)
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
