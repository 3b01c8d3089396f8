// The dunra exports as the host binds them, declared from dunra/export_table.h.
#pragma once

#include "dunra/export_table.h"
#include "frame/export_table.h"

FRAME_DECLARE_EXPORTS(DUNRA_EXPORTS)
