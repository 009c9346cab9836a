// EngBitBlt and EngCopyBits drawn for real where the target is a bitmap: every ROP4 through the
// ternary combiner, a source through its XLATEOBJ, a solid brush, a 1-bit mask, the clip's rectangles.
#include "host/gdi/engine_blits.h"

#include "host/gdi/engine_brushes.h"
#include "host/gdi/gdi_objects.h"

#include <algorithm>
#include <vector>

namespace {

using host::internal::ReadPixel;
using host::internal::WritePixel;

// Carries out raster operations on bitmap surfaces one pixel at a time. Each entry point asks for
// the engine's own shape of the surfaces, narrows a working rectangle to what the bitmaps can
// supply, splits it by the clip, then reads, combines and writes each pixel. The stretching ROP
// path sits on top of the other two: it scales source and mask into temporary bitmaps and hands
// those to the plain blit. Refusals are returned before the target is written, so a result other
// than Drawn leaves it untouched. The constant is the iSolidColor value of a brush that has no
// single colour.
constexpr ULONG kNoSolidColor = 0xFFFFFFFF;

// Compares the truth-table bits where the source is 1 (2, 3, 6, 7) with their partners where it is
// 0 (0, 1, 4, 5); any difference means the source matters. For 0xCC that is 0x33 against 0, so
// true; for 0xF0 it is 0x30 against 0x30, so false.
bool UsesSource(BYTE rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
// The pattern is index bit 2, so the high nibble is the table for pattern 1 and the low nibble for
// pattern 0. 0xF0 gives 0x0F against 0 and needs a brush; 0xCC gives 0x0C twice and does not.
bool UsesPattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

// Rectangles that do not meet give an inverted result, not a normalised empty one, so callers test
// it with IsEmpty before using its width or height.
RECTL Intersect(const RECTL& a, const RECTL& b)
{
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// The rectangles of the clip that meet `bounds`, clipped to it.
std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& bounds)
{
    std::vector<RECTL> rects;
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
        rects.push_back(bounds);
    } else if (pco->iDComplexity == DC_RECT) {
        rects.push_back(Intersect(bounds, pco->rclBounds));
    } else {
        // Laid out like an ENUMRECTS with room for 16 rectangles, since CLIPOBJ_bEnum writes a
        // count followed by the rectangles. A complex clip arrives over several passes of the
        // loop.
        struct {
            ULONG c;
            RECTL arcl[16];
        } batch;
        CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
        BOOL more = TRUE;
        while (more) {
            more = CLIPOBJ_bEnum(pco, sizeof(batch), &batch.c);
            for (ULONG i = 0; i < std::min<ULONG>(batch.c, 16); ++i)
                rects.push_back(Intersect(bounds, batch.arcl[i]));
        }
        // Rewinds the enumeration, which is state kept in the CLIPOBJ, so that the next user of
        // the same clip does not start at its end.
        CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    }
    // Clip rectangles outside the bounds became empty or inverted in Intersect; dropping them
    // leaves only rectangles with pixels, all within the bounds.
    std::erase_if(rects, IsEmpty);
    return rects;
}

// The part of `dest` whose partner pixels at `at` (for dest's top left) lie inside a bitmap of `size`.
RECTL Inside(const RECTL& dest, const POINTL& at, const SIZEL& size)
{
    // A target x has its partner at x + dx, which is inside the bitmap for x in [-dx, size.cx -
    // dx). With dest.left 10, at.x 3 and a width of 20, dx is -7 and x may run from 7 up to 27,
    // before the cut to dest.
    const LONGLONG dx = static_cast<LONGLONG>(at.x) - dest.left;
    const LONGLONG dy = static_cast<LONGLONG>(at.y) - dest.top;
    // The limits are computed in 64 bits because the difference of two LONGs can overflow a LONG;
    // clamping brings them back into RECTL range without changing the intersection with dest.
    auto bound = [](LONGLONG value) {
        return static_cast<LONG>(std::clamp<LONGLONG>(value, INT32_MIN, INT32_MAX));
    };
    return Intersect(dest, RECTL{bound(-dx), bound(-dy), bound(size.cx - dx), bound(size.cy - dy)});
}

// A bitmap taking part in a blit, with the offsets that map target coordinates to its own. For the
// target itself the offsets stay 0.
struct Operand {
    SURFOBJ shape{};
    ULONG bpp = 0;
    LONGLONG dx = 0;  // add to a target x for the operand's x
    LONGLONG dy = 0;
};

// Prepares a source, mask or coverage bitmap and shrinks the work rectangle to the pixels it can
// supply, so the drawing loop needs no bounds checks. The offsets come from the full dest, not
// from the shrunken work, because `at` belongs to dest's top-left corner. On false, work is
// unchanged.
bool MakeOperand(SURFOBJ* pso, const RECTL& dest, const POINTL* at, Operand* operand, RECTL* work)
{
    if (pso == nullptr || at == nullptr || !host::internal::BitmapShapeOf(pso, &operand->shape))
        return false;
    operand->bpp = host::internal::FormatBits(operand->shape.iBitmapFormat);
    operand->dx = static_cast<LONGLONG>(at->x) - dest.left;
    operand->dy = static_cast<LONGLONG>(at->y) - dest.top;
    *work = Intersect(*work, Inside(dest, *at, operand->shape.sizlBitmap));
    return true;
}

// The 32-bit case is separate because shifting a 32-bit value by 32 is undefined. A depth of 24
// gives 0xFFFFFF.
ULONG ValueMask(ULONG bpp) { return bpp >= 32 ? 0xFFFFFFFF : (1u << bpp) - 1; }

}  // namespace

