// A TextRun becomes DrvTextOut when the surface hooks text, else the engine's EngTextOut: the
// STROBJ of its glyphs and positions, the realisation's FONTOBJ, the clip of the DC (and of
// ETO_CLIPPED), solid brushes of the text and background colours, the opaque box and the
// underline and strikeout bars as prclExtra. DrvTextOut has no way to decline: its FALSE fails
// the call, so a string the driver cannot print is reported, never dropped.
#include "host/gdi/dc_text.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/engine_brushes.h"
#include "host/gdi/engine_clips.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/printer_dc.h"
#include "host/testing.h"

#include <algorithm>
#include <cmath>

namespace host::internal {
namespace {

// Turns one text operation into a single text call on a surface. ExecuteText moves the run from
// page to surface coordinates, stops early when nothing falls inside the clip, then gathers the
// clip, brushes and string object the call needs. CodePageOf and AccelOf fill fields of the string
// request, SolidBrush makes the text and background brushes, and ExtraRects works out the bars.
// The string object is made last and must be deleted by hand on both ways out after that, while
// the clip and brushes sit in owning handles.
struct CharsetCodePage {
    BYTE charset;
    DWORD codePage;
};
constexpr CharsetCodePage kCodePages[] = {
    {ANSI_CHARSET, 1252},       {EASTEUROPE_CHARSET, 1250}, {RUSSIAN_CHARSET, 1251},  {GREEK_CHARSET, 1253},
    {TURKISH_CHARSET, 1254},    {HEBREW_CHARSET, 1255},     {ARABIC_CHARSET, 1256},   {BALTIC_CHARSET, 1257},
    {VIETNAMESE_CHARSET, 1258}, {THAI_CHARSET, 874},        {SHIFTJIS_CHARSET, 932},  {GB2312_CHARSET, 936},
    {HANGUL_CHARSET, 949},      {CHINESEBIG5_CHARSET, 950}, {JOHAB_CHARSET, 1361},    {SYMBOL_CHARSET, 42},
};

DWORD CodePageOf(BYTE charset)
{
    for (const CharsetCodePage& entry : kCodePages)
        if (entry.charset == charset)
            return entry.codePage;
    // A charset that is not in the table, such as DEFAULT_CHARSET, counts as Western.
    return 1252;
}

RECTL Moved(const RECTL& r, POINTL origin)
{
    // With an origin of (0, 1000), page rows 1200 to 1250 become surface rows 200 to 250.
    return RECTL{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

// An empty rectangle is not ignored here: its corners still stretch the result. ExecuteText
// therefore leaves the empty end marker of the bars out, or the bounds would grow to the surface's
// 0,0.
RECTL Union(const RECTL& a, const RECTL& b)
{
    return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

OwnedBrush SolidBrush(PrinterDc& dc, SURFOBJ* so, COLORREF rgb)
{
    BrushRequest request;
    request.solid = true;
    request.rgb = rgb;
    request.devicePalette = SurfacePalette(dc);
    // Encoded against the palette set just above, so that assignment has to come first.
    request.deviceColor = EncodeColor(request.devicePalette, rgb);
    request.hdev = dc.pdev.hdev;
    request.target = so;
    request.realize = dc.library->entries.realizeBrush;
    return MakeBrush(std::move(request));
}

// Underline and strikeout bars of upright text, page pixels; the list ends with an empty rectangle.
std::vector<RECTL> ExtraRects(const TextRun& run)
{
    std::vector<RECTL> rects;
    const RealizedFont& font = *run.font;
    // An empty list makes ExecuteText pass a null prclExtra. The test for positions also protects
    // the front() call below.
    if (run.positions.empty() || font.escapement != 0 || (font.lf.lfUnderline == 0 && font.lf.lfStrikeOut == 0))
        return rects;
    const FaceMetrics& m = font.font.metrics;
    // Pixels per font design unit; the max avoids a division by zero when the font gives no
    // unitsPerEm.
    const double scale = static_cast<double>(font.emHeight) / std::max<LONG>(1, m.unitsPerEm);
    LONG width = 0;
    for (LONG advance : run.advances)
        width += advance;
    const POINTL base = run.positions.front();
    auto bar = [&](LONG position, LONG size) {
        // Font positions grow upwards and page rows downwards, hence the subtraction for top. At a
        // scale of 0.1, a position of -100 and a size of 50 under a baseline at 300 give top 310
        // and bottom 315. A bar thinner than one pixel is still drawn one pixel high.
        const LONG thickness = std::max<LONG>(1, std::lround(size * scale));
        const LONG top = base.y - static_cast<LONG>(std::lround(position * scale));
        rects.push_back(RECTL{base.x, top, base.x + width, top + thickness});
    };
    if (font.lf.lfUnderline != 0)
        bar(m.underlinePosition, m.underlineSize);
    // A font without strikeout metrics gets a bar at a third of its ascent, as thick as the
    // underline: an ascent of 1800 puts it 600 units above the baseline.
    if (font.lf.lfStrikeOut != 0)
        bar(m.strikeoutPosition != 0 ? m.strikeoutPosition : m.ascent / 3, m.strikeoutSize != 0 ? m.strikeoutSize
                                                                                                  : m.underlineSize);
    // The DDI passes no count with prclExtra, so this end marker is what stops the reader after
    // the last bar.
    rects.push_back(RECTL{0, 0, 0, 0});
    return rects;
}

FLONG AccelOf(const TextRun& run, bool dx)
{
    FLONG accel = 0;
    if (run.font->escapement == 0)
        accel |= SO_HORIZONTAL;
    // Default placement is claimed only when the caller gave no spacing of its own, since a driver
    // may then rely on the font's own advances.
    if (!dx)
        accel |= SO_FLAG_DEFAULT_PLACEMENT;
    if (run.glyphIndex)
        accel |= SO_GLYPHINDEX_TEXTOUT;
    return accel;
}

}  // namespace

BOOL ExecuteText(PrinterDc& dc, const DrawOp& op, const Region& clip, SURFOBJ* so, POINTL origin)
{
    const TextRun& run = *op.text;
    // The DC's clip is already in surface coordinates; only the run's own rectangle has to be
    // moved before the two are intersected.
    Region textClip = clip;
    if (run.clipRect)
        textClip = CombineRegions(textClip, RectRegion(Moved(*run.clipRect, origin)), RegionOp::And);
    std::vector<RECTL> extra = ExtraRects(run);
    for (RECTL& r : extra)
        if (r.right > r.left)
            r = Moved(r, origin);
    // Grows to cover all that the call paints: background box, opaque box and bars. It serves both
    // the visibility test and the clip object, so a part left out here could be cut off.
    RECTL bounds = Moved(run.background, origin);
    if (run.opaque)
        bounds = Union(bounds, Moved(*run.opaque, origin));
    for (const RECTL& r : extra)
        if (r.right > r.left)
            bounds = Union(bounds, r);
    if (CombineRegions(textClip, RectRegion(bounds), RegionOp::And).rects.empty())
        return TRUE;  // nothing of it is visible
    OwnedClip pco = MakeClip(textClip, bounds);
    OwnedBrush fore = SolidBrush(dc, so, run.textColor);
    OwnedBrush back = run.opaque ? SolidBrush(dc, so, run.bkColor) : OwnedBrush();
    StringRequest request;
    request.text.assign(run.chars.begin(), run.chars.end());
    // Positions are read by glyph index, so the run must have at least as many positions as
    // glyphs.
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const POINTL at{run.positions[i].x - origin.x, run.positions[i].y - origin.y};
        request.glyphs.push_back(GLYPHPOS{run.glyphs[i], nullptr, at});
    }
    request.flAccel = AccelOf(run, run.dxGiven);
    request.ulCharInc = run.charInc;
    request.rclBkGround = Moved(run.background, origin);
    request.codePage = CodePageOf(run.font->charset);
    request.glyphMode = run.font->object->glyphMode;
    FONTOBJ* pfo = run.font->object->pfo;
    STROBJ* pstro = host::CreateStringObject(std::move(request), pfo);
    // A null back brush is a failure only when the run has an opaque box; without one it is the
    // normal case.
    if (pco == nullptr || fore == nullptr || (run.opaque && back == nullptr) || pstro == nullptr) {
        host::DeleteStringObject(pstro);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    RECTL opaque = run.opaque ? Moved(*run.opaque, origin) : RECTL{};
    RECTL* prclOpaque = run.opaque ? &opaque : nullptr;
    RECTL* prclExtra = extra.empty() ? nullptr : extra.data();
    // The negated origin keeps brushes anchored to the page's 0,0 instead of the surface's.
    POINTL brushOrigin{-origin.x, -origin.y};
    // Foreground mix in the low byte, background mix in the next: R2_COPYPEN is 13, so the value
    // is 0x0D0D.
    const MIX mix = R2_COPYPEN | (R2_COPYPEN << 8);
    BRUSHOBJ* pboOpaque = back != nullptr ? &back->bo : nullptr;
    BOOL result;
    if ((host::SurfaceHooks(so->hsurf) & HOOK_TEXTOUT) != 0) {
        LogDdiCall("DrvTextOut");
        result = dc.library->entries.textOut(so, pstro, pfo, &pco->co, prclExtra, prclOpaque, &fore->bo, pboOpaque,
                                             &brushOrigin, mix);
    } else {
        result = EngTextOut(so, pstro, pfo, &pco->co, prclExtra, prclOpaque, &fore->bo, pboOpaque, &brushOrigin, mix);
    }
    host::DeleteStringObject(pstro);
    // Only an exact TRUE is success, so a DDI_ERROR of -1 becomes FALSE as well.
    return result == TRUE ? TRUE : FALSE;
}

}  // namespace host::internal
