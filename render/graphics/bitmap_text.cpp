// Text that no printer font can print, as glyph bitmaps: each visible glyph is drawn
// into a 1-bit bitmap of the surface's size and the string's box goes out as one PCL
// raster image per glyph (vector path).
#include <algorithm>
#include <cstring>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/graphics/bitmap_text.h"
#include "render/graphics/blit_clip.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/graphics_state.h"
#include "render/graphics/mix_rop.h"
#include "render/graphics/text_output.h"
#include "render/output/adaptive_rows.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/pcl_writers.h"

namespace {

// Capacity of one ClipBatch; WalkClip gives up on a batch that claims more rectangles than this.
constexpr ULONG kClipBatch = 50;
// Both values go to SetMergeControl for every glyph image; TextOutAsBitmap takes the second when
// the job carries the Stamp flag.
constexpr DWORD kMergeText = 184;
constexpr DWORD kMergeStampText = 168;
constexpr LONG kPosterLayout = 2;

// CLIPOBJ_bEnum writes straight into this struct, the count first and the rectangles right behind
// it, so the field order must stay as it is.
struct ClipBatch {
    ULONG c;
    RECTL arcl[kClipBatch];
};

// Right and bottom are exclusive, so equal edges already mean empty, and so do the crossed edges
// that Intersect leaves behind when two rectangles miss each other.
bool IsEmpty(const RECTL& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// Cuts r in place even when nothing is left; after false, r may have crossed edges and is not to
// be drawn with.
bool Intersect(RECTL* r, const RECTL& with)
{
    r->left = std::max(r->left, with.left);
    r->top = std::max(r->top, with.top);
    r->right = std::min(r->right, with.right);
    r->bottom = std::min(r->bottom, with.bottom);
    return !IsEmpty(*r);
}

BYTE* ScanLine(SURFOBJ* so, LONG y)
{
    // lDelta is negative for a bottom-up bitmap, so the offset has to be computed signed.
    return static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
}

// Eight bits of a 1-bit row starting at bit `start`; bits outside 0..bits-1 read as 0.
BYTE EightBits(const BYTE* row, LONG bits, LONG start)
{
    // The start may be negative or unaligned: with start = -3 the top three bits come out 0 and
    // row bits 0 to 4 follow. The range test comes before the row access, so a bit outside the row
    // never causes a read.
    BYTE out = 0;
    for (LONG i = 0; i < 8; ++i) {
        const LONG at = start + i;
        if (at >= 0 && at < bits && (row[at >> 3] & (0x80 >> (at & 7))) != 0)
            out |= static_cast<BYTE>(0x80 >> i);
    }
    return out;
}

// The bits of the target byte holding x0 (8-aligned) that lie in [left, right).
BYTE EdgeMask(LONG byteStart, LONG left, LONG right)
{
    // With byteStart 8, left 10 and right 13 the two shifts give 0x3F and 0xF8, together 0x38:
    // pixels 10 to 12. Callers step from left & ~7 while byteStart < right, which keeps both
    // shifts within 0 to 7.
    BYTE mask = 0xFF;
    if (left > byteStart)
        mask &= static_cast<BYTE>(0xFF >> (left - byteStart));
    if (right < byteStart + 8)
        mask &= static_cast<BYTE>(0xFF << (byteStart + 8 - right));
    return mask;
}

void ForgetHpglFontDefinition(PDEV* pdev)
{
    for (DWORD& value : pdev->textCaches.fontDefinition)
        value = 0xFFFF;
}

// The surface-sized 1-bit text bitmap, made on first use.
BOOL EnsureTextBitmapSurface(PDEV* pdev, SURFOBJ* device, BRUSHOBJ* fore)
{
    if (pdev->textSurfaceObject != nullptr)
        return TRUE;
    // The bitmap is as large as the device surface, so glyph boxes and the text box serve as
    // bitmap coordinates without translation.
    const SIZEL size = device->sizlBitmap;
    if (size.cx <= 0 || size.cy <= 0)
        return FALSE;
    const SIZE_T stride = TextBitmapStride(size.cx);
    // The memory must start zeroed because BlitGlyphBits only ORs ink in. The engine bitmap is
    // built over this buffer, so the buffer has to outlive it.
    pdev->textBits = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, stride * static_cast<SIZE_T>(size.cy)));
    if (pdev->textBits == nullptr)
        return FALSE;
    HBITMAP bitmap = EngCreateBitmap(size, static_cast<LONG>(stride), BMF_1BPP, BMF_TOPDOWN, pdev->textBits);
    if (bitmap == nullptr) {
        fore->iSolidColor = 0xFFFFFF;
        FreeTextBitmapSurface(pdev);
        return FALSE;
    }
    // Stored before the lock, so that FreeTextBitmapSurface can delete the bitmap if locking
    // fails.
    pdev->textSurface = reinterpret_cast<HSURF>(bitmap);
    pdev->textSurfaceObject = EngLockSurface(pdev->textSurface);
    if (pdev->textSurfaceObject == nullptr) {
        FreeTextBitmapSurface(pdev);
        return FALSE;
    }
    pdev->textSurfaceObject->dhpdev = reinterpret_cast<DHPDEV>(pdev);
    return TRUE;
}

