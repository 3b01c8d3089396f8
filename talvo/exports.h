// The talvo exports as the host binds them, declared from talvo/export_table.h.
#pragma once

#include "talvo/export_table.h"
#include "frame/export_table.h"

FRAME_DECLARE_EXPORTS(TALVO_EXPORTS)