namespace host::internal {

// Adds up the terms of the truth table: each set bit of the code contributes the bit positions
// where pattern, source and dest match its index. Code 0x88 has bits 3 and 7, which together
// reduce to source AND dest, so 1100 and 1010 give 1000. The complements also set bits above the
// pixel's depth, so the caller must mask the result.
ULONG CombineRop3(BYTE rop3, ULONG source, ULONG pattern, ULONG dest)
{
    ULONG result = 0;
    for (int index = 0; index < 8; ++index) {
        if (((rop3 >> index) & 1) == 0)
            continue;
        result |= ((index & 4) ? pattern : ~pattern) & ((index & 2) ? source : ~source) & ((index & 1) ? dest : ~dest);
    }
    return result;
}

// Validates every operand first, shrinking the work rectangle as it goes, and only then draws. An
// operand that the ROP4 does not use is never looked at, so it may be null. A required brush,
// source or mask that is null gives Failed, while an unrecognised source or brush gives NotMine.
BlitResult BlitBitmaps(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       const RECTL* prclTrg, const POINTL* pptlSrc, const POINTL* pptlMask, BRUSHOBJ* pbo,
                       ROP4 rop4, const POINTL* pptlBrush, SURFOBJ* psoCoverage)
{
    Operand target;
    if (psoTrg == nullptr || prclTrg == nullptr || !BitmapShapeOf(psoTrg, &target.shape))
        return BlitResult::NotMine;
    target.bpp = FormatBits(target.shape.iBitmapFormat);
    // The low byte applies where the mask bit is 1, the next byte where it is 0. Equal bytes make
    // the mask irrelevant: 0xCCCC is a plain copy, while 0xAACC copies under set bits and keeps
    // the page elsewhere.
    const auto foreground = static_cast<BYTE>(rop4 & 0xFF);
    const auto background = static_cast<BYTE>((rop4 >> 8) & 0xFF);
    const bool masked = foreground != background;
    const bool source = UsesSource(foreground) || UsesSource(background);
    const bool pattern = UsesPattern(foreground) || UsesPattern(background);
    ULONG patternColor = 0;
    BrushPattern brush;
    // Such a brush takes its colour from a repeating tile. The width and height check below also
    // protects the modulo in the drawing loop from a zero divisor.
    const bool patterned = pattern && pbo != nullptr && pbo->iSolidColor == kNoSolidColor;
    if (pattern) {
        if (pbo == nullptr)
            return BlitResult::Failed;
        if (patterned && (!BrushPatternOf(pbo, &brush) || brush.width <= 0 || brush.height <= 0))
            return BlitResult::NotMine;
        patternColor = pbo->iSolidColor;
    }
    const POINTL brushOrigin = pptlBrush != nullptr ? *pptlBrush : POINTL{0, 0};
    // Kept unclipped beside work: the source, mask and coverage offsets are all measured from this
    // corner.
    const RECTL dest = *prclTrg;
    RECTL work = Intersect(dest, RECTL{0, 0, target.shape.sizlBitmap.cx, target.shape.sizlBitmap.cy});
    Operand src;
    Operand mask;
    if (source && !MakeOperand(psoSrc, dest, pptlSrc, &src, &work))
        return psoSrc != nullptr && pptlSrc != nullptr ? BlitResult::NotMine : BlitResult::Failed;
    // Without a mask a hatch's lines are the mask (a transparent background keeps the page's gaps).
    const bool brushMask = masked && psoMask == nullptr && patterned && !brush.lines.empty();
    if (masked && !brushMask) {
        if (!MakeOperand(psoMask, dest, pptlMask, &mask, &work))
            return BlitResult::Failed;
        if (mask.shape.iBitmapFormat != BMF_1BPP)
            return BlitResult::Failed;
    }
    Operand cover;
    const POINTL coverAt{0, 0};
    if (psoCoverage != nullptr) {
        if (!MakeOperand(psoCoverage, dest, &coverAt, &cover, &work) || cover.shape.iBitmapFormat != BMF_1BPP)
            return BlitResult::Failed;
    }
    // Nothing visible is a success, not a failure. Returning here also guarantees a positive width
    // and height for the copy buffer below.
    if (IsEmpty(work))
        return BlitResult::Drawn;
    const std::vector<RECTL> rects = ClipRects(pco, work);
    // A source that is the target is read whole before any pixel is written.
    std::vector<ULONG> copied;
    const LONG width = work.right - work.left;
    // Equal scan pointers mean the same bitmap. Moving pixels one to the right in place would
    // otherwise read values that the loop had just written. The buffer holds untranslated values,
    // indexed from work's top-left, and is non-empty exactly when this case applies.
    if (source && src.shape.pvScan0 == target.shape.pvScan0) {
        copied.resize(static_cast<size_t>(width) * (work.bottom - work.top));
        for (LONG y = work.top; y < work.bottom; ++y)
            for (LONG x = work.left; x < work.right; ++x)
                copied[static_cast<size_t>(y - work.top) * width + (x - work.left)] =
                    ReadPixel(src.shape, src.bpp, LONG(x + src.dx), LONG(y + src.dy));
    }
    const ULONG keep = ValueMask(target.bpp);
    for (const RECTL& rect : rects) {
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            for (LONG x = rect.left; x < rect.right; ++x) {
                // Pixels outside the coverage are skipped before anything else, so they keep their
                // value whatever the ROP.
                if (psoCoverage != nullptr &&
                    ReadPixel(cover.shape, 1, LONG(x + cover.dx), LONG(y + cover.dy)) == 0)
                    continue;
                ULONG s = 0;
                if (source) {
                    s = copied.empty() ? ReadPixel(src.shape, src.bpp, LONG(x + src.dx), LONG(y + src.dy))
                                       : copied[static_cast<size_t>(y - work.top) * width + (x - work.left)];
                    // Translation comes after the read and before the ROP, because the ROP must
                    // combine source and target values in the target's own format.
                    if (pxlo != nullptr)
                        s = XLATEOBJ_iXlate(pxlo, s);
                }
                size_t at = 0;
                if (patterned) {
                    // The remainder takes the sign of the dividend, so pixels left of or above the
                    // brush origin come out negative and are moved up by one tile. With x 2,
                    // origin 5 and width 8, -3 becomes column 5.
                    const LONGLONG bx = (static_cast<LONGLONG>(x) - brushOrigin.x) % brush.width;
                    const LONGLONG by = (static_cast<LONGLONG>(y) - brushOrigin.y) % brush.height;
                    at = static_cast<size_t>((by < 0 ? by + brush.height : by) * brush.width +
                                             (bx < 0 ? bx + brush.width : bx));
                }
                const ULONG p = patterned ? brush.colors[at] : patternColor;
                // Picks the ROP byte for this pixel: always the foreground without a mask,
                // otherwise by the hatch's line cell or by the mask bit.
                const bool front = !masked || (brushMask ? brush.lines[at] != 0
                                                         : ReadPixel(mask.shape, 1, LONG(x + mask.dx),
                                                                     LONG(y + mask.dy)) != 0);
                const ULONG d = ReadPixel(target.shape, target.bpp, x, y);
                WritePixel(target.shape, target.bpp, x, y,
                           CombineRop3(front ? foreground : background, s, p, d) & keep);
            }
        }
    }
    return BlitResult::Drawn;
}

