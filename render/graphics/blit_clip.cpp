// The temporary clip of the blits: the target trimmed to the page area, so that nothing
// is sent for what falls off the sheet.
#include "render/graphics/blit_clip.h"

#include <algorithm>

#include "render/device/pdev.h"

namespace {

constexpr LONGLONG kPermille = 1000;

// The per-mille scale of the page on the sheet, a signed 16-bit value.
LONGLONG ScaleOf(const PDEV& pdev)
{
    return static_cast<SHORT>(pdev.scalePermille);
}

// The image-shift correction for the page rotation: how far the shifted cell crosses the
// shift extent, as the point writers add it.
POINTL ShiftClipCorrection(const PDEV& pdev)
{
    return POINTL{pdev.imposition.shiftMargins[0], pdev.imposition.shiftMargins[1]};
}

bool HasImageShift(const PDEV& pdev)
{
    return pdev.imageShiftX != 0 || pdev.imageShiftY != 0;
}

LONGLONG ToSheet(LONGLONG s, LONG value, LONG offset)
{
    return s * value / kPermille + offset;
}

// An edge moved by `sheetPixels` of the sheet, in clip coordinates.
LONG MoveEdge(LONG edge, LONGLONG sheetPixels, LONGLONG s)
{
    return static_cast<LONG>(edge + sheetPixels * kPermille / s);
}

CLIPOBJ* UndoBlitClip(CLIPOBJ* pco, CLIPOBJ* undo, const RECTL* save)
{
    if (pco == nullptr || pco != undo)
        EngDeleteClip(undo);
    else if (save != nullptr)
        pco->rclBounds = *save;
    return nullptr;
}

}  // namespace

CLIPOBJ* SetUpBlitClip(PDEV* pdev, const RECTL* target, CLIPOBJ* pco, CLIPOBJ* undo, RECTL* save,
                       BOOL* createFailed)
{
    if (createFailed != nullptr)
        *createFailed = FALSE;
    if (undo != nullptr)
        return UndoBlitClip(pco, undo, save);

    CLIPOBJ* clip = pco;
    const bool own = pco == nullptr || pco->iDComplexity == DC_TRIVIAL;
    if (own) {
        clip = EngCreateClip();
        if (clip == nullptr) {
            if (createFailed != nullptr)
                *createFailed = TRUE;
            return nullptr;
        }
        clip->iDComplexity = DC_RECT;
        clip->rclBounds = RECTL{std::min(target->left, target->right), target->top,
                                std::max(target->left, target->right), target->bottom};
    } else if (save != nullptr) {
        *save = pco->rclBounds;
    }

    RECTL& bounds = clip->rclBounds;
    const LONGLONG s = ScaleOf(*pdev);
    const POINTL poster = pdev->flow.posterTileOffset;
    const POINTL correction = ShiftClipCorrection(*pdev);
    const LONGLONG x0 = ToSheet(s, bounds.left, poster.x + correction.x);
    const LONGLONG y0 = ToSheet(s, bounds.top, poster.y + correction.y);
    const LONGLONG x1 = ToSheet(s, bounds.right, poster.x + correction.x);
    const LONGLONG y1 = ToSheet(s, bounds.bottom, poster.y + correction.y);
    const SIZEL frame = pdev->flow.frameExtent;
    if (x0 > frame.cx || y0 > frame.cy || x1 <= 0 || y1 <= 0) {
        if (own)
            EngDeleteClip(clip);
        return nullptr;
    }

    // A scale of 0 maps every edge onto the same sheet pixel: there is nothing to trim by.
    if (s == 0)
        return clip;
    const LONGLONG right = HasImageShift(*pdev) ? pdev->geometry.surfaceWidth : frame.cx;
    const LONGLONG bottom = HasImageShift(*pdev) ? pdev->geometry.surfaceHeight : frame.cy;
    if (x0 < 0)
        bounds.left = MoveEdge(bounds.left, -x0, s);
    if (y0 < 0)
        bounds.top = MoveEdge(bounds.top, -y0, s);
    if (x1 > right)
        bounds.right = MoveEdge(bounds.right, right - x1, s);
    if (y1 > bottom)
        bounds.bottom = MoveEdge(bounds.bottom, bottom - y1, s);
    return clip;
}

BOOL IntersectRectWithOffset(RECTL* out, const RECTL* a, const RECTL* b, POINTL* point1, POINTL* point2)
{
    // Worked on a copy: out may be a or b.
    const RECTL first = *a;
    const RECTL second = *b;
    RECTL cut = {first.left, first.top, std::min(first.right, second.right), std::min(first.bottom, second.bottom)};
    if (first.left <= second.left) {
        cut.left = second.left;
        for (POINTL* point : {point1, point2})
            if (point != nullptr)
                point->x += second.left - first.left;
    }
    if (first.top <= second.top) {
        cut.top = second.top;
        for (POINTL* point : {point1, point2})
            if (point != nullptr)
                point->y += second.top - first.top;
    }
    const BOOL any = cut.left < cut.right && cut.top < cut.bottom;
    if (!any) {
        cut.left = cut.right;
        cut.top = cut.bottom;
    }
    *out = cut;
    return any;
}
