// The zorvi exports as the host binds them, declared from zorvi/export_table.h.
#pragma once

#include "zorvi/export_table.h"
#include "frame/export_table.h"

FRAME_DECLARE_EXPORTS(ZORVI_EXPORTS)
