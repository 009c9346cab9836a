// DrawPageStamp: one stamp of the watermark record on the application's DC, drawn through GDI
// so the rendering library receives it as drawing and text between its bracketing escapes.
#include <cmath>

#include "common/devmode/watermark_params.h"
#include "common/services/printer_queries.h"
#include "common/services/private_escapes.h"
#include "ui/features/page_stamp.h"

namespace {

// Draws one watermark stamp, text with an optional frame, on a printer DC and then puts the DC's
// state back. DrawPageStamp sets the attributes and the font, measures the text, works out the
// turned boxes and the corner, and draws the frame and then the text between bracketing escapes.
// The helpers share the DC and rely on that order: measuring needs the font selected, and
// coordinates count as device units only after SetStampAttributes. A tiled stamp skips frame and
// placement and repeats the text as filled paths. Restoring runs in the reverse order of setting
// up.
enum class FrameKind { None, Circle, Single, Double };

FrameKind FrameOf(WORD frame, INT placement)
{
    // Tiling wins over the record's frame value, so the text repeated over the page never carries
    // a frame.
    if (placement == kTiledPlacement)
        return FrameKind::None;
    switch (frame) {
    case 1: return FrameKind::Circle;
    case 2: return FrameKind::Single;
    case 3: return FrameKind::Double;
    default: return FrameKind::None;
    }
}

int BoundedLength(const WCHAR* text, int room)
{
    int length = 0;
    // The bound is tested before the character is read, so a field filled to its end without a NUL
    // is not read past: 64 characters without a NUL give 64.
    while (length < room && text[length] != 0)
        ++length;
    return length;
}

// The closed outline of a turned w x h box whose bounding box has its corner at (left, top).
void DrawTurnedBox(HDC hdc, const StampTurn& turn, LONG left, LONG top, LONG w, LONG h)
{
    const SIZE b = TurnedSize(turn, w, h);
    // The product is widened first because it can exceed 32 bits: 10000 times a height of 300000
    // is 3,000,000,000.
    const LONG sh = static_cast<LONG>(static_cast<LONGLONG>(turn.s) * h / 10000);
    const LONG ch = static_cast<LONG>(static_cast<LONGLONG>(turn.c) * h / 10000);
    const LONG sw = static_cast<LONG>(static_cast<LONGLONG>(turn.s) * w / 10000);
    const LONG cw = static_cast<LONG>(static_cast<LONGLONG>(turn.c) * w / 10000);
    POINT points[4];
    // Both branches list the corners in order around the box; the quadrants differ in which way it
    // leans. With s = 5000, c = 8660, w = 200 and h = 100 the bounding box is 223 x 186, and this
    // branch gives, from its corner, (50,186), (223,86), (173,0) and (0,100).
    if (turn.quadrant == 'A' || turn.quadrant == 'C') {
        points[0] = POINT{left + sh, top + b.cy};
        points[1] = POINT{left + b.cx, top + ch};
        points[2] = POINT{left + cw, top};
        points[3] = POINT{left, top + sw};
    } else {
        points[0] = POINT{left + sh, top};
        points[1] = POINT{left + b.cx, top + sw};
        points[2] = POINT{left + cw, top + b.cy};
        points[3] = POINT{left, top + ch};
    }
    MoveToEx(hdc, points[0].x, points[0].y, nullptr);
    // The fourth step wraps to point 0 and closes the outline.
    for (int i = 1; i <= 4; ++i)
        LineTo(hdc, points[i % 4].x, points[i % 4].y);
}

// An offset in points as device units; one beyond any page stays so (never overflows).
LONG PointsToUnits(INT points, int dpi)
{
    return StampUnits(points, dpi, 72);
}

}  // namespace

LONG StampUnits(LONGLONG value, int dpi, int per)
{
    // The product is formed in 64 bits, and the division truncates toward zero: 50 at 600 dpi per
    // 72 gives 416, and -50 gives -416. Clamping comes before the cast, so a huge value stays far
    // off the page and does not wrap onto it.
    const LONGLONG units = value * dpi / per;
    constexpr LONGLONG kFar = 1 << 28;
    return static_cast<LONG>(units < -kFar ? -kFar : units > kFar ? kFar : units);
}

LONG ScaledMargin(INT margin, int dpi)
{
    // A margin of 50 at 600 dpi becomes 100 units.
    return StampUnits(margin, dpi, 300);
}

