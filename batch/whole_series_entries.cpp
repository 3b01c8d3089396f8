// The table of whole-series entries. whole_series_libraries.inc, written by
// the build, holds SUITE_WHOLE_SERIES_LIBRARY(<name>) for each library built
// for the target, in the listed order.
#include "batch/whole_series_entries.h"

#define SUITE_WHOLE_SERIES_LIBRARY(name) FRAME_DECLARE_WHOLE_SERIES(name)
#include "whole_series_libraries.inc"
#undef SUITE_WHOLE_SERIES_LIBRARY

namespace batch {
namespace {

const WholeSeriesEntry kEntries[] = {
#define SUITE_WHOLE_SERIES_LIBRARY(name) {#name, &name::wholeSeries},
#include "whole_series_libraries.inc"
#undef SUITE_WHOLE_SERIES_LIBRARY
};

}  // namespace

const WholeSeriesEntry* wholeSeriesEntry(const std::string& library) {
    for (const WholeSeriesEntry& entry : kEntries) {
        if (library == entry.library) return &entry;
    }
    return nullptr;
}

}  // namespace batch
