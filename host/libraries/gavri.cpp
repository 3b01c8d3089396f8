/*
 * Holds the constant record of a library that is read through nine getters, each taking only the
 * identifier. Most return an int32, but StartP and Start2P return a float32, and a wrong result
 * type here would make the host misread the returned value.
 */
#include "frame/export_abi.h"
#include "host/libraries/libraries.h"

namespace host {

const LibraryDescription& gavriDescription() {
    static const LibraryDescription desc{
        "gavri",
        "Gavri",
        {
            {"swingBars", ParamType::Int, "3", "bars a leg must count before its end is confirmed as a swing pivot"},
            {"useInsideBars", ParamType::Bool, "1", "1: inside bars extend the legs, 0: they extend none (only the lowest byte counts)"},
        },
        [](void* fn, const std::vector<Value>& p, std::int32_t id) {
            using Init = std::int32_t(FRAME_CALL*)(std::int32_t, std::int32_t, std::int32_t);
            // Both parameters travel as int32. Because only the lowest byte of useInsideBars
            // counts, 256 acts as 0 while 257 acts as 1.
            return reinterpret_cast<Init>(fn)(p[0].i, p[1].i, id);
        },
        PriceArgs::OpenHighLowClose,
        {
            {"PeakCode", ResultType::Int, GetterArgs::Id, "-1"},
            {"StartBar", ResultType::Int, GetterArgs::Id, "-1"},
            {"EndBar", ResultType::Int, GetterArgs::Id, "-1"},
            {"Start2Bar", ResultType::Int, GetterArgs::Id, "-1"},
            {"Start3Bar", ResultType::Int, GetterArgs::Id, "-1"},
            {"StartP", ResultType::Float, GetterArgs::Id, "-1"},
            {"Start2P", ResultType::Float, GetterArgs::Id, "-1"},
            {"DeleteLast", ResultType::Int, GetterArgs::Id, "0"},
            {"DeleteOld", ResultType::Int, GetterArgs::Id, "0"},
        },
        "",
        false,
        "1,0",
        -1,
    };
    return desc;
}

}  // namespace host
