// The whole-series entry of every library built for the target
// (frame/whole_series.h), linked in from the libraries' objects: found by
// the library's name, without loading a library file.
#pragma once

#include <string>

#include "frame/whole_series.h"

namespace batch {

struct WholeSeriesEntry {
    const char* library;
    frame::SeriesFailure (*run)(const frame::SeriesRun& run) noexcept;
};

// The entry of the library named so, or nullptr when none is built.
const WholeSeriesEntry* wholeSeriesEntry(const std::string& library);

}  // namespace batch
