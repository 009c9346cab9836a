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
// Adds a record for a DC tied to a window (nothing for any other DC).
void LogDrawing(HDC hdc, DrawingRecord record);

// One drawing call of the application on a DC: when the DC draws for a window and no other
// call on this thread is under way (FillRect's own PatBlt is not a call of its own), a record
// with the DC's pen, brush, colours and font now, for the caller to fill; added when it ends.
class DrawingCall {
public:
    DrawingCall(HDC hdc, DrawingKind kind);
    ~DrawingCall();
    DrawingCall(const DrawingCall&) = delete;
    DrawingCall& operator=(const DrawingCall&) = delete;
    explicit operator bool() const { return logged_; }
    DrawingRecord* operator->() { return &record_; }

private:
    HDC hdc_;
    bool outer_;
    bool logged_ = false;
    DrawingRecord record_;
};
// The bounds of points, lower-right exclusive.
RECT PointBounds(const POINT* points, size_t count);

}  // namespace host::internal