// Spreads the four-entry ROP2 table over the eight ROP3 entries, with the pen as pattern and the
// source ignored, so each ROP2 bit appears twice. R2_COPYPEN is 13, code 12, and becomes 0xF0;
// R2_XORPEN is 7, code 6, and becomes 0x5A.
BYTE Rop3OfRop2(ULONG rop2)
{
    // A ROP2's code is its truth table over (pen, page); a ROP3's over (pattern, source, page).
    const ULONG code = (rop2 - 1) & 0x0F;
    BYTE rop3 = 0;
    for (int index = 0; index < 8; ++index) {
        const int pen = (index >> 2) & 1;
        const int page = index & 1;
        if ((code >> ((pen << 1) | page)) & 1)
            rop3 |= static_cast<BYTE>(1 << index);
    }
    return rop3;
}

bool IsEngineHatch(BRUSHOBJ* pbo)
{
    BrushPattern brush;
    return pbo != nullptr && pbo->iSolidColor == kNoSolidColor && BrushPatternOf(pbo, &brush) &&
           !brush.lines.empty();
}

namespace {

// The source coordinate nearest to the centre of target pixel `at` along one axis.
LONGLONG Nearest(LONG at, LONG targetFrom, LONG targetTo, LONG sourceFrom, LONG sourceTo)
{
    // Spans of 33 bits multiply to 66: the product is taken in 128 bits.
    const __int128 span = static_cast<__int128>(targetTo) - targetFrom;
    // Negative when the source is mirrored. Working with twice the distance, plus one, puts the
    // sample at the pixel's centre without fractions.
    const __int128 sourceSpan = static_cast<__int128>(sourceTo) - sourceFrom;
    const __int128 twice = (2 * (static_cast<__int128>(at) - targetFrom) + 1) * sourceSpan;
    // Floor division: a mirrored span is negative.
    __int128 step = twice / (2 * span);
    // Division truncates towards zero, so an inexact negative quotient is lowered by one. For
    // target 0 to 4 and source 2 to 0, pixel 0 gives -2 / 8, floored to -1, which is source pixel
    // 1, the last one, as a mirror needs.
    if ((twice % (2 * span) != 0) && ((twice < 0) != (span < 0)))
        --step;
    return static_cast<LONGLONG>(sourceFrom + step);
}

}  // namespace

