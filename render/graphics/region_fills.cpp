// Region and rectangle fills. The clip fills take no black overprint and always fill
// even-odd: their outline is a region's, never a path's winding.
#include "render/graphics/region_fills.h"

#include <cstdlib>

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/graphics/fill_rules.h"
#include "render/graphics/path_writers.h"
#include "render/output/device_brush.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/pcl_writers.h"

namespace {

constexpr INT kObjectPalette = 5;
constexpr DWORD kEvenOdd = 0;

// The checks both clip fills make; NULL when the fill is refused.
PDEV* ClipFillPdev(SURFOBJ* pso, const CLIPOBJ* pcoRect, BRUSHOBJ* pbo, MIX mix, const DeviceBrush** brush,
                   FillRop* rop)
{
    PDEV* pdev = WritablePdev(pso);
    // A complex clip is refused because WindowAndPalette takes rclBounds as the one window, and
    // the bounds of a complex clip also cover pixels that lie outside it.
    if (pdev == nullptr || pcoRect == nullptr || pcoRect->iDComplexity == DC_COMPLEX || pbo == nullptr)
        return nullptr;
    *brush = RealizedBrush(pbo);
    *rop = FillRopOfMix(mix);
    if (PatternTooLarge(*brush) || !rop->accepted)
        return nullptr;
    return pdev;
}

// The window is the hard limit of the fill. WriteFillPath leaves out only line runs that cannot
// reach the target and writes curves whole, so the outline may run past it.
void WindowAndPalette(PDEV* pdev, const CLIPOBJ* pcoRect)
{
    SetInputWindow(pdev, &pcoRect->rclBounds);
    if (GetPdevSetting(pdev, SettingId::ColorMode) != 0)
        SelectPclPalette(pdev, kObjectPalette);
}

// A NULL brush counts as having no mask, which sends the fill down the WriteFillType branch.
bool HasMask(const DeviceBrush* brush)
{
    return brush != nullptr && brush->mask != nullptr;
}

// The outline polygon of the region, closed with its frame restored after an ellipse.
BOOL WriteOutline(PDEV* pdev, PATHOBJ* ppo, const RECTL* target)
{
    // The bit must be set before the writer runs: PolygonStart sends PM0 only while it finds the
    // bit set.
    SetPathState(pdev, PathState::Polygon);
    const bool ellipse = (ppo->fl & PO_ELLIPSE) != 0;
    const BOOL written = ellipse ? WriteEllipse(pdev, ppo) : WriteFillPath(pdev, ppo, target);
    // No PM2 is sent here on failure. WriteFillPath has already closed any polygon it opened, and
    // WriteEllipse fails before it writes anything, so only the bit is left to clear.
    if (!written) {
        ClearPathState(pdev, PathState::Polygon);
        return FALSE;
    }
    ClosePolygonMode(pdev);
    ClearPathState(pdev, PathState::Polygon);
    // The circle was written in a 2 by 2 user unit frame over its box. The page frame comes back
    // only after PM2, and before later commands that count in device pixels.
    if (ellipse)
        RestorePageFrame(pdev);
    return TRUE;
}

// Scales a length by scalePermille, rounding toward zero: at 500, a size of 301 becomes 150 and
// -301 becomes -150.
LONG ScaledSize(const PDEV* pdev, LONGLONG size)
{
    if (GetPdevSetting(pdev, SettingId::ScaleByDriver) == 0)
        return static_cast<LONG>(size);
    const LONGLONG s = static_cast<SHORT>(pdev->scalePermille);
    const LONG scaled = static_cast<LONG>(s * size / 1000);
    // A size that rounds to nothing keeps one unit and its sign: at 500, 1 gives 500 / 1000 = 0
    // and so returns 1, while -1 returns -1. A size of 0 also returns 1 when scaling is on.
    if (scaled != 0)
        return scaled;
    return size < 0 ? -1 : 1;
}

}  // namespace