StampDcSaved SetStampAttributes(HDC hdc, COLORREF color)
{
    StampDcSaved saved{};
    saved.textColor = SetTextColor(hdc, color);
    saved.bkColor = SetBkColor(hdc, RGB(255, 255, 255));
    // The reference point CellOf gives is the cell's bottom-left corner, so text must be aligned
    // to the bottom to land on it.
    saved.textAlign = SetTextAlign(hdc, TA_BOTTOM);
    saved.bkMode = SetBkMode(hdc, TRANSPARENT);
    // This mix ANDs the drawn colour with the page: dark content stays dark under the stamp, and
    // drawing in white changes nothing.
    saved.rop2 = SetROP2(hdc, R2_MASKPEN);
    // The extents are read before the mapping mode changes, since MM_TEXT sets its own and the old
    // ones would be lost.
    GetWindowExtEx(hdc, &saved.windowExt);
    GetViewportExtEx(hdc, &saved.viewportExt);
    saved.mapMode = SetMapMode(hdc, MM_TEXT);
    SetWindowOrgEx(hdc, 0, 0, &saved.windowOrg);
    SetViewportOrgEx(hdc, 0, 0, &saved.viewportOrg);
    return saved;
}

void RestoreStampAttributes(HDC hdc, const StampDcSaved& saved)
{
    SetTextColor(hdc, saved.textColor);
    SetBkColor(hdc, saved.bkColor);
    SetBkMode(hdc, saved.bkMode);
    // The mode goes back before the extents, because fixed mapping modes ignore extent calls. The
    // window extent precedes the viewport extent, as MM_ISOTROPIC requires. A saved 0 is
    // SetMapMode's failure value and not a mode.
    if (saved.mapMode != 0)
        SetMapMode(hdc, saved.mapMode);
    SetTextAlign(hdc, saved.textAlign);
    SetWindowExtEx(hdc, saved.windowExt.cx, saved.windowExt.cy, nullptr);
    SetViewportExtEx(hdc, saved.viewportExt.cx, saved.viewportExt.cy, nullptr);
    SetWindowOrgEx(hdc, saved.windowOrg.x, saved.windowOrg.y, nullptr);
    SetViewportOrgEx(hdc, saved.viewportOrg.x, saved.viewportOrg.y, nullptr);
    if (saved.rop2 != 0)
        SetROP2(hdc, saved.rop2);
}

HFONT CreateStampFont(LONG height, INT degrees, LONG weight, BYTE italic, BYTE charSet, const WCHAR* face, int faceChars)
{
    LOGFONTW font{};
    // A negative height asks GDI for the em height; a positive one would mean the whole cell, with
    // smaller letters.
    font.lfHeight = -height;
    font.lfEscapement = font.lfOrientation = StampEscapement(NormaliseStampAngle(degrees));
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfCharSet = charSet;
    font.lfOutPrecision = OUT_TT_PRECIS;
    const int length = face != nullptr ? BoundedLength(face, faceChars) : 0;
    // The structure starts zeroed and at most 31 characters are copied, so the last element of
    // lfFaceName remains the NUL. A null face leaves the name empty, and GDI picks a font by the
    // other fields.
    for (int i = 0; i < length && i < kStampFaceChars; ++i)
        font.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&font);
}

SIZE MeasureStampCell(HDC hdc, const WCHAR* text, int length, bool tiled)
{
    SIZE cell{};
    // GDI measures as if the text ran horizontally, whatever the font's escapement; the turn is
    // applied later by TurnedSize and CellOf.
    GetTextExtentPoint32W(hdc, text, length, &cell);
    if (tiled) {
        SIZE space{};
        GetTextExtentPoint32W(hdc, u" ", 1, &space);
        // The extra space keeps neighbouring copies along the baseline apart.
        cell.cx += space.cx;
    }
    return cell;
}

UINT StampGlyphs(HDC hdc, const WCHAR* text, int length, WCHAR* glyphs, UINT room)
{
    GCP_RESULTSW results{};
    results.lStructSize = sizeof(results);
    results.lpGlyphs = glyphs;
    results.nGlyphs = room;
    // nGlyphs holds the room on entry and the number of glyphs on return. A failure gives 0, so
    // nothing is drawn as text.
    if (GetCharacterPlacementW(hdc, text, length, 0, &results, 0) == 0)
        return 0;
    return results.nGlyphs < room ? results.nGlyphs : room;
}

