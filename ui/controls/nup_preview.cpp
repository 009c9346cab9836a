// The N-up picture: one sheet with its grid of page pictures, page numbers, the page-order
// path, the binding margin and the duplex turn marks. Sizes come from the state; every one
// that divides is checked first, and a picture that cannot be sized is not drawn.
#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "ui/controls/layout_preview.h"

namespace {

// Draws a reduced sheet with its grid of pages, scaled from the paper and output sizes in the
// state. PaintNupPreview first computes the layout, then paints the sheet and margin, shrinks the
// page area, and draws the cells, the page-order path and finally the overlay with the turn marks.
// DrawCells records the page centres that DrawPath later joins, so the cells have to come first.
// The turn edge and turn line are computed once and shared by the page numbers and the overlay,
// which keeps numbers out of the turned part.
int TurnEdge(const LayoutPreviewState* s)
{
    // The turn edge lies opposite the bound one: BindingEdge 1 has its margin on the left in
    // MarginRect, so the sheet turns at the right.
    switch (s->BindingEdge) {
    case 1: return kTurnRight;
    case 2: return kTurnBottom;
    case 3: return kTurnLeft;
    case 4: return kTurnTop;
    default: break;
    }
    const WORD grid = s->NupGrid;
    BOOL across;
    if (s->Orientation == 1)
        across = grid == 0x201 || grid == 0x302 || grid == 0x402;
    else
        across = !(grid == 0x102 || grid == 0x203 || grid == 0x204);
    // Duplex 1 exchanges the two results. With Orientation 1 and grid 0x201 it gives the bottom
    // edge, while another duplex value gives the right one.
    if (s->Duplex == 1)
        return across ? kTurnBottom : kTurnRight;
    return across ? kTurnRight : kTurnBottom;
}

// The line lies two thirds of the mark's size plus 6 pixels inside the edge: right 300 with a mark
// 30 wide gives 274. The result is an x for the left and right edges and a y for the top and
// bottom ones.
int TurnLine(int edge, const RECT& r, int mw, int mh)
{
    switch (edge) {
    case kTurnRight: return r.right - 2 * mw / 3 - 6;
    case kTurnLeft: return r.left + 2 * mw / 3 + 6;
    case kTurnTop: return r.top + 2 * mh / 3 + 6;
    default: return r.bottom - 2 * mh / 3 - 6;
    }
}

// The comparisons are strict, so a box that just touches the line counts as outside.
BOOL InsideTurnLine(int edge, const RECT& box, int line)
{
    switch (edge) {
    case kTurnRight: return box.right < line;
    case kTurnLeft: return box.left > line;
    case kTurnTop: return box.top > line;
    default: return box.bottom < line;
    }
}

// The sheet and its pages in pixels, all computed here: the state is only read.
struct NupLayout {
    NupGeometry g;
    int cw, ch;
    int pageW, pageH;     // the printed page, unexchanged
    RECT sheet;           // R0
    // Top-left corner and size of the sheet, and the width of the binding margin.
    int X0, Y0, SW, SH, MP;
    int PX, PY, PW, PH;   // the page area after the binding margin
    // Cell size, the pixels left over after dividing the area into cells, and the size of a page
    // picture within its cell.
    int CW, CH, LW, LH, PicW, PicH;
};

BOOL ComputeLayout(HWND window, const LayoutPreviewState* s, NupLayout* out)
{
    RECT client = {};
    GetClientRect(window, &client);
    out->cw = client.right;
    out->ch = client.bottom;
    int paperW = s->PaperWidth, paperH = s->PaperHeight;
    int OW = s->OutputWidth, OH = s->OutputHeight;
    if (OW <= 0 || OH <= 0)
        return FALSE;   // a sheet of no size has no scale for its pages
    int pct = 100;
    if ((s->Orientation == 1 && OH > 4200) || (s->Orientation == 2 && OW > 4200)) {
        const int ref = s->Orientation == 2 ? paperW : paperH;
        if (ref <= 0)
            return FALSE;
        // An oversized sheet is reduced until its longer side equals the paper reference. With
        // Orientation 1, an output of 5940 by 8400 and a paper height of 4200 give pct 200 and a
        // sheet of 2970 by 4200.
        pct = (OH < OW ? OW : OH) * 100 / ref;
        if (pct <= 0)
            return FALSE;
        if (OH < OW) {
            OH = OH * 100 / pct;
            OW = ref;
        } else {
            OW = OW * 100 / pct;
            OH = ref;
        }
    } else {
        // Other sheets are measured against a fixed paper size, so a smaller sheet also looks
        // smaller in the window.
        paperW = 2970;
        paperH = 4200;
    }
    // Both grid counts are divisors in ComputeCells, so a zero is refused here.
    if (!FindNupGeometry(s->NupGrid, s->Orientation, &out->g) || out->g.Across == 0 || out->g.Down == 0)
        return FALSE;
    // Kept before the exchange below: a turned grid turns the sheet, while the page keeps its own
    // proportions.
    out->pageW = OW;
    out->pageH = OH;
    int sheetW = OW, sheetH = OH;
    if (out->g.Turned == 1) {
        std::swap(paperW, paperH);
        std::swap(sheetW, sheetH);
    }
    const int room = std::min(out->cw, out->ch) - 24;
    if (room <= 0)
        return FALSE;
    // S is the scale in hundredths of a unit per pixel. A room of 196 pixels for 4200 units gives
    // 2142, so a sheet of 2100 by 2970 becomes 98 by 138 pixels.
    const int S = std::max(paperW, paperH) * 100 / room;
    if (S <= 0)
        return FALSE;
    out->SW = sheetW * 100 / S;
    out->SH = sheetH * 100 / S;
    // The margin goes through the same reduction as the sheet before it is scaled to pixels; 300
    // at pct 200 and S 2142 becomes 7.
    out->MP = ((s->BindingMargin * 100 / pct) * 100) / S;
    out->X0 = (out->cw - out->SW) / 2;
    out->Y0 = (out->ch - out->SH) / 2;
    out->sheet = {out->X0, out->Y0, out->X0 + out->SW + 1, out->Y0 + out->SH + 1};
    return TRUE;
}

// The strip starts one pixel inside the sheet's border. With MP 7 and G 4, edge 1 gives a strip
// from X0 + 1 to X0 + 11.
RECT MarginRect(const LayoutPreviewState* s, const NupLayout& l)
{
    const int G = (l.g.PageCount != 1 && s->PageOrder != 0) ? 3 : 4;
    const int X0 = l.X0, Y0 = l.Y0, SW = l.SW, SH = l.SH, MP = l.MP;
    switch (s->BindingEdge) {
    case 1: return {X0 + 1, Y0 + 1, X0 + G + MP, Y0 + SH - 1};
    case 2: return {X0 + 1, Y0 + 1, X0 + SW - 1, Y0 + G + MP};
    case 3: return {X0 + SW - G - MP, Y0 + 1, X0 + SW - 1, Y0 + SH - 1};
    case 4: return {X0 + 1, Y0 + SH - G - MP, X0 + SW - 1, Y0 + SH - 1};
    default: return {0, 0, 0, 0};
    }
}

// The page area loses the margin and keeps its shape; FALSE when it has no size left to scale.
BOOL ApplyMargin(const LayoutPreviewState* s, NupLayout* l)
{
    l->PX = l->X0;
    l->PY = l->Y0;
    l->PW = l->SW;
    l->PH = l->SH;
    const WORD edge = s->BindingEdge;
    if (edge == 1 || edge == 3) {
        if (l->PW == 0)
            return FALSE;
        const int newW = l->PW - l->MP;
        // The height shrinks by the same whole percentage as the width. For 98 by 138 and a margin
        // of 7, the width becomes 91, r is 92 and the height 126, and the area moves down by 6 to
        // stay centred.
        const int r = newW * 100 / l->PW;
        const int newH = r * l->PH / 100;
        l->PY += (l->PH - newH) / 2;
        // Only a margin on the left pushes the area right; with edge 3 it keeps its left side and
        // gives way on the right.
        if (edge == 1)
            l->PX += l->MP;
        l->PW = newW;
        l->PH = newH;
    } else if (edge == 2 || edge == 4) {
        if (l->PH == 0)
            return FALSE;
        const int newH = l->PH - l->MP;
        const int r = newH * 100 / l->PH;
        const int newW = r * l->PW / 100;
        l->PX += (l->PW - newW) / 2;
        // As with the left margin, only one at the top moves the start of the area.
        if (edge == 2)
            l->PY += l->MP;
        l->PW = newW;
        l->PH = newH;
    }
    return TRUE;
}

BOOL ComputeCells(NupLayout* l)
{
    const int across = l->g.Across, down = l->g.Down;
    // Three pixels separate the cells and surround the grid: a width of 98 with two columns gives
    // cells of 44 and one pixel left over. The minimum of 1 keeps the divisions below valid in a
    // tiny area.
    l->CW = std::max(1, (l->PW - (3 * across + 3)) / across);
    l->CH = std::max(1, (l->PH - (3 * down + 3)) / down);
    l->LW = l->PW - (l->CW + 3) * across - 3;
    l->LH = l->PH - (l->CH + 3) * down - 3;
    // The larger ratio wins, so the picture fits both ways. A page of 2100 by 2970 in a cell of 44
    // by 64 gives k 4772 and a picture of 44 by 62.
    const int k = std::max(l->pageW * 100 / l->CW, l->pageH * 100 / l->CH);
    if (k <= 0)
        return FALSE;
    l->PicW = l->pageW * 100 / k;
    l->PicH = l->pageH * 100 / k;
    return TRUE;
}

// The first four values index the columns of the slot table; kNoCorner has no column and must be
// sorted out before CornerSlot is called.
enum Corner { kTL, kTR, kBL, kBR, kNoCorner };

// The path slot of each corner by page order (-1: the corner takes none).
int CornerSlot(int pageOrder, Corner corner)
{
    static constexpr int kSlots[4][4] = {
        // TL TR BL BR
        {0, 1, 2, 3},  // order 1 and 5 or more
        {0, 2, 1, 3},  // order 2
        {1, 0, 3, 2},  // order 3
        {2, 0, 3, 1},  // order 4
    };
    // Page order 4 uses the last row, where the top-left corner takes slot 2; orders outside 2 to
    // 4 fall back to the first row.
    const int row = (pageOrder >= 2 && pageOrder <= 4) ? pageOrder - 1 : 0;
    return kSlots[row][corner];
}

// The order of the tests decides when corners coincide: in a single row the first cell is top-left
// and the last top-right, so no bottom corner is reported.
Corner CellCorner(const NupGeometry& g, int r, int c)
{
    const int lastRow = g.Down - 1, lastColumn = g.Across - 1;
    if (r == 0 && c == 0)
        return kTL;
    if (r == lastRow && c == 0)
        return kBL;
    if (r == 0 && c == lastColumn)
        return kTR;
    if (r == lastRow && c == lastColumn)
        return kBR;
    return kNoCorner;
}

// Slots 0 and 1 end the first run, 2 and 3 the second. They start unset, and DrawPath needs the
// first pair before it draws at all.
struct PathSlots {
    POINT p[4] = {};
    BOOL set[4] = {};
};

void DrawPiece(HDC dc, HMODULE module, int id, const RECT& box)
{
    MaskedBlt(dc, &box, 0, -1, FALSE, LoadPreviewBitmap(module, id));
}

// A run between two slots: vertical pieces when they share x, else horizontal.
void DrawRun(HDC dc, HMODULE module, BOOL vertical, POINT a, POINT b, int arrow)
{
    if (vertical) {
        DrawPiece(dc, module, 457, RECT{a.x - 1, a.y, a.x + 2, b.y});
        return;
    }
    // Arrow 3 marks a run to the left, so its ends are exchanged to keep the rectangle's left
    // below its right: a.x 80 and b.x 30 give 30 to 80.
    const int left = arrow == 3 ? b.x : a.x;
    const int right = arrow == 3 ? a.x : b.x;
    DrawPiece(dc, module, 456, RECT{left, a.y - 1, right, a.y + 2});
}

void DrawPath(HDC dc, const LayoutPreviewState* s, const NupGeometry& g, const PathSlots& slots)
{
    const HMODULE module = s->ResourceModule;
    const int order = s->PageOrder;
    // This also ends the call when numbers are off, because DrawCells then fills no slot.
    if (!slots.set[0] || !slots.set[1])
        return;
    int arrow;
    // The value chosen here is the offset from bitmap 458 to the arrowhead drawn at the end of the
    // path.
    if (g.PageCount == 2) {
        const BOOL back = order == 3 || order == 4;
        arrow = s->Orientation == 2 ? (back ? 1 : 2) : (back ? 3 : 4);
    } else {
        arrow = (order == 2 || order == 4) ? 2 : order == 3 ? 3 : 4;
    }
    const POINT* P = slots.p;
    const BOOL vertical = P[0].x == P[1].x;
    DrawRun(dc, module, vertical, P[0], P[1], arrow);
    int last = 1;
    // A second run is drawn only when both its ends are known; the diagonal then links the end of
    // the first run to the start of the second.
    if (slots.set[2] && slots.set[3]) {
        last = 3;
        DrawRun(dc, module, vertical, P[2], P[3], arrow);
        const int dx = std::abs(P[2].x - P[1].x), dy = std::abs(P[2].y - P[1].y);
        const BOOL steep = dx < dy;
        RECT diagonal = {};
        BOOL known = TRUE;
        // The corner slots differ by order, so each case picks the pair that lies top-left and
        // bottom-right. Order 1 takes slots 0 and 3, order 4 takes 2 and 1, and the rectangle
        // never comes out reversed.
        switch (order) {
        case 1: diagonal = steep ? RECT{P[0].x, P[0].y + 1, P[3].x, P[3].y - 1}
                                 : RECT{P[0].x, P[0].y - 1, P[3].x, P[3].y + 1}; break;
        case 2: diagonal = steep ? RECT{P[0].x - 1, P[0].y, P[3].x + 1, P[3].y}
                                 : RECT{P[0].x + 1, P[0].y, P[3].x - 1, P[3].y}; break;
        case 3: diagonal = steep ? RECT{P[1].x, P[1].y + 1, P[2].x, P[2].y - 1}
                                 : RECT{P[1].x, P[1].y - 1, P[2].x, P[2].y + 1}; break;
        case 4: diagonal = steep ? RECT{P[2].x - 1, P[2].y, P[1].x + 1, P[1].y}
                                 : RECT{P[2].x + 1, P[2].y, P[1].x - 1, P[1].y}; break;
        default: known = FALSE; break;  // no diagonal is defined for other orders
        }
        if (known) {
            const int piece = steep ? 457 : 456;
            // Orders 1 and 2 link bottom-left with top-right, orders 3 and 4 top-left with
            // bottom-right; the 1 or 2 passed here tells them apart.
            DrawSteppedLine(dc, piece, &diagonal, order <= 2 ? 1 : 2, LoadPreviewBitmap(module, piece));
        }
    }
    const BOOL tall = vertical && order != 1 && order != 3;
    auto box = [tall](POINT p) { return tall ? BoxAround(p.x, p.y, 4, 5, 6, 5) : BoxAround(p.x, p.y, 5, 4, 5, 6); };
    DrawPiece(dc, module, 458, box(P[0]));
    // The arrowhead sits at slot 3 after two runs and at slot 1 after a single one.
    DrawPiece(dc, module, 458 + arrow, box(P[last]));
}

// Numbers are set in the dialog's font, left-top aligned, on white.
struct NumberStyle {
    HDC dc = nullptr;
    HGDIOBJ font = nullptr;
    UINT align = 0;
    COLORREF background = 0;
    // Stays FALSE until Begin runs, so a style that was never begun restores nothing.
    BOOL active = FALSE;
    void Begin(HWND window, HDC target)
    {
        dc = target;
        active = TRUE;
        auto parentFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0));
        // Without a dialog font the context keeps its own, and the null tells the destructor not
        // to select one back.
        font = parentFont != nullptr ? SelectObject(dc, parentFont) : nullptr;
        align = SetTextAlign(dc, TA_LEFT | TA_TOP);
        background = SetBkColor(dc, 0xFFFFFF);
    }
    ~NumberStyle()
    {
        if (!active)
            return;
        if (font != nullptr)
            SelectObject(dc, font);
        SetTextAlign(dc, align);
        SetBkColor(dc, background);
    }
};

