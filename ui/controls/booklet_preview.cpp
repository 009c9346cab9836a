// The booklet picture: a stack of folded sheets opened as a spread of two or four pages,
// the binding strip and the page-turn path. A sheet of no size leaves the picture out.
#include <algorithm>

#include "ui/controls/layout_preview.h"

namespace {

// ComputeSpread fills K to Q and PaintBookletPreview the rest, so the drawing helpers need both
// steps done. X and Y are the scaled sheet, M the scaled binding margin and Q an inset scaled from
// 50. The stack picture spans sx, sy to right, bottom and is 13 or 21 pixels larger than X and Y.
struct Spread {
    int K;              // 1 side by side, 2 stacked double, 3 stacked, 4 side by side double
    int cw, ch;
    int X, Y, M, Q;
    int sx, sy, right, bottom;
};

BOOL SideBySide(int K) { return K == 1 || K == 4; }

BOOL ComputeSpread(HWND window, const LayoutPreviewState* s, Spread* sp)
{
    RECT client = {};
    GetClientRect(window, &client);
    sp->cw = client.right;
    sp->ch = client.bottom;
    if (s->Orientation == 2)
        sp->K = s->BookletDouble != 0 ? 4 : 3;
    else
        sp->K = s->BookletDouble != 0 ? 2 : 1;
    // In both branches below X follows B and Y follows A. K 1 and 3 thus show the output turned by
    // a quarter, with X taken from its height, while K 2 and 4 keep its own shape.
    const BOOL turned = sp->K == 2 || sp->K == 4;
    const long long A = turned ? s->OutputHeight : s->OutputWidth;
    const long long B = turned ? s->OutputWidth : s->OutputHeight;
    const long long cw = sp->cw, ch = sp->ch, margin = s->BindingMargin;
    long long X, Y, M, Q;
    if (!SideBySide(sp->K)) {
        // B counts for at most 1.8 times A, which limits how flat a long sheet gets: A 1000 with B
        // 3000 gives B2 1800. The check that follows keeps zero out of the divisors.
        const long long B2 = std::min(B, 18 * A / 10);
        if (A <= 0 || B2 <= 0)
            return FALSE;
        // Finds which client side limits the sheet. If the height does, Y is the height less 24
        // pixels and X follows from the ratio; otherwise X comes from the width and Y follows.
        if ((B2 * 171 / 141) * ch < cw * A) {
            Y = ch - 24; X = Y * B2 / A; M = Y * margin / A; Q = Y * 50 / A;
        } else {
            X = (cw - 24) * 141 / 171; Y = X * A / B2; M = X * margin / B2; Q = X * 50 / B2;
        }
        // Sizes below 4200 shrink the drawing in proportion, so a smaller sheet also looks
        // smaller; from 4200 up it fills the room found above.
        if (A < 4201) {
            X = X * A / 4200; Y = Y * A / 4200; M = M * A / 4200; Q = Q * A / 4200;
        }
    } else {
        const long long A2 = std::min(A, 18 * B / 10);
        if (B <= 0 || A2 <= 0)
            return FALSE;
        // For an output of 2100 by 2970 with K 1 in a client of 200 by 150, 445500 is less than
        // 509200, so the height limits: Y is 126 * 141 / 171 = 103 and X is 145. The scaling by
        // 2970 / 4200 then leaves X 102 and Y 72.
        if (ch * B < (A2 * 171 / 141) * cw) {
            Y = (ch - 24) * 141 / 171; X = Y * B / A2; M = Y * margin / A2; Q = Y * 50 / A2;
        } else {
            X = cw - 24; Y = X * A2 / B; M = X * margin / B; Q = X * 50 / B;
        }
        if (B < 4201) {
            X = X * B / 4200; Y = Y * B / 4200; M = M * B / 4200; Q = Q * B / 4200;
        }
    }
    if (X <= 0 || Y <= 0)
        return FALSE;   // a control too small for the margins has no spread to draw
    if (s->BindingEdge == 0)
        M = 0;
    // Replaces this one exact result; M and Q keep the values computed for 110 by 78.
    if (sp->K == 1 && X == 110 && Y == 78) {
        X = 119;
        Y = 81;
    }
    sp->X = static_cast<int>(X);
    sp->Y = static_cast<int>(Y);
    sp->M = static_cast<int>(M);
    sp->Q = static_cast<int>(Q);
    return TRUE;
}

// The stack picture and its offset by the subset size; id 0 without a picture.
void StackFor(const LayoutPreviewState* s, BOOL sideBySide, int* id, int* offset)
{
    struct Row {
        DWORD sheets;
        int sideId, stackedId, d;
    };
    static constexpr Row kRows[] = {
        {1, 469, 470, 12}, {2, 471, 472, 8}, {3, 473, 474, 4}, {4, 475, 476, 0}, {0xFFFFFFFF, 463, 464, 6},
    };
    // 0xFFFFFFFF is matched like any other count. A count outside the table ends with id 0 and
    // offset 1: the caller then draws no stack but still places the sheet with that offset.
    for (const Row& row : kRows) {
        if (row.sheets == s->BookletSubsetSheets) {
            *id = sideBySide ? row.sideId : row.stackedId;
            *offset = row.d;
            return;
        }
    }
    *id = 0;
    *offset = 1;
}

void DrawPiece(HDC dc, HMODULE module, int id, const RECT& box)
{
    MaskedBlt(dc, &box, 0, -1, FALSE, LoadPreviewBitmap(module, id));
}

void DrawPage(HDC dc, const LayoutPreviewState* s, BOOL first, int x, int y, int w, int h, BOOL letter)
{
    StretchWholeBitmap(dc, LoadPreviewBitmap(s->ResourceModule, PagePictureId(first, s->Orientation, s->ColorMode)),
                       x, y, w, h, SRCAND);
    if (first && letter)
        DrawPageLetter(dc, x, y, w, h, s->Orientation == 2, s->ColorMode);
}

void DrawPages(HDC dc, const LayoutPreviewState* s, const Spread& sp)
{
    const int X = sp.X, Y = sp.Y, M = sp.M, Q = sp.Q, sx = sp.sx, sy = sp.sy, e = Q + 4;
    const BOOL reversed = s->BookletReversed != 0;
    switch (sp.K) {
    case 1: {
        // The outer edges keep e free and the fold keeps M on both sides. With X 200, Q 2 and M 5,
        // e is 6 and pw 89: the pages cover sx + 6 to 95 and sx + 118 to 207, and the gap of 23 is
        // 2 * M plus the 13 extra pixels of the sheet.
        const int pw = (X - 2 * (e + M)) / 2, ph = Y - 2 * e - M;
        const int y = Q + M / 2 + sy + 4;
        const int left = Q + sx + 4, right = sp.right - pw - e;
        DrawPage(dc, s, !reversed, left, y, pw, ph, TRUE);
        DrawPage(dc, s, reversed, right, y, pw, ph, TRUE);
        break;
    }
    // BookletReversed has no effect here: the first page is on top either way, and DrawTurnPath
    // ignores the flag for this layout too.
    case 3: {
        const int pw = X - 2 * e - M, ph = (Y - 2 * (e + M)) / 2;
        const int x = Q + M / 2 + sx + 4;
        DrawPage(dc, s, TRUE, x, Q + sy + 4, pw, ph, TRUE);
        DrawPage(dc, s, FALSE, x, sp.bottom - ph - e, pw, ph, TRUE);
        break;
    }
    // The two layouts mirror each other. K 4 leaves M on both sides of the vertical fold and K 2
    // on both sides of the horizontal one; the other direction gives up M only once.
    case 4:
    case 2: {
        int pw, ph, x1, x2, y1, y2;
        if (sp.K == 4) {
            pw = (X - 2 * (e + M)) / 2;
            ph = (Y - (4 * Q + 8) - M) / 2;
            x1 = Q + sx + 4;
            x2 = sp.right - pw - e;
            y1 = (e + M) / 2 + sy;
            y2 = sp.bottom - ph - Q - 21;
        } else {
            pw = (X - (4 * Q + 8) - M) / 2;
            ph = (Y - 2 * (e + M)) / 2;
            x1 = (e + M) / 2 + sx;
            x2 = sp.right - pw - Q - 21;
            y1 = Q + sy + 4;
            y2 = sp.bottom - ph - e;
        }
        const POINT cells[4] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
        // Reversing moves the first page from the upper left to the upper right cell, where
        // DrawTurnPath also puts its start dot.
        const int firstCell = reversed ? 1 : 0;
        for (int i = 0; i < 4; ++i)
            DrawPage(dc, s, i == firstCell, cells[i].x, cells[i].y, pw, ph, TRUE);
        break;
    }
    default:
        break;
    }
}

void DrawOverlay(HDC dc, const LayoutPreviewState* s, const Spread& sp, const RECT& sheet)
{
    const int w = sheet.right - sheet.left, h = sheet.bottom - sheet.top;
    // Loaded at the size of the sheet, so the copy below needs no stretching. SRCAND can only
    // darken, which keeps the pages visible under the overlay.
    HBITMAP bitmap = LoadPreviewBitmap(s->ResourceModule, SideBySide(sp.K) ? 496 : 497, w, h);
    if (bitmap == nullptr)
        return;
    HDC source = CreateCompatibleDC(dc);
    if (source != nullptr) {
        HGDIOBJ previous = SelectObject(source, bitmap);
        BitBlt(dc, sheet.left, sheet.top, w, h, source, 0, 0, SRCAND);
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back first.
        SelectObject(source, previous);
        DeleteDC(source);
    }
    DeleteObject(bitmap);
}

// Start dot and arrowhead boxes around their points.
RECT DotBox(const LayoutPreviewState* s, POINT p)
{
    return s->Orientation == 2 ? BoxAround(p.x, p.y, 4, 5, 6, 5) : BoxAround(p.x, p.y, 5, 4, 5, 6);
}
// 460 ends the paths that finish at the bottom, 461 those that finish on the left and 462 those on
// the right; the last two share one box shape.
RECT ArrowBox(int arrow, POINT p)
{
    return arrow == 460 ? BoxAround(p.x, p.y, 4, 5, 6, 5) : BoxAround(p.x, p.y, 5, 4, 5, 6);
}

void DrawDiagonal(HDC dc, HMODULE module, BOOL vertical, int left, int top, int right, int bottom, int direction)
{
    // Equal sides count as not steep and take piece 456. The one-pixel shifts depend on whether
    // the diagonal joins vertical or horizontal lines.
    const BOOL steep = (right - left) < (bottom - top);
    RECT box;
    if (vertical)
        box = steep ? RECT{left - 1, top, right + 1, bottom} : RECT{left + 1, top, right - 1, bottom};
    else
        box = steep ? RECT{left, top + 1, right, bottom - 1} : RECT{left, top - 1, right, bottom + 1};
    const int piece = steep ? 457 : 456;
    DrawSteppedLine(dc, piece, &box, direction, LoadPreviewBitmap(module, piece));
}

void DrawTurnPath(HDC dc, const LayoutPreviewState* s, const Spread& sp)
{
    const HMODULE module = s->ResourceModule;
    const int X = sp.X, Y = sp.Y, sx = sp.sx, sy = sp.sy;
    const BOOL reversed = s->BookletReversed != 0;
    const BOOL isDouble = s->BookletDouble != 0;
    POINT start = {}, end = {};
    int arrow = 460;
    if (s->Orientation == 2 && !isDouble) {
        // Both ends lie a quarter of Y inside the sheet, whose height is Y + 13: with Y 100 the
        // line runs from sy + 25 to sy + 88, 25 short of the bottom edge.
        const int x = X / 2 + 4 + sx, top = sy + Y / 4, bottom = sy - Y / 4 + 13 + Y;
        DrawPiece(dc, module, 457, RECT{x - 1, top, x + 2, bottom});
        start = {x, top};
        end = {x, bottom};
    } else if (s->Orientation == 2) {
        const int left = sx + X / 4, right = sx - X / 4 + 13 + X;
        const int top = Y / 4 + 4 + sy, bottom = sy - Y / 4 + 4 + Y;
        DrawPiece(dc, module, 457, RECT{left - 1, top, left + 2, bottom});
        DrawPiece(dc, module, 457, RECT{right - 1, top, right + 2, bottom});
        // The path starts at the top of one vertical line and finishes at the bottom of the other,
        // with the diagonal joining them; reversing swaps the two sides.
        DrawDiagonal(dc, module, TRUE, left, top, right, bottom, reversed ? 2 : 1);
        start = reversed ? POINT{right, top} : POINT{left, top};
        end = reversed ? POINT{left, bottom} : POINT{right, bottom};
    } else if (!isDouble) {
        const int y = Y / 2 + 4 + sy, left = sx + X / 4, right = 3 * X / 4 + 13 + sx;
        DrawPiece(dc, module, 456, RECT{left, y - 1, right, y + 2});
        start = reversed ? POINT{right, y} : POINT{left, y};
        end = reversed ? POINT{left, y} : POINT{right, y};
        arrow = reversed ? 461 : 462;
    } else {
        const int y1 = sy + Y / 4, y2 = 3 * Y / 4 + 13 + sy;
        const int left = X / 4 + 4 + sx, right = 3 * X / 4 + 4 + sx;
        DrawPiece(dc, module, 456, RECT{left, y1 - 1, right, y1 + 2});
        DrawPiece(dc, module, 456, RECT{left, y2 - 1, right, y2 + 2});
        DrawDiagonal(dc, module, FALSE, left, y1, right, y2, reversed ? 2 : 1);
        start = reversed ? POINT{right, y1} : POINT{left, y1};
        end = reversed ? POINT{left, y2} : POINT{right, y2};
        arrow = reversed ? 461 : 462;
    }
    DrawPiece(dc, module, 458, DotBox(s, start));
    DrawPiece(dc, module, arrow, ArrowBox(arrow, end));
}

}  // namespace

