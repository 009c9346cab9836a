// A drawn page of a job file as an application draws it on a printer DC: each command one
// or two gdi32/user32 calls, at the device pixels of its sheet position.
#pragma once
#include <windows.h>

#include <vector>

#include "tools/zbn36print/job_drawing.h"
#include "tools/zbn36print/job_file.h"

// The sheet in device pixels: the DC's resolution (LOGPIXELSX/Y) and the unprintable margin
// at the sheet's left and top (PHYSICALOFFSETX/Y), where the DC's own coordinates start.
struct SheetMapping {
    int dpiX = 0;
    int dpiY = 0;
    int offsetX = 0;
    int offsetY = 0;
};

// FALSE when the DC gives no resolution.
BOOL QuerySheetMapping(HDC hdc, SheetMapping* mapping);

// 0.1 mm to pixels at `dpi`, rounded half up (toward +infinity, on both sides of 0, so a
// length maps the same wherever it lies).
LONG TenthsToPixels(LONG tenths, int dpi);
// A sheet position in the DC's coordinates.
POINT SheetToDevice(const SheetMapping& mapping, POINT tenths);
// A pen width in pixels: 0 stays 0 (the cosmetic pen); any other width is at least 1.
int PenPixels(const SheetMapping& mapping, INT tenths);

// Draws the page's commands between StartPage and EndPage, from the DC's first state (black
// cosmetic pen, white brush, alternate fill, copypen, no clip). FALSE at the first call that
// fails, naming the command's line; the objects it made are deleted either way. With `warnings`,
// a text the driver refuses is a warning there (the page goes on) rather than a failure.
BOOL DrawJobPage(HDC hdc, const SheetMapping& mapping, const JobPage& page, JobMessage* error,
                 std::vector<JobMessage>* warnings = nullptr);