// The outline goes into the polygon buffer first. Merge control and fill type follow, and then one
// fill of the buffered polygon uses them.
BOOL FillClipPath(SURFOBJ* pso, RECTL* target, PATHOBJ* ppoClip, CLIPOBJ* pcoRect, BRUSHOBJ* pbo,
                  POINTL* /*pptlBrush*/, MIX mix)
{
    const DeviceBrush* brush = nullptr;
    FillRop rop{};
    PDEV* pdev = ClipFillPdev(pso, pcoRect, pbo, mix, &brush, &rop);
    if (pdev == nullptr || ppoClip == nullptr || target == nullptr)
        return FALSE;
    WindowAndPalette(pdev, pcoRect);
    if (!WriteOutline(pdev, ppoClip, target))
        return FALSE;
    SetMergeControl(pdev, rop.rop3);
    // A transparent pattern with a mask is drawn by its mask pass alone.
    if (rop.transparent && HasMask(brush)) {
        WriteMaskPass(pdev, brush, kEvenOdd);
        return TRUE;
    }
    WriteFillType(pdev, pbo, brush, rop.transparent, FALSE);
    FillPolygon(pdev, kEvenOdd);
    return TRUE;
}

BOOL FillClipRects(SURFOBJ* pso, RECTL* /*target*/, CLIPOBJ* pcoComplex, CLIPOBJ* pcoRect, BRUSHOBJ* pbo,
                   POINTL* /*pptlBrush*/, MIX mix)
{
    const DeviceBrush* brush = nullptr;
    FillRop rop{};
    PDEV* pdev = ClipFillPdev(pso, pcoRect, pbo, mix, &brush, &rop);
    if (pdev == nullptr || pcoComplex == nullptr)
        return FALSE;
    WindowAndPalette(pdev, pcoRect);
    SetMergeControl(pdev, rop.rop3);
    const bool maskPass = rop.transparent && HasMask(brush);
    if (maskPass) {
        // The mask pattern and transparency are set once, ahead of the loop, and serve every
        // rectangle in it.
        WriteMaskPattern(pdev, brush);
        SetTransparencyMode(pdev, TRUE);
    } else {
        WriteFillType(pdev, pbo, brush, rop.transparent, FALSE);
    }
    // RR fills with the fill type in force; no FP.
    SetRotation(pdev, pdev->flow.totalRotation);
    ForEachClipRect(pcoComplex, [pdev](const RECTL& rect) { FillRectangle(pdev, &rect); });
    // Rotation and transparency are state that outlasts this call, so both are put back for
    // whatever is drawn next.
    SetRotation(pdev, pdev->flow.baseRotation);
    if (maskPass)
        SetTransparencyMode(pdev, FALSE);
    return TRUE;
}

BOOL FillPatternRectangle(SURFOBJ* pso, RECTL* rect, BOOL transparent)
{
    PDEV* pdev = WritablePdev(pso);
    if (pdev == nullptr || rect == nullptr)
        return FALSE;
    MovePenTo(pdev, rect->left, rect->top);
    SetRotation(pdev, pdev->flow.totalRotation);
    const LONG width = ScaledSize(pdev, static_cast<LONGLONG>(rect->right) - rect->left);
    // Height is top minus bottom, so it is negative for an ordinary rectangle: top 100 and bottom
    // 300 give -200 before scaling. The subtraction is done in 64 bits so that extreme coordinates
    // cannot overflow.
    const LONG height = ScaledSize(pdev, static_cast<LONGLONG>(rect->top) - rect->bottom);
    if (transparent)
        SetTransparencyMode(pdev, TRUE);
    FillRectangleRelative(pdev, width, height);
    if (transparent)
        SetTransparencyMode(pdev, FALSE);
    SetRotation(pdev, pdev->flow.baseRotation);
    return TRUE;
}

// The size is used as given, without ScaledSize, and its sign is kept. The parameters come as dy,
// dx but are passed on as width, height.
BOOL FillRectangleOfSize(SURFOBJ* pso, POINTL* corner, LONG dy, LONG dx)
{
    PDEV* pdev = WritablePdev(pso);
    if (pdev == nullptr || corner == nullptr)
        return FALSE;
    MovePenTo(pdev, corner->x, corner->y);
    SetRotation(pdev, pdev->flow.totalRotation);
    FillRectangleRelative(pdev, dx, dy);
    SetRotation(pdev, pdev->flow.baseRotation);
    return TRUE;
}

// Unlike the other rectangle fills here, this one sets no rotation, fill type or merge control of
// its own.
BOOL FillColorRectangle(SURFOBJ* pso, RECTL* rect)
{
    PDEV* pdev = WritablePdev(pso);
    if (pdev == nullptr || rect == nullptr)
        return FALSE;
    // PU to the top-left corner and RR of both corners transformed: FillRectangle's form.
    FillRectangle(pdev, rect);
    return TRUE;
}