BOOL SelectBitmapTextColor(PDEV* pdev, ULONG color)
{
    // Outside mono mode the steps are chained, and the first one that fails skips the rest and
    // makes the result FALSE.
    if (GetPdevSetting(pdev, SettingId::ColorMode) != static_cast<INT>(ColorMode::Mono))
        return SelectPclPalette(pdev, 6) && SetSolidColorPen(pdev, color, TRUE) && SelectPattern(pdev, 0) &&
               AssignColorIndex(pdev, 0xFFFFFF, 0, TRUE) && AssignColorIndex(pdev, 0, 1, TRUE);
    // Pattern 4 stands only for a colour that is neither white nor black, and is selected only
    // after SelectSolidBrushPattern has accepted that colour.
    DWORD pattern = 4;
    if (color == 0xFFFFFF)
        pattern = 1;
    else if (color == 0)
        pattern = 0;
    else if (!SelectSolidBrushPattern(pdev, color, TRUE))
        return FALSE;
    return SelectPattern(pdev, pattern);
}

// The string's walk over one clip rectangle.
struct GlyphWalk {
    STROBJ* str;
    FONTOBJ* font;
    // Null when no glyph is to be skipped; otherwise one byte per glyph of the whole string, not
    // of the current batch.
    const BYTE* skipMap;
    RECTL textBox;
    RECTL bounds;         // the surface the glyphs are drawn on
    // Borrowed from the caller of WalkVisibleGlyphs, which returns only when the walk is over.
    const GlyphDraw* draw;
    ULONG index;          // of the glyph in the string
    POINTL pen;           // the running position
};

// Without a font object the bits come from the glyph's own GLYPHDEF, otherwise from the engine by
// glyph handle. Null means not delivered and ends the walk in DrawGlyphs. The bits are not the
// caller's to free.
GLYPHBITS* GlyphBitsOf(GlyphWalk& walk, GLYPHPOS& glyph)
{
    if (walk.font == nullptr)
        return glyph.pgdf != nullptr ? glyph.pgdf->pgb : nullptr;
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(walk.font, FO_GLYPHBITS, 1, &glyph.hg, reinterpret_cast<PVOID*>(&data)) != 1 ||
        data == nullptr)
        return nullptr;
    return data->gdf.pgb;
}

