// Least bodies of the custom controls' window procedures; ui/README.md lists them.
#include "ui/controls/preview_controls.h"

LRESULT CALLBACK LayoutPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}