namespace {

// The source pixels [from, to) one target pixel covers along an axis (for area averaging); the
// nearest one alone where the target pixel is smaller than a source pixel.
void Covered(LONG at, LONG targetFrom, LONG targetTo, LONG sourceFrom, LONG sourceTo, LONGLONG* from, LONGLONG* to)
{
    const __int128 span = static_cast<__int128>(targetTo) - targetFrom;
    const __int128 sourceSpan = static_cast<__int128>(sourceTo) - sourceFrom;
    // Maps a target pixel boundary to a source boundary, rounded down. Neighbouring target pixels
    // share a boundary, so when shrinking no source pixel is counted twice or missed: 10 pixels
    // into 4 give [0,2), [2,5), [5,7) and [7,10). The target span must not be zero; the caller
    // rules out empty rectangles.
    auto edge = [&](LONGLONG t) {
        const __int128 product = (static_cast<__int128>(t) - targetFrom) * sourceSpan;
        __int128 q = product / span;
        if ((product % span != 0) && ((product < 0) != (span < 0)))
            --q;
        return static_cast<LONGLONG>(sourceFrom + q);
    };
    // A mirrored source has its edges in descending order, hence the min and max below. Equal
    // edges mean enlargement, where the range would be empty without the fallback to one pixel.
    const LONGLONG a = edge(at);
    const LONGLONG b = edge(static_cast<LONGLONG>(at) + 1);
    *from = std::min(a, b);
    *to = std::max(a, b);
    if (*from == *to) {
        *from = Nearest(at, targetFrom, targetTo, sourceFrom, sourceTo);
        *to = *from + 1;
    }
}

}  // namespace

