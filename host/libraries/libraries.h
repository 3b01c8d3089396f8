// The description of each library the host simulator can drive.
#pragma once

#include "host/library_spec.h"

namespace host {

const LibrarySpec& dunraSpec();
const LibrarySpec& fencoSpec();

}  // namespace host
