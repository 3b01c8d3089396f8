// What the host simulator knows of gavri: its exports from the export table,
// and what is not one export's.
#include "gavri/exports.h"
#include "gavri/gavri.h"
#include "host/library_description.h"

namespace host::libraries {

const LibraryDescription& gavri() {
    static const LibraryDescription d =
        Describe("gavri")
            HOST_DESCRIBE_EXPORTS(GAVRI_EXPORTS)
            .alternativeParams("1,0")
            // 1 when the bar published a swing event.
            .calcResults({1, -1})
            .calcReports(CalcReports::Prices)
            .warmUp([](const NamedParams&) { return gavri::warmUpBars(); })
            // Every CALC steps the swing engine, even for the same bar.
            .repeatedCalc(RepeatedCalc::StepsAgain);
    return d;
}

}  // namespace host::libraries