// Walks the clipped target pixels and looks back into the source for each, so every target pixel
// is written at most once and enlargement leaves no gaps. Scaling uses the full rectangles, not
// the clipped ones, so clipping does not shift the image.
BlitResult StretchBitmaps(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          const RECTL* prclDest, const RECTL* prclSrc, ULONG iMode)
{
    Operand target;
    Operand src;
    if (psoMask != nullptr || psoDest == psoSrc || prclDest == nullptr || prclSrc == nullptr ||
        !BitmapShapeOf(psoDest, &target.shape) || !BitmapShapeOf(psoSrc, &src.shape))
        return BlitResult::NotMine;
    target.bpp = FormatBits(target.shape.iBitmapFormat);
    src.bpp = FormatBits(src.shape.iBitmapFormat);
    RECTL dest = *prclDest;
    // Swapping both rectangles together moves the mirroring into the source, so the target runs
    // forwards in the loops. If both were given reversed, the two swaps cancel and nothing is
    // mirrored.
    RECTL from = *prclSrc;
    // A target rectangle given right to left (or bottom to top) mirrors the source along that axis.
    if (dest.left > dest.right)
        std::swap(dest.left, dest.right), std::swap(from.left, from.right);
    if (dest.top > dest.bottom)
        std::swap(dest.top, dest.bottom), std::swap(from.top, from.bottom);
    if (IsEmpty(dest) || from.left == from.right || from.top == from.bottom)
        return BlitResult::Drawn;
    const RECTL work = Intersect(dest, RECTL{0, 0, target.shape.sizlBitmap.cx, target.shape.sizlBitmap.cy});
    if (IsEmpty(work))
        return BlitResult::Drawn;
    const ULONG keep = ValueMask(target.bpp);
    // HALFTONE averages the source pixels each target pixel covers, channel by channel (bytes of
    // a 24- or 32-bit target); any other mode, or a target of other depths, takes the nearest.
    const bool average = iMode == HALFTONE && (target.bpp == 24 || target.bpp == 32);
    const SIZEL size = src.shape.sizlBitmap;
    // Translates each source pixel as it is read, so averaging works on target colours and not on
    // palette indexes.
    auto read = [&](LONGLONG sx, LONGLONG sy) {
        const ULONG s = ReadPixel(src.shape, src.bpp, LONG(sx), LONG(sy));
        return pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, s) : s;
    };
    for (const RECTL& rect : ClipRects(pco, work)) {
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            LONGLONG y0 = 0;
            LONGLONG y1 = 0;
            Covered(y, dest.top, dest.bottom, from.top, from.bottom, &y0, &y1);
            // Clips the covered range to the source bitmap. Averages near the border then use only
            // pixels that exist, and a target row with none is left as it was.
            y0 = std::max<LONGLONG>(y0, 0), y1 = std::min<LONGLONG>(y1, size.cy);
            if (y0 >= y1)
                continue;
            for (LONG x = rect.left; x < rect.right; ++x) {
                LONGLONG x0 = 0;
                LONGLONG x1 = 0;
                Covered(x, dest.left, dest.right, from.left, from.right, &x0, &x1);
                x0 = std::max<LONGLONG>(x0, 0), x1 = std::min<LONGLONG>(x1, size.cx);
                if (x0 >= x1)
                    continue;
                if (!average) {
                    const LONGLONG sx = Nearest(x, dest.left, dest.right, from.left, from.right);
                    const LONGLONG sy = Nearest(y, dest.top, dest.bottom, from.top, from.bottom);
                    // The nearest pixel is worked out from the unclipped rectangles, so it can
                    // still lie outside the bitmap even though part of the covered range is
                    // inside.
                    if (sx >= 0 && sy >= 0 && sx < size.cx && sy < size.cy)
                        WritePixel(target.shape, target.bpp, x, y, read(sx, sy) & keep);
                    continue;
                }
                ULONGLONG sums[4] = {};
                // At least 1, because empty ranges were skipped above, so the division below is
                // defined.
                const ULONGLONG count = static_cast<ULONGLONG>(x1 - x0) * static_cast<ULONGLONG>(y1 - y0);
                for (LONGLONG sy = y0; sy < y1; ++sy)
                    for (LONGLONG sx = x0; sx < x1; ++sx) {
                        const ULONG value = read(sx, sy);
                        for (int channel = 0; channel < 4; ++channel)
                            sums[channel] += (value >> (8 * channel)) & 0xFF;
                    }
                ULONG mean = 0;
                // Adding half the count rounds to nearest: values 10 and 13 sum to 23, and (23 +
                // 1) / 2 gives 12. Each mean stays within 0 to 255, so channels cannot spill into
                // each other.
                for (int channel = 0; channel < 4; ++channel)
                    mean |= static_cast<ULONG>((sums[channel] + count / 2) / count) << (8 * channel);
                WritePixel(target.shape, target.bpp, x, y, mean & keep);
            }
        }
    }
    return BlitResult::Drawn;
}