void DrawNumber(HDC dc, int n, int x, int y, const NupLayout& l, const LayoutPreviewState* s, int edge, int line)
{
    // Twelve characters hold the longest int, a sign and ten digits, with its terminator.
    WCHAR text[12] = {};
    char digits[12] = {};
    const int count = std::snprintf(digits, sizeof(digits), "%d", n);
    for (int i = 0; i < count; ++i)
        text[i] = static_cast<WCHAR>(digits[i]);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text, count, &extent);
    const RECT box = {x + 1, y + 1, x + 1 + extent.cx, y + 1 + extent.cy};
    // On a duplex sheet a number that reaches the turn line is left out whole rather than cut.
    if (s->Duplex != 0 && !InsideTurnLine(edge, box, line))
        return;
    // Clipped to the page picture, so neither a long number nor its white background spills into
    // the next cell.
    const RECT clip = {std::max(box.left, static_cast<LONG>(x)), std::max(box.top, static_cast<LONG>(y)),
                       std::min(box.right, static_cast<LONG>(x + l.PicW)),
                       std::min(box.bottom, static_cast<LONG>(y + l.PicH))};
    ExtTextOutW(dc, x + 1, y + 1, ETO_OPAQUE | ETO_CLIPPED, &clip, text, static_cast<UINT>(count), nullptr);
}

