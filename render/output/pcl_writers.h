// PCL writers, in their least form until the value cache lands: each command goes out
// as asked. Callers switch to PCL first.
#pragma once
#include <windows.h>

struct PDEV;
struct DeviceBrush;

// ESC &a#P: the PCL print direction in degrees. TRUE.
BOOL SetPrintDirection(PDEV* pdev, INT degrees);
// The PCL colour palettes of a colour or grey job; sends nothing until the palettes land. TRUE.
BOOL SetupColorPalettes(PDEV* pdev);

// Least forms until the palette and pattern writers land; each sends nothing. TRUE.
// ESC&p#S: the PCL palette of an object, with its indices 0 (white) and 1 (black).
BOOL SelectPclPalette(PDEV* pdev, INT paletteId);
// The colour of a solid fill: the pens of a colour object, else a grey user pattern whose
// id is the colour's grey level; `select` makes it the foreground too.
BOOL SelectSolidBrushPattern(PDEV* pdev, DWORD color, BOOL select);
// A realised brush as user pattern 256 with its pens; `useMask` folds the brush's mask in,
// `twoColor` takes the colours of a two-colour brush.
BOOL DownloadBrushPattern(PDEV* pdev, const DeviceBrush* brush, BOOL useMask, BOOL twoColor);