void FillGlyphPath(HDC hdc, POINT p, const WCHAR* glyphs, UINT count)
{
    // FillPath uses the DC's current brush and not the text colour, so the caller selects a brush
    // first. The font that produced the indices must still be selected, since glyph indices belong
    // to one font.
    BeginPath(hdc);
    ExtTextOutW(hdc, p.x, p.y, ETO_GLYPH_INDEX, nullptr, glyphs, count, nullptr);
    EndPath(hdc);
    FillPath(hdc);
}

RECT ClipToPage(HDC hdc, const StampPage& page)
{
    RECT kept{};
    // GetClipBox answers in logical units while clip regions use device units; the two agree
    // because SetStampAttributes has set MM_TEXT and zero origins.
    GetClipBox(hdc, &kept);
    if (HRGN pageRegion = CreateRectRgn(0, 0, page.pw, page.ph)) {
        SelectClipRgn(hdc, pageRegion);
        // SelectClipRgn works on a copy, so the region can be deleted at once.
        DeleteObject(pageRegion);
    }
    return kept;
}

void RestoreClipBox(HDC hdc, const RECT& kept)
{
    if (HRGN keptRegion = CreateRectRgn(kept.left, kept.top, kept.right, kept.bottom)) {
        SelectClipRgn(hdc, keptRegion);
        DeleteObject(keptRegion);
    }
}

void PutBack(HDC hdc, HGDIOBJ previous, HGDIOBJ made)
{
    // The previous object goes back first, because GDI does not delete a pen or font still
    // selected. When creation failed both handles are null and nothing happens.
    if (previous != nullptr)
        SelectObject(hdc, previous);
    if (made != nullptr)
        DeleteObject(made);
}

void SendStampEscape(HDC hdc, DWORD escape)
{
    if (IsEscapeSupported(hdc, static_cast<int>(escape)))
        ExtEscape(hdc, static_cast<int>(escape), 0, nullptr, 0, nullptr);
}

