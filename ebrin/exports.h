// The ebrin exports as the host binds them, declared from ebrin/export_table.h.
#pragma once

#include "ebrin/export_table.h"
#include "frame/export_table.h"

FRAME_DECLARE_EXPORTS(EBRIN_EXPORTS)
