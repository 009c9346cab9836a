// The page stamp: the watermark the UI library draws itself on the application's printer DC
// at the end of a page (text, frame, place, turn), and the geometry the job-information
// watermark draws with too. Coordinates are the DC's device units from the printable area's
// corner; every division truncates toward zero.
#pragma once
#include <windows.h>

#include <functional>

struct WatermarkParams;

// The record's text is WCHAR[64] and its face WCHAR[32], read from escape bytes: neither need
// end inside its field. A stamp's text is at most 64 characters, its glyphs at most 128.
constexpr int kStampTextChars = 64;
constexpr int kStampFaceChars = 31;
constexpr UINT kStampGlyphs = 128;

// An angle in degrees brought into -180..180 (values there are kept as they are).
INT NormaliseStampAngle(INT degrees);
// lfEscapement of an angle in -180..180: tenths of a degree, plus 1 on a multiple of 90.
LONG StampEscapement(INT degrees);

// The turn of an angle in -180..180: quadrant 'A' (below -90), 'B' (-90..-1), 'C' (0..90),
// 'D' (above 90); s and c are sine and cosine of the reduced angle times 10000.
struct StampTurn {
    char quadrant;
    LONG s;
    LONG c;
};
StampTurn TurnOf(INT degrees);
// The bounding size of a w x h box turned: (D(s*h + c*w), D(s*w + c*h)), D(x) = x / 10000.
SIZE TurnedSize(const StampTurn& turn, LONG w, LONG h);

// The text cell's run vector u (along the baseline over the width) and height vector d (top
// of the cell to its bottom), and the reference point (bottom-left of the cell) inside the
// text's turned bounding box.
struct StampCell {
    POINT u;
    POINT d;
    POINT reference;
};
StampCell CellOf(const StampTurn& turn, LONG width, LONG height, SIZE turnedText);

// The page of the DC: physical offsets and size, the margins (the larger of the offset and
// the stamp margin) from the paper edge and from the printable area, the printable size.
struct StampPage {
    LONG offX, offY;
    LONG pw, ph;
    LONG mx, my;     // MX, MY: from the paper edge
    LONG imx, imy;   // mx, my: from the printable area's edge
    LONG prw, prh;
};
StampPage ReadStampPage(HDC hdc, LONG marginX, LONG marginY);

// Placement codes 0..6 (others centred); -1 left or top, 0 centred, 1 right or bottom.
struct StampPlace {
    int horizontal;
    int vertical;
};
StampPlace PlaceOf(INT code);
constexpr INT kTiledPlacement = 7;
// The corner of a stamp of this extent moved by the offset; false when it lies wholly beyond
// one edge of the physical page.
bool PlaceStamp(const StampPage& page, StampPlace place, SIZE extent, LONG offsetX, LONG offsetY, POINT* corner);

// Each copy of the tiled text: the reference points of the lattice of the cell's vectors from
// (0, 0) whose cell meets the page rectangle (0, 0)-(pw, ph).
void ForEachTiledCell(const StampTurn& turn, const StampCell& cell, const StampPage& page,
                      const std::function<void(POINT)>& draw);

// Draws one stamp of the record; the DC's attributes, clip, font and mapping come back as
// they were. marginX and marginY are the printer's stamp margins in 1/300 inch.
void DrawPageStamp(HDC hdc, int logicalDpi, int deviceDpi, int marginX, int marginY, const WatermarkParams* params);

// value x dpi / per in device units, kept within +-2^28 so that no later sum overflows.
LONG StampUnits(LONGLONG value, int dpi, int per);
// A stamp margin in 1/300 inch as device units.
LONG ScaledMargin(INT margin, int dpi);

// The DC attributes a stamp changes (colours, alignment, background mode, mix, mapping),
// kept by SetStampAttributes and put back by RestoreStampAttributes.
struct StampDcSaved {
    COLORREF textColor;
    COLORREF bkColor;
    UINT textAlign;
    int bkMode;
    int rop2;
    int mapMode;
    SIZE windowExt;
    SIZE viewportExt;
    POINT windowOrg;
    POINT viewportOrg;
};
StampDcSaved SetStampAttributes(HDC hdc, COLORREF color);
void RestoreStampAttributes(HDC hdc, const StampDcSaved& saved);
// A TrueType-preferring font of the height (device units) and angle; face at most 31 characters.
HFONT CreateStampFont(LONG height, INT degrees, LONG weight, BYTE italic, BYTE charSet, const WCHAR* face, int faceChars);
// The text cell (width x height) in the DC's font; a tiled one is wider by a space.
SIZE MeasureStampCell(HDC hdc, const WCHAR* text, int length, bool tiled);
// The glyph indices of the text in the DC's font (GetCharacterPlacementW), at most room of them.
UINT StampGlyphs(HDC hdc, const WCHAR* text, int length, WCHAR* glyphs, UINT room);
// One copy of the glyphs at p as a filled path (no outline stroked).
void FillGlyphPath(HDC hdc, POINT p, const WCHAR* glyphs, UINT count);
// Clips the DC to the physical page (0, 0)-(pw, ph); the clip box it had, for RestoreClipBox.
RECT ClipToPage(HDC hdc, const StampPage& page);
void RestoreClipBox(HDC hdc, const RECT& kept);
// Selects the previous object back and deletes the new one (each when there is one).
void PutBack(HDC hdc, HGDIOBJ previous, HGDIOBJ made);
// Sends a bracketing escape (no input, no output) when the rendering library lists it.
void SendStampEscape(HDC hdc, DWORD escape);
