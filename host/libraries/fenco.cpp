/*
 * Supplies the host with a constant record of one library, whose single getter takes a bar and a
 * multiplier besides the identifier.
 */
#include "frame/export_abi.h"
#include "host/libraries/libraries.h"

namespace host {

const LibraryDescription& fencoDescription() {
    static const LibraryDescription desc{
        "fenco",
        "Fenco",
        {
            {"rangeLength", ParamType::Int, "20", "window length of the two-bar range statistics"},
            {"flag", ParamType::Bool, "0", "stored, read by no computation"},
        },
        [](void* fn, const std::vector<Value>& p, std::int32_t id) {
            using Init = std::int32_t(FRAME_CALL*)(std::int32_t, std::int32_t, std::int32_t);
            // The flag is passed as a whole int32, not narrowed to a bool, so a value such as 256
            // arrives unchanged.
            return reinterpret_cast<Init>(fn)(p[0].i, p[1].i, id);
        },
        PriceArgs::OpenHighLowClose,
        {
            {"Val", ResultType::Float, GetterArgs::BarMultiplierId, "-1"},
        },
        "0,1,2",
        false,
        "7,1",
        -1,
    };
    return desc;
}

}  // namespace host