// Strings with a fixed advance carry a usable position only in their first glyph, so the rest are
// reckoned from walk.pen. With ulCharInc 12 and a first glyph at x = 100 the results are 100, 112,
// 124, or 100, 88, 76 when reversed. Each call moves the pen, so call it once per glyph and in
// string order.
POINTL GlyphPosition(GlyphWalk& walk, const GLYPHPOS& glyph, const GLYPHBITS* bits)
{
    const STROBJ* str = walk.str;
    const bool byBitmap = (str->flAccel & SO_CHAR_INC_EQUAL_BM_BASE) != 0;
    if (str->ulCharInc == 0 && !byBitmap)
        return glyph.ptl;
    // Index 0 comes round again for each clip rectangle, which puts the pen back to the string's
    // start.
    if (walk.index == 0)
        walk.pen = glyph.ptl;
    const POINTL at = walk.pen;
    // With SO_CHAR_INC_EQUAL_BM_BASE the advance is the width of this glyph's own bitmap, so it
    // can differ from glyph to glyph.
    LONG step = byBitmap ? bits->sizlBitmap.cx : static_cast<LONG>(str->ulCharInc);
    if ((str->flAccel & SO_REVERSED) != 0)
        step = -step;
    if ((str->flAccel & SO_VERTICAL) != 0)
        walk.pen.y += step;
    else
        walk.pen.x += step;
    return at;
}

// FALSE when a glyph could not be delivered.
BOOL DrawGlyphs(GlyphWalk& walk, GLYPHPOS* glyphs, ULONG count, const RECTL& clip)
{
    // walk.index runs on across batches and also past glyphs left by continue, which keeps it in
    // step with the skip map.
    for (ULONG i = 0; i < count; ++i, ++walk.index) {
        if (walk.skipMap != nullptr && walk.skipMap[walk.index] != 0)
            continue;
        GLYPHBITS* bits = GlyphBitsOf(walk, glyphs[i]);
        if (bits == nullptr)
            return FALSE;
        const POINTL at = GlyphPosition(walk, glyphs[i], bits);
        // ptlOrigin leads from the glyph position to the bitmap's top-left corner: position (100,
        // 50), origin (1, -9) and size 8 by 10 give the box (101, 41) to (109, 51).
        const RECTL box{at.x + bits->ptlOrigin.x, at.y + bits->ptlOrigin.y,
                        at.x + bits->ptlOrigin.x + bits->sizlBitmap.cx, at.y + bits->ptlOrigin.y + bits->sizlBitmap.cy};
        // The blitters do no bounds check of their own, so the cut to walk.bounds is what keeps
        // their writes inside the target bitmap.
        RECTL inside = clip;
        if (!Intersect(&inside, walk.bounds))
            continue;
        RECTL clipped;
        POINTL from{0, 0};
        if (!IntersectRectWithOffset(&clipped, &box, &inside, &from, nullptr))
            continue;
        (*walk.draw)(bits, &clipped, &from);
    }
    return TRUE;
}

// 1 walked, 0 a glyph failed, -1 the enumeration failed.
INT WalkClipRect(GlyphWalk& walk, const RECTL& clip)
{
    // The whole string is walked afresh for each clip rectangle, so the index and the engine's
    // enumeration both restart here.
    walk.index = 0;
    STROBJ* str = walk.str;
    // A non-null pgp holds all the glyphs at once; otherwise they have to be fetched in batches.
    if (str->pgp != nullptr)
        return DrawGlyphs(walk, str->pgp, str->cGlyphs, clip) ? 1 : 0;
    STROBJ_vEnumStart(str);
    BOOL more = TRUE;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(str, &count, &batch);
        if (count != 0 && batch == nullptr)
            return -1;
        if (!DrawGlyphs(walk, batch, count, clip))
            return 0;
        // An empty batch ends the loop even if the engine reports more, which rules out spinning
        // forever.
        if (count == 0)
            break;
    }
    return 1;
}

