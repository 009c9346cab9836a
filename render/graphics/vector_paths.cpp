// StrokePath, FillPath, StrokeAndFillPath and Paint on the vector path, as HP-GL/2 lines
// and polygons. What the printer is not given is refused before anything is written.
#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/graphics/fill_rules.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/mix_rop.h"
#include "render/graphics/path_writers.h"
#include "render/output/commands.h"
#include "render/output/device_brush.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/pcl_writers.h"

namespace {

constexpr DWORD kPatternBrushColor = 0xFFFFFFFF;
constexpr INT kObjectPalette = 5;

bool IsComplex(const CLIPOBJ* pco)
{
    return pco != nullptr && pco->iDComplexity == DC_COMPLEX;
}

bool IsEllipse(const PATHOBJ* ppo)
{
    return (ppo->fl & PO_ELLIPSE) != 0;
}

// FP0 fills even-odd, FP1 by non-zero winding.
DWORD FillMethodOf(FLONG flOptions)
{
    return flOptions == FP_WINDINGMODE ? 1 : 0;
}

// The pens and transforms the printer draws: no pattern pen, no style or turned
// transform on a wide line. A complex clip wants a thin line as well.
bool StrokeRefused(PDEV* pdev, const BRUSHOBJ* pbo, const CLIPOBJ* pco, XFORMOBJ* pxo, const LINEATTRS* line)
{
    if (pbo == nullptr || pbo->iSolidColor == kPatternBrushColor)
        return true;
    const bool geometric = line != nullptr && (line->fl & LA_GEOMETRIC) != 0;
    if (geometric && (IsComplex(pco) || line->cstyle != 0))
        return true;
    const bool thin = !geometric && (line == nullptr || line->elWidth.l == 1);
    return !thin && pxo != nullptr && !IsSimpleXform(*pdev, pxo);
}

void SelectObjectPalette(PDEV* pdev, bool color)
{
    if (color)
        SelectPclPalette(pdev, kObjectPalette);
}

// The polygon of a path, opened (PM0) by the writer and closed here (PM2); an ellipse
// leaves its own frame, which the page frame replaces.
BOOL WritePolygon(PDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco)
{
    SetPathState(pdev, PathState::Polygon);
    const bool ellipse = IsEllipse(ppo);
    const BOOL written = ellipse ? WriteEllipse(pdev, ppo) : WritePath(pdev, ppo, nullptr, pco, FALSE);
    if (!written) {
        ClearPathState(pdev, PathState::Polygon);
        return FALSE;
    }
    ClosePolygonMode(pdev);
    ClearPathState(pdev, PathState::Polygon);
    if (ellipse)
        RestorePageFrame(pdev);
    return TRUE;
}

// FP of the polygon, in transparency mode for a transparent fill.
void FillOnce(PDEV* pdev, bool transparent, DWORD fillMethod)
{
    if (transparent)
        SetTransparencyMode(pdev, TRUE);
    FillPolygon(pdev, fillMethod);
    if (transparent)
        SetTransparencyMode(pdev, FALSE);
}

// The stroke of a line path on a complex clip: the polyline without area, edged once in
// each clip rectangle.
BOOL StrokeThroughClip(PDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco)
{
    SetPathState(pdev, PathState::Polygon);
    if (!WritePolylineBuffered(pdev, ppo)) {
        ClearPathState(pdev, PathState::Polygon);
        return FALSE;
    }
    ClosePolygonMode(pdev);
    ClearPathState(pdev, PathState::Polygon);
    ForEachClipRect(pco, [pdev](const RECTL& rect) {
        SetInputWindow(pdev, &rect);
        Hpgl2Printf(pdev, "EP");
    });
    return TRUE;
}

BOOL StrokeEllipse(PDEV* pdev, PATHOBJ* ppo)
{
    SetPathState(pdev, PathState::Polygon);
    if (!WriteEllipse(pdev, ppo)) {
        ClearPathState(pdev, PathState::Polygon);
        return FALSE;
    }
    ClosePolygonMode(pdev);
    ClearPathState(pdev, PathState::Polygon);
    RestorePageFrame(pdev);
    Hpgl2Printf(pdev, "EP");
    return TRUE;
}

}  // namespace

