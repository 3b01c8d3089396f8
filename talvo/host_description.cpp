// What the host simulator knows of talvo: its exports from the export table,
// and what is not one export's.
#include "host/library_description.h"
#include "talvo/exports.h"
#include "talvo/talvo.h"

namespace host::libraries {

const LibraryDescription& talvo() {
    static const LibraryDescription d =
        Describe("talvo")
            HOST_DESCRIBE_EXPORTS(TALVO_EXPORTS)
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
