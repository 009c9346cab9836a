// The PDEV's halftone threshold matrix, made at PDEV creation from the driver's pattern,
// its tone curve and the brightness and contrast settings, and the dither patterns of
// solid colours cut from it. A matrix that is the pattern's own threshold array is never
// freed.
#pragma once
#include <windows.h>

struct PDEV;

// width x height bytes, row-major; a grey level g prints black where g < threshold.
using ThresholdMatrix = BYTE;

// Rotation codes of BuildThresholdMatrix.
constexpr DWORD kMatrixUpright = 0;
constexpr DWORD kMatrixTurned = 2;   // source row i -> column h - 1 - i, source column j -> row j

// FALSE when the matrix cannot be allocated (or the PDEV has no pattern), else TRUE.
// The pattern is doubled along its rows at 1200 dpi with resolution-mode bit 0, and
// turned on a landscape page (the matrix then has the source's height as its width).
BOOL SetupHalftoneMatrix(PDEV* pdev);
// Releases the matrix unless it is the pattern's own array; width and height become 0.
void FreeHalftoneMatrix(PDEV* pdev);

// Fills the destination with levels 1..255 from brightness (0..255), contrast (0..255) and
// the tone curve: a source cell takes the first level whose curve value reaches it. Nothing
// is done for a contrast or brightness above 255, a missing pointer, or a destination
// smaller than the source as placed by the rotation.
void BuildThresholdMatrix(DWORD brightness, DWORD contrast, const BYTE* toneCurve, DWORD sourceWidth,
                          DWORD sourceHeight, const BYTE* source, DWORD destWidth, DWORD destHeight,
                          ThresholdMatrix* dest, BOOL invert, DWORD rotation);

// The grey level (0 black .. 255 white) the dither patterns use for 0x00BBGGRR.
BYTE DitherGrey(DWORD rgb);
