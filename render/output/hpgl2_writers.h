// HP-GL/2 instruction writers of the vector path. Each takes the PDEV, brings the
// printer into HP-GL/2 (unless named otherwise) and returns TRUE unless a FALSE case is
// named. The cached writers keep the last value sent in the PDEV's output state and
// leave out an instruction whose value is in force; those marked "resent" send it again
// while the page flow's resendAll is set. Most instructions carry no terminator: the
// next mnemonic ends their parameters.
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;
struct DownloadedFont;
struct DeviceFontSelection;

// --- point mapping: a surface pixel to the HP-GL/2 user unit of the page frame
// (shift margins, TransformToDevice, y flipped against the frame, page offsets).
POINTL MapToHpglPoint(const PDEV* pdev, LONG x, LONG y);

// --- lines
// LA, PW, UL and the line type of a GDI pen; NULL gives the default pen. FALSE for a
// styled geometric pen (its LA and PW may be out already).
BOOL SetLineAttributes(PDEV* pdev, const LINEATTRS* attrs);
// The pen width in millimetres as 24.8 fixed point.
LONG ConvertLineWidth(const PDEV* pdev, float width, float dpi);
// LT (resent); type 0 is "LT;".
BOOL SetLineType(PDEV* pdev, SHORT type, DWORD patternLength, WORD mode);

// --- polygons and fills
BOOL EnterPolygonMode(PDEV* pdev);   // PM0
BOOL ClosePolygonMode(PDEV* pdev);   // PM2
// FT (resent).
BOOL SetFillType(PDEV* pdev, DWORD type, DWORD option1, DWORD option2);
BOOL FillPolygon(PDEV* pdev, DWORD fillMethod);   // FP
// SV (resent).
BOOL SetScreenedVectors(PDEV* pdev, DWORD type, DWORD option);

// --- initialisation and rectangles
// IN and the job's pens, pattern, label origin and width unit, the solid line type;
// ends in PCL.
BOOL WriteHpgl2Init(PDEV* pdev);
BOOL FillRectangleRelative(PDEV* pdev, LONG dx, LONG dy);   // RR
// PU to the top-left corner, then RR of the rectangle's device size.
BOOL FillRectangle(PDEV* pdev, const RECTL* rect);

// --- points and curves
// PU of the mapped point; the point becomes the current point.
BOOL MovePenTo(PDEV* pdev, LONG x, LONG y);
BOOL SetAnchorCorner(PDEV* pdev, LONG x, LONG y);   // AC
// The three mapped points of one BZ triple; a comma before all but the first of a list.
BOOL WriteBezierPoints(PDEV* pdev, POINTL p1, POINTL p2, POINTL p3);
// The move from the current point to `point` in the encoded form of PE.
BOOL WriteEncodedPoint(PDEV* pdev, POINTL point);

// --- state
BOOL SetRotation(PDEV* pdev, DWORD degrees);   // RO, cached
// MC1 of a ROP3, cached; a stamp page draws with its own merge.
BOOL SetMergeControl(PDEV* pdev, DWORD rop3);
// ESC*b#W and the staged raster bytes; ends in PCL with the staging buffer empty.
BOOL FlushRasterData(PDEV* pdev);
// IW of a rectangle.
BOOL SetInputWindow(PDEV* pdev, const RECTL* rect);
// IW of a rectangle clip; any other clip (or none) resets the window to the page once.
BOOL SetClipWindow(PDEV* pdev, const CLIPOBJ* clip);
BOOL SetScalingPoints(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2);   // IP
BOOL SetScale(PDEV* pdev, DWORD x, DWORD y);                              // SC (resent)
BOOL SetTransparencyMode(PDEV* pdev, BOOL on);                             // TR / TR0

// --- fonts and labels. The three font writers send "SB1;" once, then SD (and its PCL
// selection unless the page is labels only) when the seven font values change.
// The selection's device font by its record; FALSE for symbol set 306 outside typefaces
// 4099 and 4101 (after sending).
BOOL SelectScalableFont(PDEV* pdev, FONTOBJ* font, STROBJ* str, const DeviceFontSelection* selection);
// A soft font by its id (FI); the scaled form adds height, style and weight.
BOOL SelectFontById(PDEV* pdev, FONTOBJ* font, STROBJ* str, const DownloadedFont* softFont);
BOOL SelectFontByIdScaled(PDEV* pdev, FONTOBJ* font, STROBJ* str, const DownloadedFont* softFont);
// LB, the text and the label terminator; *accepted = the bytes the spool took.
BOOL WriteLabel(PDEV* pdev, const BYTE* text, DWORD length, DWORD* accepted);
// DI of the font's baseline direction (a unit vector as 24.8, whole units when axis-aligned);
// FALSE when the font has no transform.
BOOL SetLabelDirectionFromXform(PDEV* pdev, FONTOBJ* font);
// DI of an angle against the current rotation.
BOOL SetLabelDirection(PDEV* pdev, DWORD degrees);
