// Each window that paints gets a memory DC on a 32-bit top-down bitmap of its
// client size: BeginPaint hands it out, the window picture reads its pixels.
#pragma once
#include <windows.h>

#include <cstdint>

namespace host::internal {

struct PaintSurface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    const uint32_t* pixels = nullptr;  // 0x00RRGGBB, rows top first
    int width = 0;
    int height = 0;
};

// The window's surface at its client size now (made or remade as needed); false
// when GDI cannot make it.
bool SurfaceOf(HWND hwnd, PaintSurface* surface);
// Gives back a destroyed window's surface, its DC with whatever is selected and realised in it.
void ReleaseSurfaceOf(HWND hwnd);
// Fills the window's client area with its class background, as WM_ERASEBKGND does.
void EraseBackground(HWND hwnd, HDC hdc);
// The colour of a COLOR_* index.
COLORREF SystemColor(int index);

}  // namespace host::internal
