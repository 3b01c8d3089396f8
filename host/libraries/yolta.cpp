/*
 * Records for the host a library without getters, whose reading is the code CALC returns. With the
 * default levels, averaged %K 85 and %D 82 are both above 80 and 3 apart, which gives code 1; 85
 * and 92 are 7 apart, over the limit of 5, and do not.
 */
#include "frame/export_abi.h"
#include "host/libraries/libraries.h"

namespace host {

const LibraryDescription& yoltaDescription() {
    static const LibraryDescription desc{
        "yolta",
        "Yolta",
        {
            {"stride", ParamType::Int, "3", "spacing in bars of the three values each smoothing step averages"},
            {"strideCount", ParamType::Int, "5", "strides in the lookback (lookback = stride x strideCount bars)"},
            {"upperLevel", ParamType::Int, "80", "averaged %K and %D both above it (and close together): code 1"},
            {"lowerLevel", ParamType::Int, "20", "averaged %K and %D both below it (and close together): code -1"},
            {"maxSpread", ParamType::Int, "5", "largest distance between averaged %K and %D for codes 1 and -1"},
        },
        [](void* fn, const std::vector<Value>& p, std::int32_t id) {
            using Init = std::int32_t(FRAME_CALL*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                   std::int32_t, std::int32_t);
            // Five parameters in table order, then the identifier; reordering the table without
            // this call would silently swap int32 values.
            return reinterpret_cast<Init>(fn)(p[0].i, p[1].i, p[2].i, p[3].i, p[4].i, id);
        },
        PriceArgs::HighLowClose,
        {},  // no getters: CALC returns the permission code
        "",
        true,
        "8,10,70,30,3",
        0,
    };
    return desc;
}

}  // namespace host
