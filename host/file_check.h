// The check of a price file before it is used: one screen on what the file
// holds (its bars, first and last time, the gaps between bars) and every
// problem a run would stop on.
#pragma once

#include <ostream>

#include "host/price_file.h"

namespace host {

// Reads the whole file (a reader opened in inspect mode) and writes the
// summary; returns false when a run over the file would stop on a problem.
bool checkFile(PriceReader& reader, std::ostream& out);

}  // namespace host