INT WalkClip(GlyphWalk& walk, CLIPOBJ* clip)
{
    if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL)
        return WalkClipRect(walk, walk.textBox);
    if (clip->iDComplexity == DC_RECT)
        return WalkClipRect(walk, clip->rclBounds);
    // Any order will do, since each rectangle is drawn on its own. A glyph that spans two
    // rectangles reaches the draw callback twice, each time with a different cut.
    CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
    BOOL more = TRUE;
    while (more) {
        ClipBatch batch{};
        more = CLIPOBJ_bEnum(clip, sizeof(batch), &batch.c);
        // Guards the loop below against reading past arcl.
        if (batch.c > kClipBatch)
            return -1;
        // The batch is used before `more` is tested again, because the last rectangles arrive
        // together with FALSE.
        for (ULONG i = 0; i < batch.c; ++i) {
            const INT walked = WalkClipRect(walk, batch.arcl[i]);
            if (walked != 1)
                return walked;
        }
    }
    return 1;
}

// Bits [from, from + width) of a 1-bit row into out, the bits past the width zero.
void CopyRowBits(const BYTE* row, LONG rowBits, LONG from, LONG width, BYTE* out)
{
    // Width 13 from bit 5 gives two bytes, read at bits 5 and 13; the second is masked with 0xF8
    // to keep its five valid bits.
    const LONG bytes = (width + 7) / 8;
    for (LONG i = 0; i < bytes; ++i)
        out[i] = EightBits(row, rowBits, from + 8 * i);
    if ((width & 7) != 0)
        out[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - (width & 7)));
}

}  // namespace

SIZE_T TextBitmapStride(LONG width)
{
    // Width 32 gives 4 bytes and width 33 gives 8.
    return (static_cast<SIZE_T>(width) + 31) / 32 * 4;
}

BOOL BlitGlyphBits(GLYPHBITS* glyph, RECTL* box, SURFOBJ* target, POINTL* origin)
{
    // Glyph rows are padded to whole bytes only, unlike the target's rows, which follow lDelta.
    const LONG glyphStride = (glyph->sizlBitmap.cx + 7) / 8;
    for (LONG y = box->top; y < box->bottom; ++y) {
        const BYTE* from = glyph->aj + static_cast<ptrdiff_t>(origin->y + y - box->top) * glyphStride;
        BYTE* to = ScanLine(target, y);
        // Goes by target bytes and fetches the glyph bits that line up with each. With box->left
        // 101 and origin->x 4 the first byte starts at pixel 96 and reads from glyph bit -1; the
        // mask 0x07 then keeps pixels 101 to 103, which are glyph pixels 4 to 6.
        for (LONG byteStart = box->left & ~7; byteStart < box->right; byteStart += 8) {
            const BYTE bits = EightBits(from, glyph->sizlBitmap.cx, origin->x + byteStart - box->left);
            to[byteStart >> 3] |= bits & EdgeMask(byteStart, box->left, box->right);
        }
    }
    return TRUE;
}

BOOL ClearBits1bpp(SURFOBJ* surface, RECTL* box)
{
    // Same byte steps and masks as BlitGlyphBits, so the same box removes what that call drew and
    // leaves neighbouring pixels in shared bytes alone.
    for (LONG y = box->top; y < box->bottom; ++y) {
        BYTE* row = ScanLine(surface, y);
        for (LONG byteStart = box->left & ~7; byteStart < box->right; byteStart += 8)
            row[byteStart >> 3] &= static_cast<BYTE>(~EdgeMask(byteStart, box->left, box->right));
    }
    return TRUE;
}

