// The yolta exports as the host binds them, declared from yolta/export_table.h.
#pragma once

#include "yolta/export_table.h"
#include "frame/export_table.h"

FRAME_DECLARE_EXPORTS(YOLTA_EXPORTS)