void DrawPageStamp(HDC hdc, int logicalDpi, int deviceDpi, int marginX, int marginY, const WatermarkParams* params)
{
    if (hdc == nullptr || params == nullptr)
        return;
    const INT degrees = NormaliseStampAngle(params->angle);
    // Read as a signed 16-bit number, so 0xFFFF becomes -1, which is no placement code and is
    // centred.
    const INT placement = static_cast<SHORT>(params->style);
    const bool tiled = placement == kTiledPlacement;
    const FrameKind frame = FrameOf(params->frame, placement);
    const WCHAR* text = params->text;
    const int length = BoundedLength(text, kStampTextChars);
    const LONG em = StampUnits(params->size, logicalDpi, 72);

    // This comes before any measuring, so that sizes and positions below are in device units.
    const StampDcSaved saved = SetStampAttributes(hdc, params->color);
    HFONT font = CreateStampFont(em, degrees, static_cast<LONG>(params->weight), params->italic, params->charSet,
                                 params->font, static_cast<int>(std::size(params->font)));
    HGDIOBJ oldFont = font != nullptr ? SelectObject(hdc, font) : nullptr;

    const SIZE cell = MeasureStampCell(hdc, text, length, tiled);
    const LONG w0 = cell.cx;
    const LONG c = cell.cy;
    // A cell of 400 x 100 gives h = 120 and w = 440, a gap of 10 above and below and 20 at each
    // side. With em = 80 the pad is 10, and the outer box of a double frame is 450 x 130.
    const LONG h = c * 120 / 100;
    const LONG w = w0 + 2 * (h - c);
    const LONG pad = em / 8;
    const LONG w2 = w + pad;
    const LONG h2 = h + pad;
    // The circle's diameter is the diagonal of the text cell, so it holds the text at any angle:
    // 400 x 100 gives 412. Working in double keeps the squares from overflowing.
    const LONG diag = static_cast<LONG>(std::sqrt(static_cast<double>(c) * c + static_cast<double>(w0) * w0));

    const StampTurn turn = TurnOf(degrees);
    const SIZE textBox = TurnedSize(turn, w0, c);
    const SIZE frameBox = TurnedSize(turn, w, h);
    const SIZE outerBox = TurnedSize(turn, w2, h2);
    const StampCell vectors = CellOf(turn, w0, c, textBox);
    const StampPage page = ReadStampPage(hdc, ScaledMargin(marginX, logicalDpi), ScaledMargin(marginY, logicalDpi));

    // The extent that gets placed is that of the outermost thing drawn, so a frame, not just its
    // text, is aligned to the margins.
    SIZE extent = textBox;
    if (frame == FrameKind::Circle)
        extent = SIZE{diag, diag};
    else if (frame == FrameKind::Single)
        extent = frameBox;
    else if (frame == FrameKind::Double)
        extent = outerBox;

    // A tiled stamp keeps this zero corner and ignores the record's offsets; its copies start from
    // the page's own origin.
    POINT corner{};
    bool placed = true;
    if (!tiled)
        placed = PlaceStamp(page, PlaceOf(placement), extent, PointsToUnits(params->posX, logicalDpi),
                            PointsToUnits(params->posY, logicalDpi), &corner);
    // A stamp wholly off the page draws nothing and sends no escapes, but the font and attributes
    // below are still put back.
    if (placed) {
        // Centres the text's turned box in the extent. For a circle of 412 around 400 x 100 the
        // text box starts 6 to the right and 156 down.
        const POINT reference{corner.x + (extent.cx / 2 - textBox.cx / 2) + vectors.reference.x,
                              corner.y + (extent.cy / 2 - textBox.cy / 2) + vectors.reference.y};
        const RECT kept = ClipToPage(hdc, page);
        SendStampEscape(hdc, static_cast<DWORD>(PrivateEscape::BeginStamp));
        // The shape bracket is sent even when there is no frame, so the sequence of escapes is the
        // same for every stamp drawn.
        SendStampEscape(hdc, static_cast<DWORD>(PrivateEscape::BeginStampShape));
        if (frame != FrameKind::None) {
            // A size of 48 at 600 dpi gives 12 * 600 / 300 = 24, and 12 for each line of a double
            // frame. A size below 4 gives 0, which CreatePen treats as one pixel wide.
            const int penWidth = StampUnits(params->size / 4, deviceDpi, 300) / (frame == FrameKind::Double ? 2 : 1);
            HPEN pen = CreatePen(PS_SOLID, penWidth, params->color);
            HGDIOBJ oldPen = pen != nullptr ? SelectObject(hdc, pen) : nullptr;
            if (frame == FrameKind::Circle) {
                Ellipse(hdc, corner.x, corner.y, corner.x + diag, corner.y + diag);
            } else if (frame == FrameKind::Single) {
                DrawTurnedBox(hdc, turn, corner.x, corner.y, w, h);
            } else {
                DrawTurnedBox(hdc, turn, corner.x, corner.y, w2, h2);
                // The inner box is centred in the outer one by halving both bounding boxes, which
                // holds for any turn.
                DrawTurnedBox(hdc, turn, corner.x + outerBox.cx / 2 - frameBox.cx / 2,
                              corner.y + outerBox.cy / 2 - frameBox.cy / 2, w, h);
            }
            PutBack(hdc, oldPen, pen);
        }
        SendStampEscape(hdc, static_cast<DWORD>(PrivateEscape::EndStampShape));
        // An empty text still gets its frame; only the glyph step is skipped.
        if (length > 0) {
            WCHAR glyphs[kStampGlyphs] = {};
            const UINT count = StampGlyphs(hdc, text, length, glyphs, kStampGlyphs);
            if (!tiled) {
                ExtTextOutW(hdc, reference.x, reference.y, ETO_GLYPH_INDEX, nullptr, glyphs, count, nullptr);
            } else {
                // The copies are filled paths, which take their colour from a brush, so the
                // record's colour is needed here a second time.
                HBRUSH brush = CreateSolidBrush(params->color);
                HGDIOBJ oldBrush = brush != nullptr ? SelectObject(hdc, brush) : nullptr;
                ForEachTiledCell(turn, vectors, page, [&](POINT p) { FillGlyphPath(hdc, p, glyphs, count); });
                PutBack(hdc, oldBrush, brush);
            }
        }
        SendStampEscape(hdc, static_cast<DWORD>(PrivateEscape::EndStamp));
        // The clip goes back while MM_TEXT still applies, as the kept box was read in those units.
        RestoreClipBox(hdc, kept);
    }
    // The font leaves the DC before it is deleted, and the mapping goes back last, after the final
    // use of device coordinates.
    PutBack(hdc, oldFont, font);
    RestoreStampAttributes(hdc, saved);
}