void DrawCells(HDC dc, const LayoutPreviewState* s, const NupLayout& l, BOOL numbers, int edge, int line,
               PathSlots* slots)
{
    const HMODULE module = s->ResourceModule;
    const NupGeometry& g = l.g;
    for (int r = 0; r < g.Down; ++r) {
        for (int c = 0; c < g.Across; ++c) {
            // The left-over pixels go to the leading columns, one each. With cells and pictures of
            // 44 and one pixel over, the columns start 4 and 51 pixels into the area, which leaves
            // a gap of 3 between them.
            const int x = std::min(c + 1, l.LW) + (l.CW + 3) * c + (l.CW - l.PicW) / 2 + 3 + l.PX;
            const int y = (l.CH + 3) * r + (l.CH - l.PicH) / 2 + std::min(r + 1, l.LH) + 3 + l.PY;
            int n = 1;
            if (g.PageCount != 1) {
                const RECT frame = {x, y, x + l.PicW + 1, y + l.PicH + 1};
                MaskedBlt(dc, &frame, 0, -1, TRUE, LoadPreviewBitmap(module, 451));
                n = NupCellPageNumber(&g, s->PageOrder, r, c);
            }
            // SRCAND keeps what is already dark beneath, and the reduced size keeps the picture
            // within the frame.
            StretchWholeBitmap(dc, LoadPreviewBitmap(module, PagePictureId(n == 1, s->Orientation, s->ColorMode)),
                               x + 1, y + 1, l.PicW - 2, l.PicH - 2, SRCAND);
            if (n == 1)
                DrawPageLetter(dc, x, y, l.PicW, l.PicH, s->Orientation != 1, s->ColorMode);
            if (!numbers)
                continue;
            DrawNumber(dc, n, x, y, l, s, edge, line);
            const POINT centre = {x + l.PicW / 2, y + l.PicH / 2};
            // With two pages the page number itself picks the slot, wherever the cell lies; larger
            // grids go by corner.
            if (g.PageCount == 2) {
                const int slot = n == 1 ? 0 : 1;
                slots->p[slot] = centre;
                slots->set[slot] = TRUE;
                continue;
            }
            const Corner corner = CellCorner(g, r, c);
            if (corner == kNoCorner)
                continue;
            const int slot = CornerSlot(s->PageOrder, corner);
            slots->p[slot] = centre;
            slots->set[slot] = TRUE;
        }
    }
}

