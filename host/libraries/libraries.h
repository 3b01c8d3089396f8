// The description of each library the host simulator can drive.
#pragma once

#include "host/library_description.h"

namespace host {

const LibraryDescription& dunraDescription();
const LibraryDescription& fencoDescription();
const LibraryDescription& gavriDescription();
const LibraryDescription& yoltaDescription();
const LibraryDescription& ebrinDescription();

}  // namespace host
