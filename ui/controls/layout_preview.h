// The layout preview control: its state, its private messages, the painters and the
// drawing primitives they share. Pictures are bitmaps of the dialog resource module.
#pragma once
#include <windows.h>

// One record per control window (window slot 0, a GHND block). Values are kept as the
// messages carry them, cut to the field's width; sizes are signed 16-bit.
struct LayoutPreviewState {
    SHORT PageWidth;        // printable page in printer dots, in the page's orientation
    SHORT PageHeight;
    WORD Orientation;       // 1 portrait, 2 landscape
    SHORT PaperWidth;       // reference sheet, in the unit of OutputWidth
    SHORT PaperHeight;
    WORD NupGrid;           // pages per sheet, or a grid word: high byte across, low byte down
    DWORD FrameFlag;
    WORD PaperKind;
    WORD PageOrder;         // 0 no page numbers, 1..4
    WORD Duplex;            // 0 simplex, 1 long edge, 2 short edge
    WORD BindingEdge;       // 0 none, 1 left, 2 top, 3 right, 4 bottom
    WORD BindingMargin;     // tenths of a millimetre
    WORD LayoutMode;        // 0 N-up, 1 booklet, 2 poster
    SHORT OutputWidth;      // the sheet actually printed
    SHORT OutputHeight;
    DWORD FinishingHigh;
    WORD FinishingLow;
    WORD PosterTiles;       // 2, 4, 9 or 0xFFFF for a custom grid
    WORD PosterColumns;
    WORD PosterRows;
    DWORD PosterGuideMarks;
    DWORD PosterOverlap;
    WORD PosterOverlapWidth;      // tenths of a millimetre
    WORD PosterSheetOrientation;  // 1 or 2
    WORD BookletReversed;
    WORD BookletDouble;
    HMODULE ResourceModule;       // not owned
    DWORD ColorMode;              // 0 monochrome pictures
    DWORD BookletSubsetSheets;
    DWORD LayoutExtra;            // 1: booklet chosen by the finishing preset
};

// The control's setters (they only store) and its repaint; each returns 0.
namespace LayoutPreviewMsg {
constexpr UINT SetPageArea = 0x1117;
constexpr UINT SetOrientation = 0x1118;
constexpr UINT SetBorder = 0x1119;
constexpr UINT SetPaperSize = 0x111A;
constexpr UINT SetNup = 0x111B;
constexpr UINT Repaint = 0x111C;      // wParam non-zero: invalidate the whole client
constexpr UINT SetPaperKind = 0x111D;
constexpr UINT SetDuplex = 0x111E;
constexpr UINT SetBinding = 0x111F;
constexpr UINT SetOutputPaperSize = 0x1120;
constexpr UINT SetLayoutSelection = 0x1121;
constexpr UINT SetFinishing = 0x1122;
constexpr UINT SetPoster = 0x1126;
constexpr UINT SetPosterGuideMarks = 0x1128;
constexpr UINT SetPosterOverlap = 0x1129;
constexpr UINT SetPosterOverlapWidth = 0x112A;
constexpr UINT SetPosterSheetOrientation = 0x112B;
constexpr UINT SetBookletReversed = 0x112C;
constexpr UINT SetBookletDouble = 0x112D;
constexpr UINT SetResourceModule = 0x112E;
constexpr UINT SetColorMode = 0x112F;
constexpr UINT SetBookletSubsetSheets = 0x1130;
}  // namespace LayoutPreviewMsg

struct NupGeometry {
    WORD PageCount;
    WORD Orientation;   // 1 portrait pages, 2 landscape pages
    WORD Turned;        // 1: the sheet lies across the page orientation
    WORD Reserved1;
    WORD Across;
    WORD Down;
    WORD Reserved2;
    WORD Reserved3;
};
extern const NupGeometry NupGeometryTable[12];

// The geometry of a page count (table) or grid word for an orientation; FALSE without one
// or when a grid word has no cells.
BOOL FindNupGeometry(WORD nupGrid, WORD orientation, NupGeometry* out);

// Turn edges of DrawBindingMarks.
constexpr int kTurnRight = 0;
constexpr int kTurnLeft = 1;
constexpr int kTurnTop = 2;
constexpr int kTurnBottom = 8;

// Each takes the bitmap it is given and deletes it before returning.
void MaskedBlt(HDC dc, const RECT* rect, int edge, int mode, BOOL masked, HBITMAP bitmap);
void DrawSteppedLine(HDC dc, int pieceId, const RECT* rect, int direction, HBITMAP bitmap);
void StretchSheetBitmap(HDC dc, int bitmapId, const RECT* rect, HBITMAP bitmap);

void DrawBindingMarks(HMODULE module, HDC dc, int turnEdge, const RECT* sheet);
int NupCellPageNumber(const NupGeometry* geometry, int pageOrder, int row, int column);
// The mark bitmap of a turn edge, 0 for another edge.
int TurnMarkBitmapId(int turnEdge);

// A bitmap of the module by id (NULL without one); sized to width x height when both are non-zero.
HBITMAP LoadPreviewBitmap(HMODULE module, int id, int width = 0, int height = 0);
// The bitmap's size; FALSE (and 0 x 0) when it is none.
BOOL PreviewBitmapSize(HBITMAP bitmap, int* width, int* height);
// A whole bitmap stretched onto (x, y, w, h) with `rop` in COLORONCOLOR mode; the bitmap is deleted.
void StretchWholeBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h, DWORD rop);
// The first page's letter "A" on a picture of w x h at (x, y): portrait or landscape style.
void DrawPageLetter(HDC dc, int x, int y, int w, int h, BOOL landscapeStyle, DWORD colorMode);
// The page picture id: first page or another, by orientation and colour mode.
int PagePictureId(BOOL firstPage, WORD orientation, DWORD colorMode);
// A box of the given extents around a point: (x - left, y - top, x + right, y + bottom).
RECT BoxAround(int x, int y, int left, int top, int right, int bottom);

LONG PaintLayoutPreview(HWND window, HDC dc);
void PaintNupPreview(HWND window, HDC dc, const LayoutPreviewState* state, RECT* rect);
void PaintBookletPreview(HWND window, HDC dc, const LayoutPreviewState* state, RECT* rect);
void PaintPosterPreview(HWND window, HDC dc, const LayoutPreviewState* state, RECT* rect);
void DrawPosterGuideMarks(HWND window, HDC dc, const LayoutPreviewState* state, SHORT x0, SHORT y0, SHORT width,
                          SHORT height);
