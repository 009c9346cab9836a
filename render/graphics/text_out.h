// Device-font and bitmap text on the vector path.
#pragma once
#include <windows.h>

struct PDEV;

// Frees the page's text bitmap surface, when one was made.
void FreeTextBitmapSurface(PDEV* pdev);
