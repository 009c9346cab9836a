// Logical palettes: their own handle family beside the GDI object table.
#pragma once
#include <windows.h>

namespace host::internal {
// True when `handle` was a live palette, now deleted.
bool DeletePaletteObject(HGDIOBJ handle);
bool IsPaletteHandle(HGDIOBJ handle);
}  // namespace host::internal
