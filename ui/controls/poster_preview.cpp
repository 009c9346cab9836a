// The poster picture: one page enlarged over a grid of sheets, with overlap bands, joint
// markers, guide marks, cut lines and the reading-order path. A size that would divide by
// zero leaves the picture out.
#include <algorithm>
#include <cstdlib>

#include "ui/controls/layout_preview.h"

namespace {

// Turns the poster settings into a small picture in two stages. PaintPosterPreview has
// ComputePoster fill one PosterLayout with pixel positions; when that returns FALSE nothing is
// drawn and the caller's rectangle keeps its value. The helpers then draw from this layout without
// changing it: x0, y0, Wp and Hp box the whole poster, px, py, iW and iH the page image centred
// with it. S and g later serve as divisors, so ComputePoster lets neither through at zero.
struct PosterLayout {
    int cw, ch;
    int columns, rows;
    int jx, jy;
    int S, g, pct;
    int x0, y0, Wp, Hp;
    int px, py, iW, iH;
    BOOL reduced;   // the printed sheet is larger than the reference
};

BOOL ComputePoster(HWND window, const LayoutPreviewState* s, PosterLayout* l)
{
    RECT client = {};
    GetClientRect(window, &client);
    l->cw = client.right;
    l->ch = client.bottom;
    l->columns = s->PosterColumns;
    l->rows = s->PosterRows;
    if (l->columns == 0 || l->rows == 0)
        return FALSE;
    const int OW = s->OutputWidth, OH = s->OutputHeight;
    int W, H;
    // W and H become the size of all sheets laid together, jx and jy the joints across and down.
    // Tiles 4 and 9 mean 2 x 2 and 3 x 3 sheets; the default is two sheets, side by side in
    // orientation 2 and stacked otherwise.
    switch (s->PosterTiles) {
    case 0xFFFF:
        l->jx = l->columns - 1;
        l->jy = l->rows - 1;
        if (s->Orientation == s->PosterSheetOrientation) {
            W = l->columns * OW;
            H = l->rows * OH;
        } else {
            W = l->columns * OH;
            H = l->rows * OW;
        }
        break;
    case 4: W = 2 * OW; H = 2 * OH; l->jx = l->jy = 1; break;
    case 9: W = 3 * OW; H = 3 * OH; l->jx = l->jy = 2; break;
    default:
        if (s->Orientation == 2) {
            W = 2 * OH; H = OW; l->jx = 1; l->jy = 0;
        } else {
            W = OH; H = 2 * OW; l->jx = 0; l->jy = 1;
        }
        break;
    }
    const int ref = s->Orientation == 2 ? s->PaperWidth : s->PaperHeight;
    if (ref <= 0)
        return FALSE;
    int Ws, Hs;
    // The longer side is pinned to ref and the other follows at the same ratio: W 4200, H 5940 and
    // ref 2970 give pct 200, Hs 2970 and Ws 2100.
    if (W > H) {
        l->pct = W * 100 / ref;
        if (l->pct <= 0)
            return FALSE;
        Ws = ref;
        Hs = H * 100 / l->pct;
    } else {
        l->pct = H * 100 / ref;
        if (l->pct <= 0)
            return FALSE;
        Hs = ref;
        Ws = W * 100 / l->pct;
    }
    const int pageW = s->PageWidth * 100 / l->pct;
    const int pageH = s->PageHeight * 100 / l->pct;
    const int room = std::min(l->cw, l->ch) - 24;
    if (room <= 0)
        return FALSE;
    // S is paper units per pixel times 100: a longest side of 2970 in a room of 110 gives 2700, so
    // 2100 units take 77 pixels.
    l->S = std::max<int>(s->PaperWidth, s->PaperHeight) * 100 / room;
    if (l->S <= 0)
        return FALSE;
    l->Wp = Ws * 100 / l->S;
    l->Hp = Hs * 100 / l->S;
    l->reduced = (s->Orientation == 1 && OH > 4200) || (s->Orientation == 2 && OW > 4200);
    if (!l->reduced) {
        // Scales the poster by the sheet's longer side against 4200: 2970 gives g 70, so 77 x 110
        // pixels become 53 x 77.
        l->g = (OW > OH ? OW : OH) * 100 / 4200;
        l->Wp = l->Wp * l->g / 100;
        l->Hp = l->Hp * l->g / 100;
    } else {
        l->g = l->pct;
    }
    const int pw = pageW * 100 / l->S, ph = pageH * 100 / l->S;
    l->x0 = (l->cw - l->Wp) / 2;
    l->y0 = (l->ch - l->Hp) / 2;
    if (pw <= 0 || ph <= 0 || l->g <= 0)
        return FALSE;
    // The smaller of the two fits, in percent, keeps the page's proportions and holds it inside
    // the poster: a 38 x 55 page on 53 x 77 gives r 139 and an image of 52 x 76.
    const SHORT r = static_cast<SHORT>(std::min(l->Wp * 100 / pw, l->Hp * 100 / ph));
    l->iW = r * pw / 100;
    l->iH = r * ph / 100;
    if (s->PosterOverlap != 0 && l->iW > 0 && l->iH > 0) {
        // The overlap passes through two percent scales, hence the 10000: width 100 with S 2700
        // and g 70 gives 5 pixels.
        const int ov = s->PosterOverlapWidth * 10000 / (l->S * l->g);
        const int a = l->iW - l->jx * ov / 2, b = l->iH - l->jy * ov / 2;
        // Adjusts the image only when one direction has more joints. If it already fills that
        // direction to within a pixel, the other side is recomputed from a and b; otherwise it
        // grows by one overlap. Equal counts, as in 2 x 2, change nothing.
        if (l->jy < l->jx) {
            if (l->Wp - l->iW < 2)
                l->iH = b * a / l->iW;
            else
                l->iW += ov;
        } else if (l->jx < l->jy) {
            if (l->Hp - l->iH < 2)
                l->iW = b * a / l->iH;
            else
                l->iH += ov;
        }
    }
    // Centred last, because the overlap step may have changed iW and iH.
    l->px = (l->cw - l->iW) / 2;
    l->py = (l->ch - l->iH) / 2;
    return TRUE;
}

// Each joint gets a band from lo to hi around it: overlap width 100, S 2700 and g 70 give v 3 and
// h 2, so it runs from -7 to 7. An overlap that rounds to zero pixels makes both ends 0 and
// nothing is drawn.
void DrawOverlapBands(HDC dc, const LayoutPreviewState* s, const PosterLayout& l)
{
    const int v = l.reduced ? s->PosterOverlapWidth * 10000 / (l.S * l.pct) : s->PosterOverlapWidth * 100 / l.S;
    const int h = 500000 / (l.S * l.g);
    const int lo = v == 0 ? 0 : -2 - h - v;
    const int hi = v == 0 ? 0 : h + v + 2;
    if (std::abs(lo) <= 2 || std::abs(hi) <= 2)
        return;
    for (int j = 1; j < l.columns; ++j) {
        // Multiplying first keeps joints from drifting: Wp 53 in 3 columns gives 17 and 35, where
        // adding 17 twice would give 34.
        const int xj = j * l.Wp / l.columns;
        const RECT band = {l.x0 + xj + lo, l.y0 + 1, l.x0 + xj + hi, l.y0 + l.Hp - 1};
        MaskedBlt(dc, &band, 0, -1, FALSE, LoadPreviewBitmap(s->ResourceModule, 455));
    }
    for (int j = 1; j < l.rows; ++j) {
        const int yj = j * l.Hp / l.rows;
        const RECT band = {l.x0 + 1, l.y0 + yj + lo, l.x0 + l.Wp - 1, l.y0 + yj + hi};
        MaskedBlt(dc, &band, 0, -1, FALSE, LoadPreviewBitmap(s->ResourceModule, 455));
    }
}

void DrawJointMarkers(HDC dc, const LayoutPreviewState* s, const PosterLayout& l)
{
    const BOOL guides = s->PosterGuideMarks != 0;
    for (int j = 1; j < l.columns; ++j) {
        const int xj = j * l.Wp / l.columns;
        const RECT marker = {l.x0 + xj - 5, l.y0, l.x0 + xj + 5, l.y0 + l.Hp};
        MaskedBlt(dc, &marker, 0, guides ? 5 : 7, TRUE, LoadPreviewBitmap(s->ResourceModule, 482));
    }
    for (int j = 1; j < l.rows; ++j) {
        const int yj = j * l.Hp / l.rows;
        const RECT marker = {l.x0, l.y0 + yj - 5, l.x0 + l.Wp, l.y0 + yj + 5};
        MaskedBlt(dc, &marker, 0, guides ? 4 : 6, TRUE, LoadPreviewBitmap(s->ResourceModule, 481));
    }
}

void DrawCutLines(HDC dc, const LayoutPreviewState* s, const PosterLayout& l)
{
    HBITMAP bitmap = LoadPreviewBitmap(s->ResourceModule, 494);
    if (bitmap == nullptr)
        return;
    HDC source = CreateCompatibleDC(dc);
    if (source != nullptr) {
        HGDIOBJ previous = SelectObject(source, bitmap);
        for (int j = 1; j < l.columns; ++j) {
            const int xj = j * l.Wp / l.columns;
            StretchBlt(dc, l.x0 + xj - 1, l.y0, 2, l.Hp, source, 0, 0, 1, 1, SRCCOPY);
        }
        for (int j = 1; j < l.rows; ++j) {
            const int yj = j * l.Hp / l.rows;
            StretchBlt(dc, l.x0, l.y0 + yj - 1, l.Wp, 2, source, 0, 0, 1, 1, SRCCOPY);
        }
        // A bitmap still selected into a DC cannot be deleted, so the previous one goes back
        // first.
        SelectObject(source, previous);
        DeleteDC(source);
    }
    DeleteObject(bitmap);
}

void DrawPiece(HDC dc, HMODULE module, int id, const RECT& box)
{
    MaskedBlt(dc, &box, 0, -1, FALSE, LoadPreviewBitmap(module, id));
}

// Joins the centres of the first and last tiles. One column gets a vertical line and one row a
// horizontal one; a grid gets lines through its first and last rows and a stepped line between
// them, while rows in the middle get none of their own.
void DrawReadingPath(HDC dc, const LayoutPreviewState* s, const PosterLayout& l)
{
    const HMODULE module = s->ResourceModule;
    if (l.columns == 1 && l.rows == 1)
        return;
    const int hw = (l.Wp / l.columns) / 2, hh = (l.Hp / l.rows) / 2;
    POINT first = {l.x0 + hw, l.y0 + hh};
    POINT last = {l.x0 + l.Wp - hw, l.y0 + l.Hp - hh};
    // Rounding can leave the two centres a pixel apart: 53 pixels in one column give 26 and 27. A
    // shared value keeps the line straight.
    if (l.columns == 1)
        first.x = last.x = l.x0 + l.Wp / 2;
    if (l.rows == 1)
        first.y = last.y = l.y0 + l.Hp / 2;
    if (l.columns == 1) {
        DrawPiece(dc, module, 457, RECT{first.x - 1, first.y, first.x + 2, last.y});
        DrawPiece(dc, module, 458, BoxAround(first.x, first.y, 4, 5, 6, 5));
        DrawPiece(dc, module, 460, BoxAround(last.x, last.y, 4, 5, 6, 5));
        return;
    }
    DrawPiece(dc, module, 456, RECT{first.x, first.y - 1, last.x, first.y + 2});
    if (l.rows > 1) {
        DrawPiece(dc, module, 456, RECT{first.x, last.y - 1, last.x, last.y + 2});
        const BOOL flat = std::abs(last.y - first.y) < std::abs(last.x - first.x);
        const int piece = flat ? 456 : 457;
        const RECT diagonal = flat ? RECT{first.x, first.y - 1, last.x, last.y + 1}
                                   : RECT{first.x, first.y + 1, last.x, last.y - 1};
        DrawSteppedLine(dc, piece, &diagonal, 1, LoadPreviewBitmap(module, piece));
    }
    DrawPiece(dc, module, 458, BoxAround(first.x, first.y, 5, 4, 5, 6));
    DrawPiece(dc, module, 462, BoxAround(last.x, last.y, 5, 4, 5, 6));
}

}  // namespace

