// The drawing pieces the layout painters share: masked and stepped blits, the sheet
// stretch that keeps its strips, the duplex turn marks, cell numbering and the N-up table.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "ui/controls/layout_preview.h"

// Each page count has one row per orientation. The fifth and sixth values are the cells across and
// down, and the third is 1 where these differ: two pages sit 2 by 1 in orientation 1 and 1 by 2 in
// orientation 2.
const NupGeometry NupGeometryTable[12] = {
    {1, 1, 0, 0, 1, 1, 0, 0},  {1, 2, 0, 0, 1, 1, 0, 0},  {2, 1, 1, 0, 2, 1, 0, 0},  {2, 2, 1, 0, 1, 2, 0, 0},
    {4, 1, 0, 0, 2, 2, 0, 0},  {4, 2, 0, 0, 2, 2, 0, 0},  {6, 1, 1, 0, 3, 2, 0, 0},  {6, 2, 1, 0, 2, 3, 0, 0},
    {9, 1, 0, 0, 3, 3, 0, 0},  {9, 2, 0, 0, 3, 3, 0, 0},  {16, 1, 0, 0, 4, 4, 0, 0}, {16, 2, 0, 0, 4, 4, 0, 0},
};

// Accepts a plain page count, looked up in the table, or a grid word, split into its bytes. On
// FALSE the output is left untouched, so callers must check the result.
BOOL FindNupGeometry(WORD nupGrid, WORD orientation, NupGeometry* out)
{
    // A value above 255 has a non-zero high byte, so across is at least 1. For example, 0x402
    // gives 4 across, 2 down and 8 pages. The largest product, 255 * 255 = 65025, still fits a
    // WORD. Orientation is copied through and does not swap the two numbers.
    if (nupGrid > 255) {
        const auto across = static_cast<WORD>(nupGrid >> 8);
        const auto down = static_cast<WORD>(nupGrid & 0xFF);
        if (down == 0)
            return FALSE;  // a grid word with no rows has no cells to divide into
        *out = {static_cast<WORD>(across * down), orientation, static_cast<WORD>(across != down ? 1 : 0), 0,
                across, down, 0, 0};
        return TRUE;
    }
    // Both values must match a row exactly, so a count of 3 finds nothing.
    for (const NupGeometry& row : NupGeometryTable) {
        if (row.PageCount == nupGrid && row.Orientation == orientation) {
            *out = row;
            return TRUE;
        }
    }
    return FALSE;
}

// The caller owns the returned bitmap and must delete it or hand it to a SelectedBitmap. A width
// and height of 0 keep the resource's own size, because LR_DEFAULTSIZE is not passed.
HBITMAP LoadPreviewBitmap(HMODULE module, int id, int width, int height)
{
    if (module == nullptr)
        return nullptr;
    return static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, width, height, 0));
}

// The outputs are zeroed first, so a failure reads as a 0 by 0 picture; SelectedBitmap and
// DrawBindingMarks rely on that and ignore the result.
BOOL PreviewBitmapSize(HBITMAP bitmap, int* width, int* height)
{
    BITMAP info = {};
    *width = 0;
    *height = 0;
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0)
        return FALSE;
    *width = info.bmWidth;
    *height = info.bmHeight;
    return TRUE;
}

// The last four arguments are distances from the point, not coordinates: (100, 50, 10, 5, 20, 15)
// gives the box 90, 45, 120, 65.
RECT BoxAround(int x, int y, int left, int top, int right, int bottom)
{
    return RECT{x - left, y - top, x + right, y + bottom};
}

