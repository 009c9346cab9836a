// The PDEV's halftone threshold matrix, made from the driver's pattern at PDEV
// creation (for now a copy of its thresholds). A matrix that is the pattern's own
// threshold array is never freed.
#pragma once
#include <windows.h>

struct PDEV;

// width x height bytes, row-major; a grey level g prints black where g < threshold.
using ThresholdMatrix = BYTE;

// FALSE when the matrix cannot be allocated (or the PDEV has no pattern), else TRUE.
BOOL SetupHalftoneMatrix(PDEV* pdev);
// Releases the matrix unless it is the pattern's own array; width and height become 0.
void FreeHalftoneMatrix(PDEV* pdev);