BOOL SendTextBitmapRaster(SURFOBJ* device, SURFOBJ* text, RECTL* destination, POINTL* source, POINTL* /*brushOrigin*/,
                          DWORD mergeControl)
{
    PDEV* pdev = PdevFromSurface(device);
    if (pdev == nullptr || pdev->rowBuffer[0] == nullptr || pdev->rowBuffer[1] == nullptr)
        return FALSE;
    const LONG height = destination->bottom - destination->top;
    const LONG width = destination->right - destination->left;
    const DWORD rowBytes = static_cast<DWORD>(width + 7) / 8;
    SetMergeControl(pdev, mergeControl);
    // Row 0 is passed with buffer 1 as its previous row, so that buffer must be blank and hold
    // nothing of an earlier image. Each buffer needs room for at least rowBytes + 1 bytes.
    std::memset(pdev->rowBuffer[0], 0, rowBytes + 1);
    std::memset(pdev->rowBuffer[1], 0, rowBytes + 1);
    SetCursorPosition(pdev, POINTL{destination->left, destination->top});
    DWORD mode = 1;
    DWORD destHeight = 0;
    DWORD destWidth = 0;
    const LONG resolution = pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
    if (GetPdevSetting(pdev, SettingId::ScaleByDriver) != 0 && pdev->scalePermille != 1000) {
        if (resolution <= 0)
            return TRUE;
        // Despite the name, the result counts 1/7200 inch: 600 pixels at 600 dpi and 500 permille
        // give 500 * 600 * 72 / 6000 = 3600, half an inch. The product is formed in 64 bits so
        // that large boxes do not overflow.
        const auto decipoints = [&](LONG n) {
            return static_cast<DWORD>(static_cast<LONGLONG>(pdev->scalePermille) * n * 72 / (resolution * 10LL));
        };
        destHeight = decipoints(height);
        destWidth = decipoints(width);
        // A size that truncates to 0 sends no image and still counts as success.
        if (destHeight == 0 || destWidth == 0)
            return TRUE;
        mode = 3;
    } else if (resolution == 1200 && (pdev->modeFlags & 1) != 0) {
        // The same 1/7200 inch unit without scaling, six per pixel: 200 rows become 1200.
        destHeight = static_cast<DWORD>(height) * 7200 / 1200;
        destWidth = static_cast<DWORD>(width) * 7200 / 1200;
        mode = 3;
    }
    if (mode == 3)
        SetRasterDestinationSize(pdev, destHeight, destWidth);
    if (!BeginRasterImage(pdev, static_cast<DWORD>(height), static_cast<DWORD>(width), mode, 1))
        return FALSE;
    for (LONG y = 0; y < height; ++y) {
        // The two buffers swap roles by the parity of y, so the row just sent becomes the previous
        // one without a copy.
        BYTE* row = pdev->rowBuffer[y & 1];
        BYTE* previous = pdev->rowBuffer[(y + 1) & 1];
        CopyRowBits(ScanLine(text, source->y + y), text->sizlBitmap.cx, source->x, width, row);
        if (!AddAdaptiveRow(row, rowBytes, previous, pdev, 1))
            return FALSE;
    }
    EndRasterImage(pdev);
    return TRUE;
}

