// A DrawOp becomes the DDI call Windows makes for it: the clip of the DC region and the surface,
// brushes in device colours, LINEATTRS from the pen and a MIX from ROP2. Only hooked calls reach
// the driver (and only those its GCAPS allow); what it declines GDI tries once more with curves
// flattened, then splits (stroke-and-fill) or leaves to the engine's own call.
#include "host/gdi/dc_drawing.h"

#include "host/gdi/driver_library.h"
#include "host/gdi/engine_brushes.h"
#include "host/gdi/engine_clips.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/printer_dc.h"
#include "host/testing.h"

#include <cmath>

namespace {

using namespace host::internal;

// Used both in LINEATTRS and in StrokeMargin, so the bounds a stroke is clipped to keep up with
// the miters the driver may draw.
constexpr FLOATL kMiterLimit = 10.0f;  // the DC's default miter limit

// Style arrays of the dash styles: cosmetic ones in style steps, geometric ones in pen widths.
struct StylePattern {
    DWORD style;
    // Entries alternate between dash and gap, starting with a dash. LineOf copies them unscaled
    // into the integer member of FLOAT_LONG.
    std::vector<LONG> cosmetic;
    // Each entry is multiplied by the pen width in LineOf: a PS_DASH pen 5 pixels wide gets 15 on
    // and 5 off.
    std::vector<LONG> geometric;
};
const StylePattern kStyles[] = {
    {PS_DASH, {6, 2}, {3, 1}},
    {PS_DOT, {1, 1}, {1, 1}},
    {PS_DASHDOT, {3, 2, 1, 2}, {3, 1, 1, 1}},
    {PS_DASHDOTDOT, {3, 1, 1, 1, 1, 1}, {3, 1, 1, 1, 1, 1}},
};

const StylePattern* PatternOf(DWORD style)
{
    // Masking keeps the cap, join and type bits out of the comparison. PS_SOLID and PS_NULL are
    // not in the table and so yield NULL, which callers take as unstyled.
    for (const StylePattern& pattern : kStyles)
        if (pattern.style == (style & PS_STYLE_MASK))
            return &pattern;
    return nullptr;
}

// la.pstyle points into the style vector of the same object, so a copy would still point at the
// original's array. LineOf hands it out by unique_ptr, which keeps the address fixed.
struct LineSetup {
    LINEATTRS la{};
    std::vector<FLOAT_LONG> style;
};

ULONG JoinOf(DWORD style)
{
    switch (style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: return JOIN_BEVEL;
    case PS_JOIN_MITER: return JOIN_MITER;
    default: return JOIN_ROUND;
    }
}

ULONG EndCapOf(DWORD style)
{
    switch (style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: return ENDCAP_SQUARE;
    case PS_ENDCAP_FLAT: return ENDCAP_BUTT;
    default: return ENDCAP_ROUND;
    }
}

// LINEATTRS of a pen, its style array kept beside it.
std::unique_ptr<LineSetup> LineOf(const PenObject& pen)
{
    auto line = std::make_unique<LineSetup>();
    LINEATTRS& la = line->la;
    la.eMiterLimit = kMiterLimit;
    const StylePattern* pattern = PatternOf(pen.style);
    if (pen.geometric) {
        la.fl = LA_GEOMETRIC;
        la.iJoin = JoinOf(pen.style);
        la.iEndCap = EndCapOf(pen.style);
        // elWidth is a union: LA_GEOMETRIC makes the driver read the float member, while a
        // cosmetic line is read through the integer one.
        la.elWidth.e = static_cast<FLOATL>(pen.width);
        if (pattern != nullptr)
            for (LONG widths : pattern->geometric)
                line->style.push_back(FLOAT_LONG{static_cast<FLOATL>(widths * pen.width)});
    } else {
        // A cosmetic line is one pixel wide whatever pen.width says, and fl stays without
        // LA_GEOMETRIC, which Stroke tests to tell wide lines apart.
        la.elWidth.l = 1;
        if (pattern != nullptr) {
            for (LONG steps : pattern->cosmetic) {
                FLOAT_LONG value;
                value.l = steps;
                line->style.push_back(value);
            }
        }
    }
    // Done only after the last push_back, since a growing vector would move its storage and leave
    // pstyle dangling. The flag is or-ed in to keep LA_GEOMETRIC.
    if (!line->style.empty()) {
        la.fl |= LA_STYLED;
        la.cstyle = static_cast<ULONG>(line->style.size());
        la.pstyle = line->style.data();
    }
    return line;
}

bool IsNullPen(const PenObject& pen)
{
    return (pen.style & PS_STYLE_MASK) == PS_NULL;
}

bool IsSolidOnePixel(const PenObject& pen)
{
    // PatternOf is NULL for PS_NULL too; Execute rules that style out before it asks here.
    return !pen.geometric && PatternOf(pen.style) == nullptr && pen.brush.lbStyle == BS_SOLID;
}

// How far a stroke's pixels reach beyond its points: a cosmetic line lights the pixels its
// points round to; a wide one reaches half its width, a miter up to the miter limit of it.
LONG StrokeMargin(const PenObject& pen)
{
    if (!pen.geometric)
        return 0;
    // For a width of 10 the reach is 5: a miter join makes it 50, a square cap about 7.07, rounded
    // up to 8. The miter is tested first because its reach covers the square cap's as well.
    double reach = pen.width / 2.0;
    if (JoinOf(pen.style) == JOIN_MITER)
        reach *= kMiterLimit;
    else if (EndCapOf(pen.style) == ENDCAP_SQUARE)
        reach *= std::sqrt(2.0);
    return static_cast<LONG>(std::ceil(reach));
}

LONG FloorDiv16(FIX v)
{
    // Integer division rounds toward zero, which would put -1 (just left of pixel 0) into pixel 0.
    // The negative branch rounds down instead: -1 gives -(16/16) = -1 and -17 gives -(32/16) = -2.
    return v >= 0 ? v / 16 : -((-v + 15) / 16);
}

// The pixels a path's points can touch, lower-right exclusive, widened by margin.
RECTL PixelBounds(const RECTFX& fx, LONG margin)
{
    // The left and top edges round down and the last coordinate inside the right and bottom rounds
    // up, then 1 makes it exclusive. An xRight of 34 gives (33 + 15)/16 = 3, so the bound is 4 and
    // pixel 3 is still included.
    return RECTL{FloorDiv16(fx.xLeft) - margin, FloorDiv16(fx.yTop) - margin,
                 FloorDiv16(fx.xRight - 1 + 15) + 1 + margin, FloorDiv16(fx.yBottom - 1 + 15) + 1 + margin};
}

MIX MixOf(int rop2, bool transparentBackground)
{
    // A MIX holds the foreground ROP2 in its low byte and the background one in the next.
    // R2_COPYPEN (13) gives 0x0D0D, or 0x0B0D with a transparent background, where R2_NOP (11)
    // leaves the gaps untouched.
    const auto foreground = static_cast<ULONG>(rop2);
    return foreground | ((transparentBackground ? static_cast<ULONG>(R2_NOP) : foreground) << 8);
}

// What one drawing call knows of its surface and driver.
struct Target {
    // dc and drv are references, so a Target must not outlive the drawing call it was built for.
    // hooks come from the surface and caps from the PDEV; a driver call in Stroke or Fill needs
    // both to agree.
    PrinterDc& dc;
    SURFOBJ* so;
    FLONG hooks;
    FLONG caps;
    PaletteDesc palette;
    const DriverEntries& drv;
};

OwnedBrush BrushFor(const Target& t, const LOGBRUSH& logical, std::shared_ptr<RealizationCache> cache,
                    COLORREF background, std::shared_ptr<const PatternBitmap> pattern = nullptr)
{
    BrushRequest request;
    // Has to be worked out before pattern is moved into the request on the next line; afterwards
    // the parameter is empty and a bitmap brush would count as solid.
    request.solid = logical.lbStyle != BS_HATCHED && pattern == nullptr;
    request.pattern = std::move(pattern);
    const DEVINFO& info = t.dc.pdev.devInfo;
    request.device = DitherDevice{info.flGraphicsCaps, info.cxDither, info.cyDither, info.iDitherFormat,
                                  t.dc.pdev.dhpdev, t.drv.ditherColor};
    // Drops the COLORREF's top byte, which carries palette flags: 0x02FF0000 becomes 0xFF0000.
    // EncodeColor below takes the masked value, so this must come first.
    request.rgb = logical.lbColor & 0xFFFFFF;
    request.deviceColor = EncodeColor(t.palette, request.rgb);
    request.hatch = static_cast<ULONG>(logical.lbHatch);
    request.background = background;
    request.devicePalette = t.palette;
    request.cache = std::move(cache);
    request.hdev = t.dc.pdev.hdev;
    request.target = t.so;
    request.realize = t.drv.realizeBrush;
    return MakeBrush(std::move(request));
}

// Declined lets the caller try another way; Failed ends the operation, with no second try and no
// engine call.
enum class Answer { Done, Declined, Failed };

Answer AnswerOf(BOOL result)
{
    // DDI_ERROR is non-zero, so it must be tested before the plain truth test or a failure would
    // count as Done.
    if (result == static_cast<BOOL>(DDI_ERROR))
        return Answer::Failed;
    return result ? Answer::Done : Answer::Declined;
}

// The lines GDI draws for a path's curves; the hints of the curved path do not carry over.
OwnedPath Flatten(const EnginePath& path)
{
    return MakePath(path.shape.Flattened(), 0);
}

// Calls the driver with `call` on the path, and once more on its flattened form when the path
// holds curves and the driver declined them. *used is the path the last call saw.
template <typename Call>
Answer WithFlattening(EnginePath* path, OwnedPath* flat, EnginePath** used, bool curvesAllowed, Call call)
{
    *used = path;
    // Without GCAPS_BEZIERS the driver never sees the curves: the path is flattened up front and
    // the call is made just once.
    if (path->shape.HasCurves() && !curvesAllowed) {
        *flat = Flatten(*path);
        if (*flat == nullptr)
            return Answer::Failed;
        *used = flat->get();
    }
    Answer answer = AnswerOf(call(&(*used)->po));
    // A path that is already straight has nothing to simplify, so its refusal is final and goes
    // back to the caller.
    if (answer != Answer::Declined || !(*used)->shape.HasCurves())
        return answer;
    *flat = Flatten(**used);
    if (*flat == nullptr)
        return Answer::Failed;
    *used = flat->get();
    return AnswerOf(call(&(*used)->po));
}

BOOL Stroke(const Target& t, EnginePath* path, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, LINEATTRS* la, MIX mix)
{
    // used may end up pointing into flat, so flat has to live until the engine call at the end.
    // That call then gets the path in the form the driver last saw.
    EnginePath* used = path;
    OwnedPath flat;
    const bool wide = (la->fl & LA_GEOMETRIC) != 0;
    // A wide line needs GCAPS_GEOMETRICWIDE on top of the hook; otherwise the stroke goes straight
    // to the engine.
    if ((t.hooks & HOOK_STROKEPATH) != 0 && (!wide || (t.caps & GCAPS_GEOMETRICWIDE) != 0)) {
        const Answer answer =
            WithFlattening(path, &flat, &used, (t.caps & GCAPS_BEZIERS) != 0, [&](PATHOBJ* ppo) {
                LogDdiCall("DrvStrokePath");
                return t.drv.strokePath(t.so, ppo, pco, IdentityXform(), pbo, org, la, mix);
            });
        if (answer != Answer::Declined)
            return answer == Answer::Done;
    }
    return EngStrokePath(t.so, &used->po, pco, IdentityXform(), pbo, org, la, mix);
}

FLONG FillCap(FLONG options)
{
    // Each fill mode has its own capability bit, so a driver may take alternate fills and still
    // leave winding ones to the engine.
    return options == FP_WINDINGMODE ? GCAPS_WINDINGFILL : GCAPS_ALTERNATEFILL;
}

BOOL Fill(const Target& t, EnginePath* path, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix, FLONG options)
{
    EnginePath* used = path;
    OwnedPath flat;
    if ((t.hooks & HOOK_FILLPATH) != 0 && (t.caps & FillCap(options)) != 0) {
        const Answer answer =
            WithFlattening(path, &flat, &used, (t.caps & GCAPS_BEZIERS) != 0, [&](PATHOBJ* ppo) {
                LogDdiCall("DrvFillPath");
                return t.drv.fillPath(t.so, ppo, pco, pbo, org, mix, options);
            });
        if (answer != Answer::Declined)
            return answer == Answer::Done;
    }
    return EngFillPath(t.so, &used->po, pco, pbo, org, mix, options);
}

BOOL StrokeAndFill(const Target& t, EnginePath* path, CLIPOBJ* pco, BRUSHOBJ* stroke, LINEATTRS* la,
                   BRUSHOBJ* fill, POINTL* org, MIX strokeMix, MIX fillMix, FLONG options)
{
    if ((t.hooks & HOOK_STROKEANDFILLPATH) == 0)
        return EngStrokeAndFillPath(t.so, &path->po, pco, IdentityXform(), stroke, la, fill, org, fillMix, options);
    const bool wide = (la->fl & LA_GEOMETRIC) != 0;
    // Missing capabilities lead to the same split as a refusal, since Fill and Stroke then each
    // check what they need by themselves.
    if ((t.caps & FillCap(options)) != 0 && (!wide || (t.caps & GCAPS_GEOMETRICWIDE) != 0)) {
        EnginePath* used = path;
        OwnedPath flat;
        const Answer answer =
            WithFlattening(path, &flat, &used, (t.caps & GCAPS_BEZIERS) != 0, [&](PATHOBJ* ppo) {
                LogDdiCall("DrvStrokeAndFillPath");
                return t.drv.strokeAndFillPath(t.so, ppo, pco, IdentityXform(), stroke, la, fill, org, fillMix,
                                               options);
            });
        if (answer != Answer::Declined)
            return answer == Answer::Done;
    }
    // Declined: GDI makes two simpler calls of it, the fill and then the stroke.
    const BOOL filled = Fill(t, path, pco, fill, org, fillMix, options);
    // Runs even when the fill failed, and after it so that the outline lies on top. Both halves
    // start from the original path, not a flattened one, and only here does the stroke get its own
    // mix.
    const BOOL stroked = Stroke(t, path, pco, stroke, org, la, strokeMix);
    return filled && stroked;
}

// PatBlt's ROP3 uses the brush unless it gives the same for either pattern bit.
bool UsesPattern(ULONG rop3)
{
    // The high four bits are the results for a pattern bit of 1, the low four for 0. PATCOPY
    // (0xF0) differs and needs the brush; DSTINVERT (0x55) and WHITENESS (0xFF) do not.
    return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
}

BOOL Blt(const Target& t, const DrawOp& op, const Region& clip, POINTL origin, POINTL* org)
{
    RECTL rect{op.rect.left - origin.x, op.rect.top - origin.y, op.rect.right - origin.x,
               op.rect.bottom - origin.y};
    // The operation index sits in bits 16 to 23 of the GDI code: PATCOPY, 0x00F00021, gives 0xF0.
    const ULONG rop3 = (op.rop3 >> 16) & 0xFF;
    const bool hatched = op.brush.style == BS_HATCHED;
    if (UsesPattern(rop3) && op.brush.style == BS_NULL)
        return TRUE;  // a hollow brush paints nothing
    // Tested before the clip and brush are built, so a rectangle wholly outside the clip succeeds
    // without reaching the driver.
    if (CombineRegions(clip, RectRegion(rect), RegionOp::And).rects.empty())
        return TRUE;
    OwnedClip pco = MakeClip(clip, rect);
    OwnedBrush pbo;
    if (UsesPattern(rop3))
        pbo = BrushFor(t, LOGBRUSH{op.brush.style, op.brush.color, op.brush.hatch}, op.brush.realizations, op.bkColor,
                       op.brush.pattern);
    if (pco == nullptr || (UsesPattern(rop3) && pbo == nullptr)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const ULONG background = hatched && op.bkMode == TRANSPARENT ? 0xAA : rop3;  // transparent gaps keep the page
    // The high byte applies where the brush's mask is 0. A transparent hatch with PATCOPY gives
    // 0xAAF0: lines are painted, and 0xAA leaves the destination as it is between them.
    const ROP4 rop4 = (background << 8) | rop3;
    BRUSHOBJ* brush = pbo != nullptr ? &pbo->bo : nullptr;
    if ((t.hooks & HOOK_BITBLT) == 0)
        return EngBitBlt(t.so, nullptr, nullptr, &pco->co, nullptr, &rect, nullptr, nullptr, brush, org, rop4);
    LogDdiCall("DrvBitBlt");
    // A refusal is returned as FALSE here just like a failure; unlike paths, a hooked blit is not
    // passed on to the engine.
    return AnswerOf(t.drv.bitBlt(t.so, nullptr, nullptr, &pco->co, nullptr, &rect, nullptr, nullptr, brush, org,
                                 rop4)) == Answer::Done;
}

}  // namespace

namespace host::internal {

OwnedBrush BrushOfOp(PrinterDc& dc, SURFOBJ* so, const DrawOp& op)
{
    const Target t{dc, so, host::SurfaceHooks(so->hsurf), dc.pdev.devInfo.flGraphicsCaps,
                   SurfacePalette(dc), dc.library->entries};
    return BrushFor(t, LOGBRUSH{op.brush.style, op.brush.color, op.brush.hatch}, op.brush.realizations, op.bkColor,
                    op.brush.pattern);
}

// Works in surface pixels: origin is the page position of the surface's top left corner and is
// subtracted from clip, shape and brush origin alike. An operation with nothing to paint returns
// TRUE.
BOOL Execute(PrinterDc& dc, const DrawOp& op, SURFOBJ* so, POINTL origin)
{
    const Target t{dc,
                   so,
                   host::SurfaceHooks(so->hsurf),
                   dc.pdev.devInfo.flGraphicsCaps,
                   SurfacePalette(dc),
                   dc.library->entries};
    const Region surface = RectRegion(RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy});
    // An operation without a clip may use the whole surface; one with a clip is still cut to the
    // surface, so nothing is drawn past its edges.
    const Region clip =
        op.clip ? CombineRegions(OffsetRegion(*op.clip, -origin.x, -origin.y), surface, RegionOp::And) : surface;
    // Moves opposite to the surface, so patterns stay anchored to the page and join up between
    // surfaces with different origins.
    POINTL brushOrigin{-origin.x, -origin.y};
    if (op.kind == DrawKind::PatBlt)
        return Blt(t, op, clip, origin, &brushOrigin);
    if (op.kind == DrawKind::Text)
        return ExecuteText(dc, op, clip, so, origin);
    if (op.kind == DrawKind::Image)
        return ExecuteImage(dc, op, clip, so, origin);