namespace {

// A bitmap selected into a memory DC for the length of one drawing; owns both.
class SelectedBitmap {
public:
    // Takes over the bitmap even when no DC can be made, so the caller must not use or delete it
    // afterwards. Functions here that wrap their bitmap argument this way therefore free it on
    // their early returns too. A null dc() is the sign of failure.
    SelectedBitmap(HDC target, HBITMAP bitmap) : bitmap_(bitmap)
    {
        PreviewBitmapSize(bitmap_, &width_, &height_);
        if (bitmap_ != nullptr)
            dc_ = CreateCompatibleDC(target);
        if (dc_ != nullptr)
            previous_ = SelectObject(dc_, bitmap_);
    }
    ~SelectedBitmap()
    {
        if (dc_ != nullptr) {
            // The old bitmap goes back first, since a bitmap still selected into a DC cannot be
            // deleted.
            SelectObject(dc_, previous_);
            DeleteDC(dc_);
        }
        if (bitmap_ != nullptr)
            DeleteObject(bitmap_);
    }
    // A copy would delete the same DC and bitmap twice.
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    HBITMAP bitmap_;
    int width_ = 0;
    int height_ = 0;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// The mask (magenta 1, all else 0) and the image (magenta black) of a masked bitmap.
class MaskedSource {
public:
    MaskedSource(HDC source, int width, int height)
    {
        mask_ = new SelectedBitmap(source, CreateBitmap(width, height, 1, 1, nullptr));
        // The source DC already holds the colour bitmap, so a bitmap compatible with it has colour
        // as well.
        image_ = new SelectedBitmap(source, CreateCompatibleBitmap(source, width, height));
        // On failure ready_ stays FALSE and the destructor still frees both halves, so callers
        // test Ready() before drawing.
        if (mask_->dc() == nullptr || image_->dc() == nullptr)
            return;
        // A copy from colour to monochrome turns pixels of the source DC's background colour into
        // 1 and the others into 0, so magenta has to be that colour during the copy.
        const COLORREF previous = SetBkColor(source, 0xFF00FF);
        BitBlt(mask_->dc(), 0, 0, width, height, source, 0, 0, SRCCOPY);
        SetBkColor(source, previous);
        // The inverted mask makes magenta pixels black and the others white; the AND with the
        // source then fills in the colours. A red pixel ends as mask 0 and image red, a magenta
        // one as mask 1 and image black.
        BitBlt(image_->dc(), 0, 0, width, height, mask_->dc(), 0, 0, NOTSRCCOPY);
        BitBlt(image_->dc(), 0, 0, width, height, source, 0, 0, SRCAND);
        ready_ = TRUE;
    }
    ~MaskedSource()
    {
        delete image_;
        delete mask_;
    }
    MaskedSource(const MaskedSource&) = delete;
    MaskedSource& operator=(const MaskedSource&) = delete;
    BOOL Ready() const { return ready_; }
    // The AND blackens the target where the picture is opaque, then the OR adds the picture there;
    // in the other order the AND would wipe the picture out. The monochrome mask is expanded with
    // the target's text and background colours, so these must be black and white, the DC defaults.
    void Blt(HDC dc, int x, int y, int w, int h, int sx, int sy) const
    {
        BitBlt(dc, x, y, w, h, mask_->dc(), sx, sy, SRCAND);
        BitBlt(dc, x, y, w, h, image_->dc(), sx, sy, SRCPAINT);
    }
    void Stretch(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const
    {
        StretchBlt(dc, x, y, w, h, mask_->dc(), sx, sy, sw, sh, SRCAND);
        StretchBlt(dc, x, y, w, h, image_->dc(), sx, sy, sw, sh, SRCPAINT);
    }

private:
    SelectedBitmap* mask_ = nullptr;
    SelectedBitmap* image_ = nullptr;
    BOOL ready_ = FALSE;
};

// x, y, w and h are the target box relative to the sheet's corner; the s fields are the box in the
// bitmap it is taken from.
struct Piece {
    int x, y, w, h, sx, sy, sw, sh;
};

}  // namespace

// Fits a picture into the rectangle without scaling, by cutting parts out of it and keeping the
// borders that the mode asks for. The edge argument matters just in the default mode. The bitmap
// is freed here.
void MaskedBlt(HDC dc, const RECT* rect, int edge, int mode, BOOL masked, HBITMAP bitmap)
{
    SelectedBitmap source(dc, bitmap);
    const int bw = source.width(), bh = source.height();
    if (source.dc() == nullptr)
        return;
    const int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    const int W = R - L, H = B - T;
    // Unmasked drawing ANDs the top left part onto the target, so white leaves it unchanged and
    // darker pixels shade it.
    if (!masked) {
        BitBlt(dc, L, T, W, H, source.dc(), 0, 0, SRCAND);
        return;
    }
    MaskedSource pair(source.dc(), bw, bh);
    if (!pair.Ready())
        return;
    const int n = edge;
    switch (mode) {
    case 3: pair.Blt(dc, L, T, W, H, 0, 0); break;
    // Keeps the picture's right border: with W 50 and a bitmap 80 wide, 44 columns come from its
    // left and the last 6 from columns 74 to 79. Mode 5 does the same for the bottom border.
    case 4:
        pair.Blt(dc, L, T, W - 6, H, 0, 0);
        pair.Blt(dc, R - 6, T, 6, H, bw - 6, 0);
        break;
    case 5:
        pair.Blt(dc, L, T, W, H - 6, 0, 0);
        pair.Blt(dc, L, B - 6, W, 6, 0, bh - 6);
        break;
    // Modes 6 and 7 skip the picture's first 5 columns or rows.
    case 6: pair.Blt(dc, L, T, W, H, 5, 0); break;
    case 7: pair.Blt(dc, L, T, W, H, 0, 5); break;
    // Keeps the right and bottom borders, each edge + 1 pixels thick: edge 4 gives a body of W - 5
    // by H - 5 and two strips of 5. The bottom strip goes last and overlaps the lower end of the
    // right strip, except for its last column.
    default:
        pair.Blt(dc, L, T, W - n - 1, H - n - 1, 0, 0);
        pair.Blt(dc, R - n - 1, T, n + 1, H, bw - n - 1, 0);
        pair.Blt(dc, L, B - n - 1, W - 1, n + 1, 0, bh - n - 1);
        break;
    }
}

// Approximates a slanted line with short overlapping pieces: 457 advances one column at a time,
// 456 one row at a time. Other ids draw nothing, but the bitmap is still freed.
void DrawSteppedLine(HDC dc, int pieceId, const RECT* rect, int direction, HBITMAP bitmap)
{
    SelectedBitmap source(dc, bitmap);
    const int bw = source.width(), bh = source.height();
    const int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    const int w = std::abs(R - L), h = std::abs(B - T);
    if (source.dc() == nullptr || w < 1 || h < 1)
        return;
    const BOOL rising = direction == 1;
    if (pieceId == 457) {
        if (w <= 3) {
            BitBlt(dc, L, T, 3, h, source.dc(), 0, 0, SRCAND);
            return;
        }
        // The rise per column is kept in thousandths of a pixel, with 64 bits so the product
        // cannot overflow. With w 13 and h 50 the step is 5000, and ten columns of 5 rows each
        // reach y 50.
        const long long step = static_cast<long long>(h) * 1000 / (w - 3);
        long long previous = 0;
        for (int i = 0; i <= w - 4; ++i) {
            const long long y = (step * (i + 1) + 500) / 1000;
            if (rising)
                BitBlt(dc, L + i, static_cast<int>(std::max<long long>(B - y, T)), 4, static_cast<int>(y - previous),
                       source.dc(), 0, 0, SRCAND);
            else
                BitBlt(dc, L + i, static_cast<int>(T + previous), 4,
                       static_cast<int>(std::min<long long>(y, B - T) - previous), source.dc(), 0, 0, SRCAND);
            // Each piece starts where the last one ended, so rounding leaves no gaps between them.
            previous = y;
        }
        return;
    }
    // The widest run can need w bitmap columns and each run needs 4 rows, so a smaller bitmap
    // draws nothing.
    if (pieceId != 456 || bh < 4 || bw < w)
        return;
    if (h <= 3) {
        BitBlt(dc, L, T, w, 3, source.dc(), 0, 0, SRCAND);
        return;
    }
    // The same stepping with the axes exchanged: w 40 and h 11 give a step of 5000, so eight runs
    // of 5 pixels, each one row further on.
    const long long step = static_cast<long long>(w) * 1000 / (h - 3);
    long long previous = 0;
    for (int j = 0; j <= h - 4; ++j) {
        const long long x = (step * (j + 1) + 500) / 1000;
        const int y = rising ? B - j - 3 : T + j;
        BitBlt(dc, static_cast<int>(L + previous), y, static_cast<int>(x - previous), 4, source.dc(), 0, 0, SRCAND);
        previous = x;
    }
}

namespace {

// Three bands along one axis: start, the 13-pixel strip at natural size, the rest.
struct Band {
    // at and size give the place in the drawing, from and length the part of the bitmap shown
    // there.
    int at, size, from, length;
};
void ThreeBands(int extent, int bitmapExtent, Band bands[3])
{
    // Both extents should be at least 13, or the halves can turn negative. Extent 101 over a
    // bitmap of 60 gives target bands of 44, 13 and 44 taken from 23, 13 and 24 bitmap pixels; the
    // last source band absorbs the odd pixel.
    const int half = (extent - 13) / 2;
    const int source = (bitmapExtent - 13) / 2;
    bands[0] = {0, half, 0, source};
    bands[1] = {half, 13, source, 13};
    bands[2] = {half + 13, half, source + 13, bitmapExtent - source - 13};
}

// Fills the cut list for one picture id and returns how many entries are valid. A result of 0, for
// an unknown id or a sheet too small for 467 or 468, makes StretchSheetBitmap draw nothing.
int SheetPieces(int id, int W, int H, int bw, int bh, Piece pieces[6])
{
    Band bands[3];
    switch (id) {
    case 465:
        ThreeBands(H, bh, bands);
        for (int i = 0; i < 3; ++i)
            pieces[i] = {0, bands[i].at, W, bands[i].size, 0, bands[i].from, bw, bands[i].length};
        return 3;
    case 466:
        ThreeBands(W, bw, bands);
        for (int i = 0; i < 3; ++i)
            pieces[i] = {bands[i].at, 0, bands[i].size, H, bands[i].from, 0, bands[i].length, bh};
        return 3;
    case 467:
        if (H <= 20)
            return 0;
        // The first 4 rows keep their height and the rest is stretched to fill H; 468 does the
        // same with the first 4 columns.
        pieces[0] = {0, 0, W, 4, 0, 0, bw, 4};
        pieces[1] = {0, 4, W, H - 4, 0, 4, bw, bh - 4};
        return 2;
    case 468:
        if (W <= 20)
            return 0;
        pieces[0] = {0, 0, 4, H, 0, 0, 4, bh};
        pieces[1] = {4, 0, W - 4, H, 4, 0, bw - 4, bh};
        return 2;
    // Combines both cuts: three bands across, each split into a 4-pixel top strip and the body.
    // With W 101 and a bitmap 61 wide, pieces[2] copies a 13 by 4 block from x 24 to x 44
    // unscaled. The next group of ids does this with the axes exchanged.
    case 463: case 469: case 471: case 473: case 475:
        ThreeBands(W, bw, bands);
        for (int i = 0; i < 3; ++i) {
            pieces[2 * i] = {bands[i].at, 0, bands[i].size, 4, bands[i].from, 0, bands[i].length, 4};
            pieces[2 * i + 1] = {bands[i].at, 4, bands[i].size, H - 4, bands[i].from, 4, bands[i].length, bh - 4};
        }
        return 6;
    case 464: case 470: case 472: case 474: case 476:
        ThreeBands(H, bh, bands);
        for (int i = 0; i < 3; ++i) {
            pieces[2 * i] = {0, bands[i].at, 4, bands[i].size, 0, bands[i].from, 4, bands[i].length};
            pieces[2 * i + 1] = {4, bands[i].at, W - 4, bands[i].size, 4, bands[i].from, bw - 4, bands[i].length};
        }
        return 6;
    default:
        return 0;
    }
}

}  // namespace

void StretchSheetBitmap(HDC dc, int bitmapId, const RECT* rect, HBITMAP bitmap)
{
    SelectedBitmap source(dc, bitmap);
    const int bw = source.width(), bh = source.height();
    // The size ignores the rectangle's direction, but pieces are placed from left and top, so
    // these should be the smaller coordinates.
    const int W = std::abs(rect->right - rect->left), H = std::abs(rect->bottom - rect->top);
    if (source.dc() == nullptr || W < 1 || H < 1)
        return;
    Piece pieces[6];
    const int count = SheetPieces(bitmapId, W, H, bw, bh, pieces);
    if (count == 0)
        return;
    MaskedSource pair(source.dc(), bw, bh);
    if (!pair.Ready())
        return;
    for (int i = 0; i < count; ++i) {
        const Piece& p = pieces[i];
        pair.Stretch(dc, rect->left + p.x, rect->top + p.y, p.w, p.h, p.sx, p.sy, p.sw, p.sh);
    }
}

// Returns 0 for an edge without a mark, which DrawBindingMarks takes as nothing to draw.
int TurnMarkBitmapId(int turnEdge)
{
    switch (turnEdge) {
    case kTurnRight: return 492;
    case kTurnLeft: return 489;
    case kTurnTop: return 490;
    case kTurnBottom: return 491;
    default: return 0;
    }
}

// Draws in three layers: the mark, a mirrored strip of the sheet over it, and a shading stripe
// beside it. The sheet must already be on the DC, because the strip is read back from there.
void DrawBindingMarks(HMODULE module, HDC dc, int turnEdge, const RECT* sheet)
{
    const int markId = TurnMarkBitmapId(turnEdge);
    if (markId == 0)
        return;
    int w340 = 0, h340 = 0, mw = 0, mh = 0;
    // This picture is loaded just to be measured; the ratio of mark size to page size sets how far
    // the mark extends past the sheet.
    HBITMAP page = LoadPreviewBitmap(module, 340);
    PreviewBitmapSize(page, &w340, &h340);
    if (page != nullptr)
        DeleteObject(page);
    HBITMAP mark = LoadPreviewBitmap(module, markId);
    PreviewBitmapSize(mark, &mw, &mh);
    SelectedBitmap markSource(dc, mark);
    // The page picture's size scales the mark: a page of no size gives no marks.
    if (markSource.dc() == nullptr || w340 <= 0 || h340 <= 0)
        return;
    const int L = sheet->left, T = sheet->top, R = sheet->right, B = sheet->bottom;
    const BOOL sideEdge = turnEdge == kTurnRight || turnEdge == kTurnLeft;
    RECT m = {};
    if (sideEdge) {
        // With mw 30, a right mark spans R - 56 to R - 26 and a left one L + 26 to L + 56.
        m.left = turnEdge == kTurnRight ? R - 5 * mw / 3 - 6 : L + 2 * mw / 3 + 6;
        m.right = m.left + mw;
        // Scales the mark's extra height to the sheet: a mark of 120 against a page of 100 on a
        // sheet 50 high starts 10 pixels above it.
        m.top = T - static_cast<int>(static_cast<double>(mh - h340) * (B - T) / h340);
        m.bottom = B;
    } else {
        m.top = turnEdge == kTurnTop ? T + 2 * mh / 3 + 6 : B - 5 * mh / 3 - 6;
        m.bottom = m.top + mh;
        m.left = L;
        m.right = R + static_cast<int>(static_cast<double>(mw - w340) * (R - L) / w340);
    }
    TransparentBlt(dc, m.left, m.top, m.right - m.left, m.bottom - m.top, markSource.dc(), 0, 0, mw, mh, 0xFF00FF);

    RECT stripe = {};
    if (sideEdge) {
        const int k = 2 * mw / 3 + 1;
        const int sourceX = turnEdge == kTurnRight ? m.right + 1 : L + 1;
        // The negative width mirrors the copy, so the sheet's outer strip appears reversed on the
        // mark. The AND keeps the mark's dark pixels. The top and bottom case uses a negative
        // height instead.
        StretchBlt(dc, m.right - 1, m.top + 2, -k, B - T - 3, dc, sourceX, T + 1, k, B - T - 3, SRCAND);
        // The 6-pixel stripe touches the mark: with mw 30 it starts at R - 26, where a right mark
        // ends, or ends at L + 26, where a left mark starts.
        stripe.left = turnEdge == kTurnRight ? R - 2 * mw / 3 - 6 : L + 2 * mw / 3;
        stripe.right = stripe.left + 6;
        stripe.top = T;
        stripe.bottom = B;
    } else {
        const int k = 2 * mh / 3 + 1;
        const int sourceY = turnEdge == kTurnTop ? T + 1 : m.bottom + 1;
        StretchBlt(dc, m.right + 1 - (R - L), m.bottom - 1, R - L - 3, -k, dc, L + 1, sourceY, R - L - 3, k, SRCAND);
        stripe.top = turnEdge == kTurnTop ? T + 2 * mh / 3 : B - 2 * mh / 3 - 6;
        stripe.bottom = stripe.top + 6;
        stripe.left = L;
        stripe.right = R;
    }
    const int sw = stripe.right - stripe.left, sh = stripe.bottom - stripe.top;
    SelectedBitmap band(dc, LoadPreviewBitmap(module, 493, sw, sh));
    if (band.dc() != nullptr)
        BitBlt(dc, stripe.left, stripe.top, sw, sh, band.dc(), 0, 0, SRCAND);
}

// Returns the 1-based page for a zero-based cell. With 3 across and 2 down, row 1, column 0 holds
// page 4 in the default order and 2 in order 2; row 0, column 0 holds 3 in order 3 and 5 in order
// 4.
int NupCellPageNumber(const NupGeometry* geometry, int pageOrder, int row, int column)
{
    const int across = geometry->Across, down = geometry->Down;
    // With two pages the shape does not matter: orders 3 and 4 swap the pair, other orders keep
    // it.
    if (geometry->PageCount == 2) {
        const BOOL first = row == 0 && column == 0;
        if (pageOrder == 3 || pageOrder == 4)
            return first ? 2 : 1;
        return first ? 1 : 2;
    }
    switch (pageOrder) {
    case 2: return down * column + row + 1;
    case 3: return across * (row + 1) - column;
    case 4: return (across - column - 1) * down + row + 1;
    default: return across * row + column + 1;
    }
}

// Builds the id from offsets: 340 or 360, plus 10 for colour mode 0, plus 1 for orientation 2. A
// page other than the first in mode 0 and orientation 2 gives 371.
int PagePictureId(BOOL firstPage, WORD orientation, DWORD colorMode)
{
    int id = firstPage ? 340 : 360;
    if (colorMode == 0)
        id += 10;
    if (orientation == 2)
        id += 1;
    return id;
}

void StretchWholeBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h, DWORD rop)
{
    SelectedBitmap source(dc, bitmap);
    const int bw = source.width(), bh = source.height();
    if (source.dc() == nullptr)
        return;
    // COLORONCOLOR drops surplus rows and columns instead of merging their bits; the old mode is
    // restored for later drawing.
    const int previous = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, w, h, source.dc(), 0, 0, bw, bh, rop);
    SetStretchBltMode(dc, previous);
}

