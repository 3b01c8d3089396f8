// The gavri exports as the host binds them, declared from gavri/export_table.h.
#pragma once

#include "gavri/export_table.h"
#include "frame/export_table.h"

FRAME_DECLARE_EXPORTS(GAVRI_EXPORTS)