// The overlay copied onto part of the sheet, from the same place of the overlay bitmap.
void OverlayPart(HDC dc, HDC overlay, const RECT& sheet, RECT part)
{
    // The source offset is relative to the sheet's corner, so separately copied parts still join
    // up as one picture.
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, overlay, part.left - sheet.left,
           part.top - sheet.top, SRCAND);
}

void DrawOverlay(HDC dc, const LayoutPreviewState* s, const RECT& sheet, int edge, int line)
{
    const int w = sheet.right - sheet.left, h = sheet.bottom - sheet.top;
    HBITMAP bitmap = LoadPreviewBitmap(s->ResourceModule, 495, w, h);
    HDC overlay = bitmap != nullptr ? CreateCompatibleDC(dc) : nullptr;
    HGDIOBJ previous = overlay != nullptr ? SelectObject(overlay, bitmap) : nullptr;
    if (s->Duplex == 0) {
        if (overlay != nullptr)
            OverlayPart(dc, overlay, sheet, sheet);
    } else {
        // On a duplex sheet the overlay is split at the turn line: the far part goes first, then
        // the turn marks, then the part at the edge over them.
        RECT away = sheet;
        RECT edgeSide = sheet;
        switch (edge) {
        case kTurnRight: away.right = line; edgeSide.left = line; break;
        case kTurnLeft: away.left = line; edgeSide.right = line; break;
        case kTurnTop: away.top = line; edgeSide.bottom = line; break;
        default: away.bottom = line; edgeSide.top = line; break;
        }
        if (overlay != nullptr)
            OverlayPart(dc, overlay, sheet, away);
        // Drawn even when the overlay bitmap or its context could not be made.
        DrawBindingMarks(s->ResourceModule, dc, edge, &sheet);
        if (overlay != nullptr)
            OverlayPart(dc, overlay, sheet, edgeSide);
    }
    if (overlay != nullptr) {
        // GDI does not delete a bitmap that is still selected into a context, so the previous one
        // goes back first.
        SelectObject(overlay, previous);
        DeleteDC(overlay);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
}

}  // namespace

