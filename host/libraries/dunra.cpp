/*
 * Gives the host a single constant record for one library: the INIT parameters as text defaults, a
 * lambda that calls INIT, the price order and the getters. The lambda must agree with the
 * parameter table, because values are matched by position alone.
 */
#include "frame/export_abi.h"
#include "host/libraries/libraries.h"

namespace host {

const LibraryDescription& dunraDescription() {
    static const LibraryDescription desc{
        "dunra",
        "Dunra",
        {
            {"rangeLength", ParamType::Int, "20", "window length of the two-bar range statistics"},
            {"averageLength1", ParamType::Int, "30", "length of the first close average"},
            {"averageLength2", ParamType::Int, "10", "length of the second close average; long while it is above the first"},
            {"flag", ParamType::Bool, "0", "stored, read by no computation"},
        },
        [](void* fn, const std::vector<Value>& p, std::int32_t id) {
            using Init = std::int32_t(FRAME_CALL*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
            // The untyped address regains its five-argument type here, FRAME_CALL included, since
            // a wrong calling convention would corrupt the call. No index is checked, so p must
            // hold four values in table order.
            return reinterpret_cast<Init>(fn)(p[0].i, p[1].i, p[2].i, p[3].i, id);
        },
        PriceArgs::OpenHighLowClose,
        {
            {"Warn", ResultType::Float, GetterArgs::BarMultiplierId, "-42"},
            {"Dev1", ResultType::Float, GetterArgs::BarMultiplierId, "-42"},
            {"Dev2", ResultType::Float, GetterArgs::BarMultiplierId, "-42"},
            {"Dev3", ResultType::Float, GetterArgs::BarMultiplierId, "-42"},
        },
        "1,2,3",
        false,
        "5,8,3,1",
        -1,
    };
    return desc;
}

}  // namespace host
