// Cached PCL writers.
#pragma once
#include <windows.h>

struct PDEV;

// ESC &a#P: the PCL print direction in degrees. TRUE.
BOOL SetPrintDirection(PDEV* pdev, INT degrees);
// The PCL colour palettes of a colour or grey job. TRUE.
BOOL SetupColorPalettes(PDEV* pdev);
