// Brush fills of a region for the blits (a complex clip filled as one polygon or
// rectangle by rectangle), and the rectangle fills of the colour image senders.
#pragma once
#include <windows.h>
#include <winddi.h>

// The brush over the region whose outline is ppoClip, windowed to the rectangle clip of
// the target (pcoRect, not complex). FALSE for what the printer is not given.
BOOL FillClipPath(SURFOBJ* pso, RECTL* target, PATHOBJ* ppoClip, CLIPOBJ* pcoRect, BRUSHOBJ* pbo, POINTL* pptlBrush,
                  MIX mix);
// The same, the region given as the rectangles of a complex clip, each filled with RR.
BOOL FillClipRects(SURFOBJ* pso, RECTL* target, CLIPOBJ* pcoComplex, CLIPOBJ* pcoRect, BRUSHOBJ* pbo,
                   POINTL* pptlBrush, MIX mix);

// RR of a rectangle under the page's rotation, its size scaled by the driver (never to
// zero), in transparency mode when asked. TRUE while the job can write.
BOOL FillPatternRectangle(SURFOBJ* pso, RECTL* rect, BOOL transparent);
// RR of a size already in device units at a corner, under the page's rotation. HP-GL/2
// gives RR its x increment first: dx is the width, dy the height (negative downwards).
BOOL FillRectangleOfSize(SURFOBJ* pso, POINTL* corner, LONG dy, LONG dx);
// RR of a rectangle whose both corners are transformed to the device.
BOOL FillColorRectangle(SURFOBJ* pso, RECTL* rect);