// Paints the opaque rectangle first, then sends the whole text box once per visible glyph and clip
// rectangle, so the output grows with both glyph count and box size. Once past the null checks,
// every way out clears JobFlag::BitmapTextFallback.
BOOL TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* /*prclExtra*/, RECTL* prclOpaque,
                     BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, BYTE* skipMap)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr || pstro == nullptr)
        return FALSE;
    SetClipWindow(pdev, pco);
    RECTL box = pstro->rclBkGround;
    bool boxLeft = Intersect(&box, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
    if (boxLeft && pco != nullptr && pco->iDComplexity != DC_TRIVIAL)
        boxLeft = Intersect(&box, pco->rclBounds);
    // Nothing left of the box is reported as FALSE here, while a box emptied by the poster tile
    // below returns TRUE.
    if (!boxLeft) {
        ClearJobFlag(pdev, JobFlag::BitmapTextFallback);
        return FALSE;
    }
    const LONG scale = static_cast<LONG>(pdev->scalePermille);
    if (GetPdevSetting(pdev, SettingId::LayoutKind) == kPosterLayout && scale != 1000 && scale > 0) {
        const POINTL tile = pdev->flow.posterTileOffset;
        // A negative tile offset hides the start of the page. Dividing by the scale turns it back
        // into unscaled pixels: offset -1200 at 2000 permille moves the top to at least 600. The
        // scale > 0 test above protects the division.
        if (tile.y < 0)
            box.top = std::max<LONG>(box.top, static_cast<LONG>(-static_cast<LONGLONG>(tile.y) * 1000 / scale));
        if (tile.x < 0)
            box.left = std::max<LONG>(box.left, static_cast<LONG>(-static_cast<LONGLONG>(tile.x) * 1000 / scale));
        if (IsEmpty(box)) {
            ClearJobFlag(pdev, JobFlag::BitmapTextFallback);
            return TRUE;
        }
    }
    BOOL result = TRUE;
    if (pboOpaque != nullptr && prclOpaque != nullptr) {
        // Must be raised before VectorBitBlt, and only for black text with bit 0 of the setting
        // on.
        if ((GetPdevSetting(pdev, SettingId::BlackOverprint) & 1) != 0 && pboFore != nullptr &&
            pboFore->iSolidColor == 0)
            pdev->text.mergeRequest = TRUE;
        result = VectorBitBlt(pso, nullptr, nullptr, pco, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque,
                              pptlOrg, Rop4OfMix(mix));
        if (!result) {
            ClearJobFlag(pdev, JobFlag::BitmapTextFallback);
            return FALSE;
        }
    }
    ClearJobFlag(pdev, JobFlag::BitmapTextFallback);
    if (pboFore == nullptr) {
        ForgetHpglFontDefinition(pdev);
        return result;
    }
    if (!EnsureTextBitmapSurface(pdev, pso, pboFore))
        return FALSE;
    if (!SelectBitmapTextColor(pdev, pboFore->iSolidColor)) {
        FreeTextBitmapSurface(pdev);
        return FALSE;
    }
    SURFOBJ* text = pdev->textSurfaceObject;
    const DWORD merge = HasJobFlag(pdev, JobFlag::Stamp) ? kMergeStampText : kMergeText;
    bool sent = true;   // every raster so far went out
    // The callback returns nothing, so a failed raster is noted in `sent` and the walk goes on
    // with the remaining glyphs.
    const GlyphDraw draw = [&](GLYPHBITS* bits, RECTL* clipped, POINTL* from) {
        BlitGlyphBits(bits, clipped, text, from);
        // Source and destination corner are the same point because the text bitmap uses surface
        // coordinates.
        POINTL corner{box.left, box.top};
        if (!SendTextBitmapRaster(pso, text, &box, &corner, pptlOrg, merge))
            sent = false;
        // Exactly what was drawn, so the next glyph's image starts clean.
        ClearBits1bpp(text, clipped);
    };
    const INT walked =
        WalkVisibleGlyphs(pstro, pfo, pco, box, RECTL{0, 0, text->sizlBitmap.cx, text->sizlBitmap.cy}, skipMap, draw);
    // Freed whether or not the walk succeeded, so the next call starts with a new, blank bitmap.
    FreeTextBitmapSurface(pdev);
    ForgetHpglFontDefinition(pdev);
    return walked == 1 && sent ? TRUE : FALSE;
}

INT WalkVisibleGlyphs(STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, const RECTL& textBox, const RECTL& bounds,
                      const BYTE* skipMap, const GlyphDraw& draw)
{
    // Index and pen are only placeholders here; WalkClipRect and GlyphPosition set them.
    // RasterTextOut shares this walk, with its box as bounds and no skip map.
    GlyphWalk walk{pstro, pfo, skipMap, textBox, bounds, &draw, 0, POINTL{0, 0}};
    return WalkClip(walk, pco);
}

void FreeTextBitmapSurface(PDEV* pdev)
{
    if (pdev == nullptr)
        return;
    // Unlock, delete, then free: the bitmap lives on textBits, so the memory goes last. Each test
    // allows for a half-made surface, and the nulls at the end make a second call harmless and let
    // EnsureTextBitmapSurface build anew.
    if (pdev->textSurfaceObject != nullptr)
        EngUnlockSurface(pdev->textSurfaceObject);
    if (pdev->textSurface != nullptr)
        EngDeleteSurface(pdev->textSurface);
    if (pdev->textBits != nullptr)
        MemFree(pdev->textBits);
    pdev->textSurfaceObject = nullptr;
    pdev->textSurface = nullptr;
    pdev->textBits = nullptr;
}
