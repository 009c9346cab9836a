// Placement of pages on the sheet: N-up order codes, cell origins and the binding
// gutter. Least forms until the imposition lands: no order codes, every cell at the
// sheet's origin, no gutter.
#pragma once
#include <windows.h>

struct PDEV;

// Run at the first page of the job; sets nothing yet. TRUE.
BOOL SetupImposition(PDEV& pdev);
// Device-pixel origin of an N-up cell on the sheet: (0, 0) for every cell yet.
void GetNupCellOrigin(PDEV& pdev, UINT cellIndex, LONG* x, LONG* y);
// The gutter width in device pixels: 0 yet, and no binding code is set.
INT ComputeBindingPosition(PDEV& pdev);
