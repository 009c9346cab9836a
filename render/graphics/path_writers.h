// GDI paths as HP-GL/2: figures as PU and polyline-encoded PE lists, curves as BZ lists,
// into the polygon buffer while PathState::Polygon is set (PM0 before the first figure,
// PM1; between figures, the caller's PM2 after the last).
#pragma once
#include <windows.h>
#include <winddi.h>

#include "render/output/output_state.h"

struct PDEV;

// The path batch by batch. A stroked one-batch rectangle of a thin solid cosmetic pen
// becomes four filled bars (its corners stay square). FALSE when a curve batch does not
// hold whole triples; a polygon this call opened is then closed (PM2).
BOOL WritePath(PDEV* pdev, PATHOBJ* ppo, XFORMOBJ* pxo, CLIPOBJ* pco, BOOL stroke);
// A region's outline, leaving out the runs of line points that cannot reach `box`.
// FALSE as WritePath for a curve batch.
BOOL WriteFillPath(PDEV* pdev, PATHOBJ* ppo, const RECTL* box);
// Each figure traced forward and back, so that its polygon has no area and EP draws the
// lines alone. FALSE for curves, for a figure longer than the path's count promises,
// and without memory; a polygon this call opened is then closed.
BOOL WritePolylineBuffered(PDEV* pdev, PATHOBJ* ppo);
// An ellipse path as a circle of radius 1 (CI1) in a frame (IP, SC0,2,0,2;) that spans
// the path's box: the caller restores the page frame after its PM2. FALSE for an empty
// path, with nothing written.
BOOL WriteEllipse(PDEV* pdev, PATHOBJ* ppo);
// The page frame of the page set-up: one user unit per device pixel.
void RestorePageFrame(PDEV* pdev);

// --- the PathState bits of the output state
bool HasPathState(const PDEV* pdev, PathState bit);
void SetPathState(PDEV* pdev, PathState bit);
void ClearPathState(PDEV* pdev, PathState bit);
