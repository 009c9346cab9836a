// The input method calls the driver's edits make: a window's input context.
#pragma once
#include "windef.h"

DECLARE_HANDLE(HIMC);

// Gives hWnd the input context hIMC (NULL: none, so no input method composes in
// it) and returns the one it had. The host keeps the association only.
WINHOSTAPI HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC);
WINHOSTAPI HIMC WINAPI ImmGetContext(HWND hWnd);
WINHOSTAPI BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC hIMC);
