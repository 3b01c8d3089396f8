// The record count of a measuring build and the export that reads it.
#include <cstdint>

#include "frame/bar_series.h"

namespace frame {
std::uint64_t recordReads = 0;
}

extern "C" std::uint64_t Counted_RecordReads() { return frame::recordReads; }