// The order of the calls is the stacking order, so the reading path ends up on top.
void PaintPosterPreview(HWND window, HDC dc, const LayoutPreviewState* state, RECT* rect)
{
    PosterLayout l = {};
    if (!ComputePoster(window, state, &l))
        return;
    *rect = RECT{0, 0, l.cw, l.ch};
    const HMODULE module = state->ResourceModule;
    const RECT poster = {l.x0, l.y0, l.x0 + l.Wp, l.y0 + l.Hp};
    MaskedBlt(dc, &poster, 0, -1, TRUE, LoadPreviewBitmap(module, 450));
    StretchWholeBitmap(dc, LoadPreviewBitmap(module, PagePictureId(TRUE, state->Orientation, state->ColorMode)),
                       l.px + 2, l.py + 2, l.iW - 4, l.iH - 4, SRCCOPY);
    DrawPageLetter(dc, l.px, l.py, l.iW, l.iH, state->Orientation != 1, state->ColorMode);
    StretchWholeBitmap(dc, LoadPreviewBitmap(module, 495), l.px, l.py, l.iW, l.iH + 1, SRCAND);
    if (state->PosterOverlap != 0)
        DrawOverlapBands(dc, state, l);
    DrawJointMarkers(dc, state, l);
    DrawPosterGuideMarks(window, dc, state, static_cast<SHORT>(l.x0), static_cast<SHORT>(l.y0),
                         static_cast<SHORT>(l.Wp), static_cast<SHORT>(l.Hp));
    DrawCutLines(dc, state, l);
    const RECT frame = {l.px + 1, l.py + 1, l.px + l.iW - 2, l.py + l.iH - 2};
    MaskedBlt(dc, &frame, 0, -1, TRUE, LoadPreviewBitmap(module, 477));
    DrawReadingPath(dc, state, l);
}

// Marks the points where a column joint crosses a row joint, so a single row or column gets none.
// One count from 2 to 4 is enough: 6 columns by 3 rows skip the first loop, and the second draws 5
// x 2 = 10 marks.
void DrawPosterGuideMarks(HWND, HDC dc, const LayoutPreviewState* state, SHORT x0, SHORT y0, SHORT width,
                          SHORT height)
{
    if (state->PosterGuideMarks == 0)
        return;
    const int C = state->PosterColumns, R = state->PosterRows;
    auto mark = [&](int x, int y) {
        const RECT box = {x - 5, y - 5, x + 5, y + 5};
        MaskedBlt(dc, &box, 0, 3, TRUE, LoadPreviewBitmap(state->ResourceModule, 480));
    };
    if (C >= 2 && C <= 4) {
        for (int i = 1; i < C; ++i) {
            for (int k = 1; k < R; ++k)
                mark(x0 + i * width / C, y0 + k * height / R);
        }
    }
    if (R >= 2 && R <= 4) {
        for (int i = 1; i < R; ++i) {
            for (int k = 1; k < C; ++k)
                mark(x0 + k * width / C, y0 + i * height / R);
        }
    }
}
