// What the host simulator knows of fenco: its exports from the export table,
// and what is not one export's.
#include "fenco/exports.h"
#include "fenco/fenco.h"
#include "host/library_description.h"

namespace host::libraries {

const LibraryDescription& fenco() {
    static const LibraryDescription d =
        Describe("fenco")
            HOST_DESCRIBE_EXPORTS(FENCO_EXPORTS)
            .multipliers("0,1,2")
            .alternativeParams("7,1")
            .calcResults({1, -1})
            .calcReports(CalcReports::Readiness)
            .warmUp([](const NamedParams& p) { return fenco::warmUpBars(p.i("rangeLength")); });
    return d;
}

}  // namespace host::libraries
