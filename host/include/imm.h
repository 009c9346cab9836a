// The input-method context of a window, as the edits of the driver's pages detach it.
#pragma once
#include "windef.h"
#include "winnt.h"

DECLARE_HANDLE(HIMC);

// The window's previous context; a NULL context detaches the input method from the window.
WINHOSTAPI HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC);
// The window's context; NULL while it is detached (or for no window).
WINHOSTAPI HIMC WINAPI ImmGetContext(HWND hWnd);
WINHOSTAPI BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC hIMC);
