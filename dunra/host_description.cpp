// What the host simulator knows of dunra: its exports from the export table,
// and what is not one export's.
#include "dunra/dunra.h"
#include "dunra/exports.h"
#include "host/library_description.h"

namespace host::libraries {

const LibraryDescription& dunra() {
    static const LibraryDescription d =
        Describe("dunra")
            HOST_DESCRIBE_EXPORTS(DUNRA_EXPORTS)
            .multipliers("1,2,3")
            .alternativeParams("5,8,3,1")
            .calcResults({1, -1})
            .calcReports(CalcReports::Readiness)
            .warmUp([](const NamedParams& p) { return dunra::warmUpBars(p.i("rangeLength")); });
    return d;
}

}  // namespace host::libraries
