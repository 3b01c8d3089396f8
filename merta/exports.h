// The merta exports as the host binds them, declared from merta/export_table.h.
#pragma once

#include "merta/export_table.h"
#include "frame/export_table.h"

FRAME_DECLARE_EXPORTS(MERTA_EXPORTS)
