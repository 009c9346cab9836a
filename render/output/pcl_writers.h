// PCL writers, in their least form until the value cache lands: each command goes out
// as asked. Callers switch to PCL first.
#pragma once
#include <windows.h>

struct PDEV;

// ESC &a#P: the PCL print direction in degrees. TRUE.
BOOL SetPrintDirection(PDEV* pdev, INT degrees);
// The PCL colour palettes of a colour or grey job; sends nothing until the palettes land. TRUE.
BOOL SetupColorPalettes(PDEV* pdev);