// Works in three steps, each run only if the one before it returned Drawn: stretch the source,
// stretch the mask, then blit both at 1:1. Because the source is copied into its own bitmap first,
// it may be the target itself.
BlitResult StretchRopBitmaps(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             const RECTL* prclDest, const RECTL* prclSrc, const POINTL* pptlMask, ULONG iMode,
                             BRUSHOBJ* pbo, ROP4 rop4)
{
    SURFOBJ shape{};
    if (psoDest == nullptr || prclDest == nullptr || !BitmapShapeOf(psoDest, &shape))
        return BlitResult::NotMine;
    const auto foreground = static_cast<BYTE>(rop4 & 0xFF);
    const auto background = static_cast<BYTE>((rop4 >> 8) & 0xFF);
    const bool source = UsesSource(foreground) || UsesSource(background);
    const bool masked = foreground != background;
    if ((source && (psoSrc == nullptr || prclSrc == nullptr)) || (masked && (psoMask == nullptr || pptlMask == nullptr)))
        return BlitResult::Failed;
    RECTL dest = *prclDest;
    // An ordered copy for clipping only; dest keeps its direction, since that carries the
    // mirroring.
    const RECTL ordered{std::min(dest.left, dest.right), std::min(dest.top, dest.bottom),
                        std::max(dest.left, dest.right), std::max(dest.top, dest.bottom)};
    if (IsEmpty(ordered))
        return BlitResult::Drawn;
    // The temporaries cover what the target can show of the rectangle: never more than its bitmap.
    const RECTL shown = Intersect(ordered, RECTL{0, 0, shape.sizlBitmap.cx, shape.sizlBitmap.cy});
    if (IsEmpty(shown))
        return BlitResult::Drawn;
    const SIZEL size{shown.right - shown.left, shown.bottom - shown.top};
    // The whole target rectangle in the temporaries' coordinates, still mirrored if it was and
    // possibly larger than them. With dest from -5 to 15 on a bitmap 10 wide, shown is 0 to 10 and
    // this stays -5 to 15, so the scale is still that of 20 pixels.
    RECTL into{dest.left - shown.left, dest.top - shown.top, dest.right - shown.left, dest.bottom - shown.top};
    HSURF stretched = nullptr;
    HSURF stretchedMask = nullptr;
    auto release = [&] {
        if (stretched != nullptr)
            EngDeleteSurface(stretched);
        if (stretchedMask != nullptr)
            EngDeleteSurface(stretchedMask);
    };
    BlitResult result = BlitResult::Drawn;
    if (source) {
        // Made in the target's format, and the stretch applies the translation, so the final blit
        // passes no XLATEOBJ; passing it again would translate the colours twice.
        stretched = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, shape.iBitmapFormat, BMF_TOPDOWN, nullptr));
        result = stretched == nullptr ? BlitResult::Failed
                                      : StretchBitmaps(SurfaceObjectOf(stretched), psoSrc, nullptr, nullptr, pxlo,
                                                       &into, prclSrc, iMode);
    }
    if (result == BlitResult::Drawn && masked) {
        // The mask's pixel pptlMask meets the source rectangle's top-left, and stretches with it.
        const RECTL from = prclSrc != nullptr ? *prclSrc : RECTL{0, 0, size.cx, size.cy};
        // Takes the source's signed width and height, so a mirrored source mirrors its mask too.
        // With pptlMask->x at 3 and a source 20 wide, the mask is read from 3 to 23.
        const RECTL maskFrom{pptlMask->x, pptlMask->y, pptlMask->x + (from.right - from.left),
                             pptlMask->y + (from.bottom - from.top)};
        stretchedMask = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
        // Nearest-pixel mode, as a 1-bit mask must stay a choice between two values.
        result = stretchedMask == nullptr ? BlitResult::Failed
                                          : StretchBitmaps(SurfaceObjectOf(stretchedMask), psoMask, nullptr, nullptr,
                                                           nullptr, &into, &maskFrom, COLORONCOLOR);
    }
    if (result == BlitResult::Drawn) {
        const POINTL origin{0, 0};
        // Both temporaries start at shown's top-left, hence the zero origins. The clip is applied
        // only here, because it is in target coordinates.
        result = BlitBitmaps(psoDest, source ? SurfaceObjectOf(stretched) : nullptr,
                             masked ? SurfaceObjectOf(stretchedMask) : nullptr, pco, nullptr, &shown, &origin,
                             &origin, pbo, rop4);
    }
    // Runs after the blit, which still reads the temporaries, and on every path that may have
    // created one; a handle left null is skipped.
    release();
    return result;
}

}  // namespace host::internal