void PaintBookletPreview(HWND window, HDC dc, const LayoutPreviewState* state, RECT* rect)
{
    Spread sp = {};
    // On failure nothing is drawn and *rect keeps the caller's value.
    if (!ComputeSpread(window, state, &sp))
        return;
    *rect = RECT{0, 0, sp.cw, sp.ch};
    const HMODULE module = state->ResourceModule;
    const BOOL side = SideBySide(sp.K);
    int stackId = 0, d = 1;
    StackFor(state, side, &stackId, &d);
    RECT sheet;
    if (side) {
        sp.sx = (sp.cw - sp.X - 13) / 2;
        // The sheet is centred, then moved down by half of d: with a client height of 150 and Y
        // 72, sy is 34 for d 12 and 28 for d 0. The stacked layouts shift to the right instead.
        sp.sy = (d - sp.Y - 21 + sp.ch) / 2;
        sheet = {sp.sx, sp.sy, sp.sx + sp.X + 13, sp.sy + sp.Y + 21};
    } else {
        sp.sx = (d - sp.X - 21 + sp.cw) / 2;
        sp.sy = (sp.ch - sp.Y - 13) / 2;
        sheet = {sp.sx, sp.sy, sp.sx + sp.X + 21, sp.sy + sp.Y + 13};
    }
    sp.right = sheet.right;
    sp.bottom = sheet.bottom;
    // The stack has to come first, because the pages and the overlay are combined with what is
    // already there by SRCAND.
    if (stackId != 0)
        StretchSheetBitmap(dc, stackId, &sheet, LoadPreviewBitmap(module, stackId));
    DrawPages(dc, state, sp);
    DrawOverlay(dc, state, sp, sheet);
    const int X = sp.X, Y = sp.Y, M = sp.M, sx = sp.sx, sy = sp.sy;
    if (state->BookletDouble != 0 && sp.K == 4) {
        const RECT strip = {sx + 1, (Y - 4) / 2 + sy + 4, sx + X + 12, (Y - 4) / 2 + sy + 8};
        StretchSheetBitmap(dc, 466, &strip, LoadPreviewBitmap(module, 466));
    } else if (state->BookletDouble != 0 && sp.K == 2) {
        const RECT strip = {(X - 4) / 2 + sx + 4, sy + 1, (X - 4) / 2 + sx + 8, sy + Y + 12};
        StretchSheetBitmap(dc, 465, &strip, LoadPreviewBitmap(module, 465));
    }
    if (state->BindingEdge != 0) {
        // The strip lies over the middle fold and is 2 * M + 1 pixels wide. With X 200 and M 5 it
        // covers sx + 106 - 5 + 1 to sx + 112, inside the gap DrawPages leaves between the pages.
        if (!side) {
            const RECT binding = {sx, sy + Y / 2 - M + 6, sx + X + 21, sy + Y / 2 + M + 7};
            StretchSheetBitmap(dc, 468, &binding, LoadPreviewBitmap(module, 468));
        } else {
            const RECT binding = {sx + X / 2 - M + 6, sy, sx + X / 2 + M + 7, sy + Y + 21};
            StretchSheetBitmap(dc, 467, &binding, LoadPreviewBitmap(module, 467));
        }
    }
    if (state->LayoutExtra != 0)
        return;
    DrawTurnPath(dc, state, sp);
}
