// Every library's description as JSON, for tools that drive the libraries
// without restating their signatures (the Python package reads it).
#pragma once

#include <string>
#include <vector>

#include "host/library_description.h"

namespace host {

// {"libraries": [{"name", "module", "init": {...}, "data": {...},
// "calc": {...}, "getters": [...], "defaultMultipliers"}, ...]} in the
// order given; see description_json.cpp for each field.
std::string describeJson(const std::vector<const LibraryDescription*>& libraries);

}  // namespace host
