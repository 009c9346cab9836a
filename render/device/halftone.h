// The PDEV's halftone threshold matrix, built from the driver's pattern at PDEV
// creation. The matrix may be the pattern's own threshold array, which is never freed.
#pragma once
#include <windows.h>

struct PDEV;

// width x height bytes, row-major; a grey level g prints black where g < threshold.
using ThresholdMatrix = BYTE;

// FALSE when the matrix cannot be allocated (or the PDEV has no pattern), else TRUE.
BOOL SetupHalftoneMatrix(PDEV* pdev);
// Releases the matrix unless it is the pattern's own array; width and height become 0.
void FreeHalftoneMatrix(PDEV* pdev);
