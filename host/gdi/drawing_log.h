// The drawing log of windows' DCs: a window's paint DC, and memory DCs made compatible with it,
// record each drawing call for the window (host::WindowDrawingLog).
#pragma once
#include <windows.h>

#include "host/testing.h"

namespace host::internal {

// Ties a DC to a window: its drawing is logged for the window (offscreen: a memory DC made
// compatible with the window's DC). NULL unties it.
void SetDcWindow(HDC hdc, HWND window, bool offscreen);
// The window a DC draws for; NULL when none.
HWND DcWindow(HDC hdc, bool* offscreen);
// BeginPaint: the window's log starts afresh.
void StartWindowLog(HWND window);
// Adds a record for a DC tied to a window (nothing for any other DC); the DC's pen, brush,
// colours and font fill the record's attribute fields.
void LogDrawing(HDC hdc, DrawingRecord record);

}  // namespace host::internal
