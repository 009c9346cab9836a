// The figures GDI makes for the application's shapes, in FIX device coordinates. Curves are four
// Bezier quarters per ellipse, counter-clockwise on the page from the right-most point (the
// default arc direction); a rectangle starts at its top-right corner and runs the same way.
#pragma once
#include <windows.h>

#include "host/gdi/engine_paths.h"

namespace host::internal {

// Each box is the figure's own: the outline passes through its corners (pixels, inclusive).
PathShape RectanglePath(const RECTL& box);
PathShape EllipsePath(const RECTL& box);
PathShape RoundRectPath(const RECTL& box, LONG width, LONG height);

// A point of the application as FIX; false when it lies beyond 27 bits.
bool ToFix(LONG x, LONG y, POINTFIX* fix);

}  // namespace host::internal