BOOL VectorStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                      POINTL* /*pptlBrushOrg*/, LINEATTRS* plineattrs, MIX mix)
{
    PDEV* pdev = WritablePdev(pso);
    if (pdev == nullptr || ppo == nullptr || StrokeRefused(pdev, pbo, pco, pxo, plineattrs))
        return FALSE;
    // On a complex clip only lines are traced through the clip rectangles; the ellipse
    // form would leave the clip behind, so an ellipse goes the clipped way too.
    const bool clipped = IsComplex(pco);
    if (clipped && (ppo->fl & PO_BEZIERS) != 0)
        return FALSE;
    SetMergeControl(pdev, ApplyBlackOverprint(pdev, pbo, Rop3OfMix(mix)));
    SetClipWindow(pdev, pco);
    SelectObjectPalette(pdev, IsColorObject(pdev, nullptr, pbo));
    if (!SetLineAttributes(pdev, plineattrs))
        return FALSE;
    WriteStrokeScreen(pdev, pbo);
    if (clipped)
        return StrokeThroughClip(pdev, ppo, pco);
    if (IsEllipse(ppo))
        return StrokeEllipse(pdev, ppo);
    return WritePath(pdev, ppo, pxo, pco, TRUE);
}

BOOL VectorFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* /*pptlBrushOrg*/, MIX mix,
                    FLONG flOptions)
{
    PDEV* pdev = WritablePdev(pso);
    if (pdev == nullptr || ppo == nullptr || pbo == nullptr)
        return FALSE;
    const DeviceBrush* brush = RealizedBrush(pbo);
    const FillRop rop = FillRopOfMix(mix);
    if (PatternTooLarge(brush) || !rop.accepted)
        return FALSE;
    if (!IsComplex(pco))
        SetClipWindow(pdev, pco);
    SelectObjectPalette(pdev, IsColorObject(pdev, brush, pbo));
    if (!WritePolygon(pdev, ppo, pco))
        return FALSE;

    const DWORD fillMethod = FillMethodOf(flOptions);
    if (!rop.transparent) {
        SetMergeControl(pdev, ApplyBlackOverprint(pdev, pbo, rop.rop3));
    } else {
        SetMergeControl(pdev, rop.rop3);
        if (brush != nullptr && brush->mask != nullptr)
            WriteMaskPass(pdev, brush, fillMethod);
    }
    WriteFillType(pdev, pbo, brush, rop.transparent, rop.transparent);
    if (!IsComplex(pco)) {
        FillOnce(pdev, rop.transparent, fillMethod);
        return TRUE;
    }
    // Each rectangle one pixel wider and taller, so that neighbours leave no seam.
    ForEachClipRect(pco, [&](const RECTL& rect) {
        const RECTL window = {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        SetInputWindow(pdev, &window);
        FillOnce(pdev, rop.transparent, fillMethod);
    });
    return TRUE;
}

BOOL VectorStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                             LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                             FLONG flOptions)
{
    PDEV* pdev = WritablePdev(pso);
    if (pdev == nullptr || IsComplex(pco) || StrokeRefused(pdev, pboStroke, pco, pxo, plineattrs))
        return FALSE;
    if (!VectorFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions))
        return FALSE;
    // The outline of the polygon the fill left in the buffer.
    SetMergeControl(pdev, ApplyBlackOverprint(pdev, pboStroke, Rop3OfMix(mixFill)));
    if (!SetLineAttributes(pdev, plineattrs))
        return FALSE;
    WriteStrokeScreen(pdev, pboStroke);
    Hpgl2Printf(pdev, "EP");
    return TRUE;
}

BOOL VectorPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix)
{
    if (pso == nullptr)
        return FALSE;
    RECTL target = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    if (pco != nullptr && pco->rclBounds.top < pco->rclBounds.bottom && pco->rclBounds.left < pco->rclBounds.right)
        target = pco->rclBounds;
    return DoBitBlt(pso, nullptr, nullptr, pco, nullptr, &target, nullptr, nullptr, pbo, pptlBrushOrg,
                    Rop4OfMix(mix));
}