void PaintNupPreview(HWND window, HDC dc, const LayoutPreviewState* state, RECT* rect)
{
    NupLayout l = {};
    if (!ComputeLayout(window, state, &l))
        return;
    *rect = RECT{0, 0, l.cw, l.ch};
    const HMODULE module = state->ResourceModule;
    const int edge = TurnEdge(state);
    MaskedBlt(dc, &l.sheet, 0, -1, TRUE, LoadPreviewBitmap(module, 450));
    // The strip is measured on the whole sheet, so it is drawn before ApplyMargin shrinks the page
    // area.
    if (state->BindingEdge != 0) {
        const RECT margin = MarginRect(state, l);
        MaskedBlt(dc, &margin, 0, -1, TRUE, LoadPreviewBitmap(module, 455));
    }
    // On failure the sheet and margin already drawn remain, without pages.
    if (!ApplyMargin(state, &l) || !ComputeCells(&l))
        return;
    const BOOL numbers = l.g.PageCount != 1 && state->PageOrder != 0;
    PathSlots slots;
    // Declared outside the block because the overlay needs it after the number style has ended.
    int line = 0;
    {
        // Its scope ends before the path is drawn, and the early return below also restores the
        // font, alignment and background.
        NumberStyle style;
        if (numbers)
            style.Begin(window, dc);
        int w340 = 0, h340 = 0, mw = 0, mh = 0;
        HBITMAP page = LoadPreviewBitmap(module, 340);
        HBITMAP mark = LoadPreviewBitmap(module, TurnMarkBitmapId(edge));
        PreviewBitmapSize(page, &w340, &h340);
        PreviewBitmapSize(mark, &mw, &mh);
        // Whatever was loaded is deleted before the test for failure, so one missing bitmap does
        // not leak the other.
        if (page != nullptr)
            DeleteObject(page);
        if (mark != nullptr)
            DeleteObject(mark);
        if (page == nullptr || mark == nullptr)
            return;
        line = TurnLine(edge, l.sheet, mw, mh);
        DrawCells(dc, state, l, numbers, edge, line, &slots);
    }
    DrawPath(dc, state, l.g, slots);
    DrawOverlay(dc, state, l.sheet, edge, line);
}
