// The fenco exports as the host binds them, declared from fenco/export_table.h.
#pragma once

#include "fenco/export_table.h"
#include "frame/export_table.h"

FRAME_DECLARE_EXPORTS(FENCO_EXPORTS)
