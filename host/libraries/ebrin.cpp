/*
 * Builds the constant record through which the host calls this library's INIT and reads two
 * getters that need only the identifier. The default parameters give a lookback of 3 x 5 = 15
 * bars.
 */
#include "frame/export_abi.h"
#include "host/libraries/libraries.h"

namespace host {

const LibraryDescription& ebrinDescription() {
    static const LibraryDescription desc{
        "ebrin",
        "Ebrin",
        {
            {"stride", ParamType::Int, "3", "spacing in bars of the three values each smoothing step averages"},
            {"strideCount", ParamType::Int, "5", "strides in the lookback (lookback = stride x strideCount bars)"},
        },
        [](void* fn, const std::vector<Value>& p, std::int32_t id) {
            using Init = std::int32_t(FRAME_CALL*)(std::int32_t, std::int32_t, std::int32_t);
            // The identifier goes last, after both parameters; p needs at least two entries, as
            // the indexing is unchecked.
            return reinterpret_cast<Init>(fn)(p[0].i, p[1].i, id);
        },
        PriceArgs::HighLowClose,
        {
            {"permK", ResultType::Float, GetterArgs::Id, "0"},
            {"permD", ResultType::Float, GetterArgs::Id, "0"},
        },
        "",
        true,
        "8,10",
        -1,
    };
    return desc;
}

}  // namespace host
