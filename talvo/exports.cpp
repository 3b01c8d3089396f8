// The talvo exports, defined from talvo/export_table.h: what is talvo's own
// is how INIT's arguments make the instance.
#include "talvo/exports.h"
#include "frame/export_helpers.h"
#include "frame/whole_series.h"
#include "talvo/whole_series_plan.h"
#include "talvo/talvo.h"

namespace talvo {

// The parameters repeat the ARG rows in order and end with the instance id. Neighbours often share
// a type, strideCount and stride for instance, so two swapped here or in the table would still
// compile and silently trade values. Flags arrive as bool although their rows say int32, so the
// rule that only the lowest byte of useInsideBars counts has to be applied before this call; by
// then 256 and 1 can no longer be told apart from their result.
std::unique_ptr<Talvo> build(std::int32_t swingBars, std::int32_t strideCount, std::int32_t stride,
                             std::int32_t option4, bool option5, std::int32_t option6, bool useInsideBars,
                             bool option8, std::int32_t option9, std::int32_t option10, bool option11,
                             bool longOutsideEntry, bool shortOutsideEntry, std::int32_t id) {
    // Fields are set by name, so the order of TalvoParams' members does not matter here. Values go
    // in unchecked: a strideCount of 0 is stored as it is, and stretchedPermission then answers it
    // with an endless warm-up. The defaults of 5 and 3 give it a lookback of 15 records.
    TalvoParams p;
    p.swingBars = swingBars;
    p.strideCount = strideCount;
    p.stride = stride;
    p.option4 = option4;
    p.option5 = option5;
    p.option6 = option6;
    p.useInsideBars = useInsideBars;
    p.option8 = option8;
    p.option9 = option9;
    p.option10 = option10;
    p.option11 = option11;
    p.longOutsideEntry = longOutsideEntry;
    p.shortOutsideEntry = shortOutsideEntry;
    // The caller becomes the sole owner of the new instance.
    return std::make_unique<Talvo>(id, p);
}

}  // namespace talvo

// Expands the same rows that exports.h declares, so each definition matches its declaration. It
// stands outside namespace talvo and below build, which the INIT row names together with that
// namespace.
FRAME_DEFINE_EXPORTS(TALVO_EXPORTS)
FRAME_DEFINE_WHOLE_SERIES(TALVO_EXPORTS)
