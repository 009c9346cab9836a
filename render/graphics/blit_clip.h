// The page-trimmed clip every blit draws through, and the rectangle intersection of the
// per-clip-rectangle loops.
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;

// Before a blit (undo NULL): a trivial or missing caller clip becomes a clip of its own
// (DC_RECT of the target, left and right in order); any other caller clip is used and its
// bounds are copied into *save. The bounds are then trimmed to the page area in place.
// NULL, with nothing left made, when the target lies wholly outside the page area or the
// clip cannot be made (then *createFailed, when given, is TRUE).
// After the blit (undo = the clip returned before): a clip of its own is deleted, the
// caller's gets its bounds back from *save. NULL.
CLIPOBJ* SetUpBlitClip(PDEV* pdev, const RECTL* target, CLIPOBJ* pco, CLIPOBJ* undo, RECTL* save,
                       BOOL* createFailed = nullptr);

// *out = a cut to b. Where b's left (top) edge is the larger one, each given point moves
// right (down) by the difference. FALSE, with the empty rectangle at out's right-bottom
// corner, when nothing is left.
BOOL IntersectRectWithOffset(RECTL* out, const RECTL* a, const RECTL* b, POINTL* point1, POINTL* point2);
