// What the host simulator knows of dunra: INIT's parameters with their
// defaults and meanings, and the exports it calls, typed by dunra/exports.h.
#include "dunra/dunra.h"
#include "dunra/exports.h"
#include "host/library_description.h"

namespace host::libraries {

const LibraryDescription& dunra() {
    static const LibraryDescription d =
        Describe("dunra")
            .init(HOST_EXPORT(Dunra_INIT),
                  {
                      param("rangeLength", "20", "window length of the two-bar range statistics"),
                      param("averageLength1", "30", "length of the first close average"),
                      param("averageLength2", "10", "length of the second close average; long while it is above the first"),
                      flag("flag", "0", "stored, read by no computation"),
                      instanceId(),
                  })
            .data(HOST_EXPORT(Dunra_DATA))
            .calc(HOST_EXPORT(Dunra_CALC))
            .getter(HOST_EXPORT(Dunra_Warn), "-42",
                    "the warning line; -42.0 where there is no line or the line is exactly 0").overlay("#f9a825", "-42")
            .getter(HOST_EXPORT(Dunra_Dev1), "-42",
                    "the first stop line; -42.0 where there is no line").overlay("#e53935", "-42")
            .getter(HOST_EXPORT(Dunra_Dev2), "-42",
                    "the second stop line; -42.0 where there is no line").overlay("#8e24aa", "-42")
            .getter(HOST_EXPORT(Dunra_Dev3), "-42",
                    "the third stop line; -42.0 where there is no line").overlay("#1e88e5", "-42")
            .multipliers("1,2,3")
            .alternativeParams("5,8,3,1")
            .calcResults({1, -1})
            .calcReports(CalcReports::Readiness)
            .warmUp([](const NamedParams& p) { return dunra::warmUpBars(p.i("rangeLength")); });
    return d;
}

}  // namespace host::libraries
