// What the host simulator knows of fenco: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by fenco/exports.h.
#include "fenco/exports.h"
#include "fenco/fenco.h"
#include "host/library_description.h"

namespace host::libraries {

const LibraryDescription& fenco() {
    static const LibraryDescription d =
        Describe("fenco")
            .init(HOST_EXPORT(Fenco_INIT),
                  {
                      param("rangeLength", "20", "window length of the two-bar range statistics"),
                      flag("flag", "0", "stored, read by no computation"),
                      instanceId(),
                  })
            .data(HOST_EXPORT(Fenco_DATA))
            .calc(HOST_EXPORT(Fenco_CALC))
            .getter(HOST_EXPORT(Fenco_Val), "-1",
                    "x × deviation + mean at that bar; 0 before the statistics run; -1.0 for no such bar")
            // A threshold in price units of the two-bar range, one line per multiplier.
            .line(1, "#00897b", "0")
            .multipliers("0,1,2")
            .alternativeParams("7,1")
            .calcResults({1, -1})
            .calcReports(CalcReports::Readiness)
            .warmUp([](const NamedParams& p) { return fenco::warmUpBars(p.i("rangeLength")); });
    return d;
}

}  // namespace host::libraries