    const bool stroke = op.kind != DrawKind::Fill && !IsNullPen(op.pen);
    const bool fill = op.kind != DrawKind::Stroke && op.brush.style != BS_NULL;
    if ((!stroke && !fill) || op.shape.Empty())
        return TRUE;
    PathShape shape = op.shape;
    // Path coordinates have 16 units per pixel: an origin.y of 100 moves the shape up by 1600
    // units. Whole pixels keep the fractions, and so the AllIntegers result, unchanged.
    shape.Offset(-origin.x * 16, -origin.y * 16);
    const RECTL bounds = PixelBounds(shape.Bounds(), stroke ? StrokeMargin(op.pen) : 0);
    if (CombineRegions(clip, RectRegion(bounds), RegionOp::And).rects.empty())
        return TRUE;  // nothing of it is visible
    const bool allIntegers = stroke && IsSolidOnePixel(op.pen) && shape.AllIntegers();
    // shape is moved away here, so its bounds and the AllIntegers test must be taken before this.
    OwnedPath path = MakePath(std::move(shape), op.hints | (allIntegers ? PO_ALL_INTEGERS : 0));
    OwnedClip pco = MakeClip(clip, bounds);
    const std::unique_ptr<LineSetup> line = LineOf(op.pen);
    const bool transparent = op.bkMode == TRANSPARENT;
    OwnedBrush strokeBrush = stroke ? BrushFor(t, op.pen.brush, op.pen.realizations, op.bkColor) : OwnedBrush();
    OwnedBrush fillBrush =
        fill ? BrushFor(t, LOGBRUSH{op.brush.style, op.brush.color, op.brush.hatch}, op.brush.realizations,
                        op.bkColor, op.brush.pattern)
             : OwnedBrush();
    // A missing brush is an error only for the part that is painted; for the other part NULL is
    // expected.
    if (path == nullptr || pco == nullptr || (stroke && strokeBrush == nullptr) || (fill && fillBrush == nullptr)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Transparent mode matters only for hatched brushes, the ones with gaps; for others both
    // halves of the MIX stay equal.
    const MIX strokeMix = MixOf(op.rop2, transparent && op.pen.brush.lbStyle == BS_HATCHED);
    const MIX fillMix = MixOf(op.rop2, transparent && op.brush.style == BS_HATCHED);
    const FLONG options = op.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    // Points into line, which therefore has to stay alive until the drawing call returns. For a
    // plain fill it goes unused.
    LINEATTRS* la = &line->la;
    if (stroke && fill)
        return StrokeAndFill(t, path.get(), &pco->co, &strokeBrush->bo, la, &fillBrush->bo, &brushOrigin, strokeMix,
                             fillMix, options);
    if (stroke)
        return Stroke(t, path.get(), &pco->co, &strokeBrush->bo, &brushOrigin, la, strokeMix);
    return Fill(t, path.get(), &pco->co, &fillBrush->bo, &brushOrigin, fillMix, options);
}

}  // namespace host::internal
