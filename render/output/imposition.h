// Placement of pages on the sheet: N-up order codes, cell origins and the
// binding gutter. Minimal forms until the imposition work lands: no gutter, cells at the origin.
#pragma once
#include <windows.h>

struct PDEV;

// First page of the job: the order codes and the rotation words. TRUE.
BOOL SetupImposition(PDEV& pdev);
// Device-pixel origin of an N-up cell on the sheet; (0, 0) without N-up.
void GetNupCellOrigin(PDEV& pdev, UINT cellIndex, LONG* x, LONG* y);
// The gutter width in device pixels (0 without a gutter); renews the binding code.
INT ComputeBindingPosition(PDEV& pdev);