void DrawPageLetter(HDC dc, int x, int y, int w, int h, BOOL landscapeStyle, DWORD colorMode)
{
    // Sizes are elevenths of the page, multiplied before dividing to lose less to rounding. An
    // upright page of 110 by 154 gives a cell 30 wide and 42 high at offset 40, 28. The landscape
    // style takes the cell's height from w and its width from h.
    const int fontHeight = landscapeStyle ? 3 * w / 11 : 3 * h / 11;
    const int fontWidth = landscapeStyle ? 3 * h / 11 : 3 * w / 11;
    const int tx = landscapeStyle ? x + 2 * w / 11 : x + 4 * w / 11;
    const int ty = landscapeStyle ? y + 4 * h / 11 : y + 2 * h / 11;
    HFONT font = CreateFontW(fontHeight, fontWidth, 0, 0, 900, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN,
                             u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF");
    if (font == nullptr)
        return;
    HGDIOBJ previousFont = SelectObject(dc, font);
    // COLORREF stores blue in the high byte, so 0xFF0000 is blue.
    const COLORREF previousColour = SetTextColor(dc, colorMode == 0 ? 0x000000 : 0xFF0000);
    const RECT box = {tx, ty, tx + fontWidth, ty + fontHeight};
    ExtTextOutW(dc, tx, ty, ETO_OPAQUE | ETO_CLIPPED, &box, u"A", 1, nullptr);
    // Later mask blits on this DC expand their monochrome mask with its text colour, so the old
    // colour has to come back.
    SetTextColor(dc, previousColour);
    SelectObject(dc, previousFont);
    DeleteObject(font);
}
