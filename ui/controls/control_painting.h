// Painting steps the picture and preview controls share.
#pragma once
#include <windows.h>

// The one-pixel sunken border of a control `width` x `height`: button shadow along the top
// and left, button highlight along the right and bottom.
void DrawSunkenBorder(HDC dc, int width, int height);

// WM_QUERYNEWPALETTE for a control drawing with `palette`: realized on the window's DC and
// the window repainted when entries changed. The number changed; 0 without a palette or DC.
LRESULT RealizeControlPalette(HWND window, HPALETTE palette);
