// The 1-bit band blitters. Every row is worked a byte of eight band pixels at a time: the
// operand's ink bits are gathered into a byte, the code byte combines them with the band
// byte, and the edge bytes keep the bits outside the rectangle.
#include "render/graphics/band_blit.h"

#include <algorithm>

#include "common/database/setting_ids.h"
#include "render/device/halftone.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/image_senders.h"
#include "render/output/device_brush.h"

namespace {

// Pairs a Windows rop3 with the one-byte code that ApplyRopCode evaluates. The low bits, the
// operation bits and the operand bits of the code are read separately, so a new entry must be
// worked out bit by bit.
struct RopEntry {
    BYTE rop3;
    BYTE code;
};
// Holds just the rop3 values that combine at most one operand, source or brush, with the
// destination. They are stated for ink, not colour: 0x88, colour S AND D, has code 0x20, which
// ApplyRopCode computes as s | d.
constexpr RopEntry kRopCodes[] = {
    {0x00, 0x08}, {0x05, 0x91}, {0x0A, 0xE2}, {0x0F, 0xC4}, {0x11, 0x11}, {0x22, 0x62}, {0x33, 0x44},
    {0x44, 0x53}, {0x50, 0xD3}, {0x55, 0x0D}, {0x5A, 0xB6}, {0x5F, 0xA7}, {0x66, 0x36}, {0x77, 0x27},
    {0x88, 0x20}, {0x99, 0x31}, {0xA0, 0xA0}, {0xA5, 0xB1}, {0xAA, 0x0A}, {0xAF, 0xD4}, {0xBB, 0x54},
    {0xCC, 0x04}, {0xDD, 0x65}, {0xEE, 0x16}, {0xF0, 0x84}, {0xF5, 0xE5}, {0xFA, 0x96}, {0xFF, 0x0C},
};

// Expands the pair list at compile time into a table indexed by rop3. Slots without an entry stay
// 0, and the blitters take a zero code as a raster operation they cannot do.
struct RopCodeTable {
    BYTE codes[256];
    constexpr RopCodeTable() : codes()
    {
        for (const RopEntry& entry : kRopCodes)
            codes[entry.rop3] = entry.code;
    }
};
constexpr RopCodeTable kRopCodeTable;

// GDI puts this value in iSolidColor when the brush is not one solid colour.
constexpr ULONG kNoSolidColor = 0xFFFFFFFF;

// A code word carries the foreground code in its high byte and the background code in its low
// byte. RopCodeOfRop4 packs it the same way.
BYTE Foreground(WORD code) { return static_cast<BYTE>(code >> 8); }
BYTE Background(WORD code) { return static_cast<BYTE>(code); }

// A code passes when it uses this operand or none at all. Blackness, whiteness and the
// destination-only codes therefore pass for either operand, while a source copy fails when asked
// about the brush.
bool TakesOperand(BYTE code, BYTE operandBit)
{
    return (code & (operandBit | RopBits::NoOperand)) != 0;
}

// Both halves evaluable with this operand, and codes that differ have a mask to pick them.
bool CodesFit(WORD code, BYTE operandBit, bool hasMask)
{
    // A zero half means its rop3 has no entry in the table, so the whole operation is refused even
    // if the other half could be done.
    const BYTE fg = Foreground(code), bg = Background(code);
    return fg != 0 && bg != 0 && TakesOperand(fg, operandBit) && TakesOperand(bg, operandBit) &&
           (fg == bg || hasMask);
}

// Tells FillRows whether the result depends on the band byte. Codes without an operand use the
// destination when a bit of 0x33 is set, the same test ApplyRopCode makes; the others use it for
// each operation except the plain copy.
bool NeedsDestination(BYTE code)
{
    if ((code & RopBits::NoOperand) != 0)
        return (code & 0x33) != 0;
    return (code & RopBits::Operation) != 0;
}

PDEV* BandPdev(const SURFOBJ* target)
{
    return target != nullptr ? PdevFromHandle(target->dhpdev) : nullptr;
}

// Must hold before Threshold or the dither lookup runs, since both take a remainder by the matrix
// sizes and a zero size would divide by zero.
bool HasMatrix(const PDEV* pdev)
{
    return pdev->matrix != nullptr && pdev->matrixWidth != 0 && pdev->matrixHeight != 0;
}

// The surface itself must not be null here; callers check that first.
bool OneBit(const SURFOBJ* so)
{
    return so->iBitmapFormat == BMF_1BPP && so->pvScan0 != nullptr;
}

BYTE* Row(const SURFOBJ* so, LONG y)
{
    // Widening y before the multiplication keeps the offset from overflowing a LONG, and a
    // negative lDelta walks a bottom-up bitmap correctly.
    return static_cast<BYTE*>(so->pvScan0) + static_cast<LONG_PTR>(y) * so->lDelta;
}

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 and shifts it right by 5.
bool Bit(const SURFOBJ* so, LONG x, LONG y)
{
    return ((Row(so, y)[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

// Returns the raw palette index or the packed colour, lowest byte first, without translating it.
// At 4 bits the even pixel is the high nibble. The default branch reads four bytes, so callers
// must pass a supported depth.
ULONG ReadPixel(const BYTE* row, ULONG bits, LONG x)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F;
    case 8: return row[x];
    case 16: return row[2 * x] | static_cast<ULONG>(row[2 * x + 1]) << 8;
    case 24: return row[3 * x] | static_cast<ULONG>(row[3 * x + 1]) << 8 | static_cast<ULONG>(row[3 * x + 2]) << 16;
    default:
        return row[4 * x] | static_cast<ULONG>(row[4 * x + 1]) << 8 | static_cast<ULONG>(row[4 * x + 2]) << 16 |
               static_cast<ULONG>(row[4 * x + 3]) << 24;
    }
}

// The C++ remainder takes the sign of the dividend, so a negative one is moved up by a period: -3
// with period 8 gives 5. The result can then index a table directly.
LONG Modulo(LONGLONG value, LONGLONG period)
{
    const LONGLONG r = value % period;
    return static_cast<LONG>(r < 0 ? r + period : r);
}

// The threshold at band pixel (x, y), the band origin making it a page position.
BYTE Threshold(const PDEV* pdev, LONG x, LONG y)
{
    // Adding the band origin keeps the halftone screen continuous across band borders; band
    // coordinates alone would restart it in each band.
    const POINTL& origin = pdev->surfaces.bandOrigin;
    const LONG column = Modulo(static_cast<LONGLONG>(origin.x) + x, pdev->matrixWidth);
    const LONG row = Modulo(static_cast<LONGLONG>(origin.y) + y, pdev->matrixHeight);
    return pdev->matrix[static_cast<SIZE_T>(row) * pdev->matrixWidth + column];
}

// Ink bits of one grey level: plain and with the operand inverted (255 - g).
struct InkBits {
    BYTE plain = 0;
    BYTE inverted = 0;
    void Add(BYTE grey, BYTE threshold, BYTE bit)
    {
        // A pixel gets ink when its grey is below the threshold. The inverted grey is tested on
        // its own because it is not the complement: grey 100 against threshold 200 inks both
        // bytes, since 155 is also below 200.
        if (grey < threshold)
            plain |= bit;
        if (static_cast<BYTE>(255 - grey) < threshold)
            inverted |= bit;
    }
    BYTE For(BYTE code) const { return (code & RopBits::Invert) != 0 ? inverted : plain; }
};

// Selects the bits of one band byte that lie within left..right. For left 3 and right 13, byte 0
// gives 0x1F and byte 1 gives 0xF8. The byte must overlap the range, which keeps both shifts below
// 8.
BYTE EdgeMask(LONG byteIndex, LONG left, LONG right)
{
    const LONG first = byteIndex * 8;
    BYTE mask = 0xFF;
    if (left > first)
        mask &= static_cast<BYTE>(0xFF >> (left - first));
    if (right < first + 8)
        mask &= static_cast<BYTE>(0xFF << (first + 8 - right));
    return mask;
}

// Both halves on one byte; the mask byte's set bits take the foreground half.
BYTE Combine(WORD code, const InkBits& operand, BYTE d, BYTE maskBits)
{
    const BYTE fg = ApplyRopCode(Foreground(code), operand.For(Foreground(code)), d);
    // With equal halves the mask cannot change the result, so it is not consulted.
    if (Foreground(code) == Background(code))
        return fg;
    const BYTE bg = ApplyRopCode(Background(code), operand.For(Background(code)), d);
    return static_cast<BYTE>((fg & maskBits) | (bg & ~maskBits));
}

// rect cut to the pixels whose partner in an operand of `size` lies inside it; `at` is the
// operand's pixel at rect's top-left corner.
void CutTo(RECTL* rect, const SIZEL& size, const POINTL& at)
{
    // This is where the operand's own origin falls in rect's coordinates. With left 10, right 50,
    // at.x -4 and a width of 20, the operand starts at 14 and ends at 34, so the rectangle becomes
    // 14..34.
    const LONGLONG dx = static_cast<LONGLONG>(rect->left) - at.x, dy = static_cast<LONGLONG>(rect->top) - at.y;
    const LONGLONG left = std::max<LONGLONG>(rect->left, dx);
    const LONGLONG top = std::max<LONGLONG>(rect->top, dy);
    const LONGLONG right = std::min<LONGLONG>(rect->right, dx + size.cx);
    const LONGLONG bottom = std::min<LONGLONG>(rect->bottom, dy + size.cy);
    // The clamps turn a missing overlap into an empty rectangle rather than a reversed one, and
    // keep the 64-bit values within a LONG. The left and top are set first because the right and
    // bottom are then held against them.
    rect->left = static_cast<LONG>(std::min<LONGLONG>(left, rect->right));
    rect->top = static_cast<LONG>(std::min<LONGLONG>(top, rect->bottom));
    rect->right = static_cast<LONG>(std::max<LONGLONG>(rect->left, right));
    rect->bottom = static_cast<LONG>(std::max<LONGLONG>(rect->top, bottom));
}

// The part of rect that lies on the target and on each operand, with the operands' points
// at its corner; false when nothing is left.
struct Work {
    RECTL rect{};
    POINTL source{};
    POINTL mask{};
};

bool Cut(const SURFOBJ* target, const RECTL* rect, const SURFOBJ* source, const POINTL* sourcePoint,
         const SURFOBJ* mask, const POINTL* maskPoint, Work* work)
{
    work->rect = *rect;
    // An empty or reversed rectangle counts as nothing to draw, which the blitters report as
    // success.
    if (work->rect.left >= work->rect.right || work->rect.top >= work->rect.bottom)
        return false;
    work->source = sourcePoint != nullptr ? *sourcePoint : POINTL{0, 0};
    work->mask = maskPoint != nullptr ? *maskPoint : POINTL{0, 0};
    auto cut = [work](const SIZEL& size, POINTL at) {
        const RECTL before = work->rect;
        CutTo(&work->rect, size, at);
        // Whatever one cut takes off the top-left corner moves both operand points by the same
        // amount, so pixels stay paired and the next cut starts from the updated point. A
        // rectangle starting at -5 with source x 0 becomes 0 with source x 5.
        const LONG dx = work->rect.left - before.left, dy = work->rect.top - before.top;
        work->source.x += dx;
        work->source.y += dy;
        work->mask.x += dx;
        work->mask.y += dy;
    };
    // Passing the rectangle's own corner as the operand point makes the target's origin (0, 0), so
    // this cut confines the rectangle to the band.
    cut(target->sizlBitmap, POINTL{rect->left, rect->top});
    if (source != nullptr)
        cut(source->sizlBitmap, work->source);
    if (mask != nullptr)
        cut(mask->sizlBitmap, work->mask);
    return work->rect.left < work->rect.right && work->rect.top < work->rect.bottom;
}

// The band byte under the rectangle's row, combined and merged under the edge mask.
template <typename ByteOperand, typename MaskByte>
void FillRows(SURFOBJ* target, const RECTL& r, WORD code, ByteOperand operandOf, MaskByte maskOf)
{
    // When neither half depends on the destination, Combine gets 0 in place of the band byte.
    const bool readsBand = NeedsDestination(Foreground(code)) || NeedsDestination(Background(code));
    for (LONG y = r.top; y < r.bottom; ++y) {
        BYTE* row = Row(target, y);
        // The last byte comes from right - 1, so a right edge of 16 ends at byte 1 and does not
        // touch byte 2. This needs the non-empty, non-negative rectangle that Cut delivers.
        for (LONG b = r.left >> 3; b <= (r.right - 1) >> 3; ++b) {
            const BYTE edge = EdgeMask(b, r.left, r.right);
            const BYTE d = readsBand ? row[b] : 0;
            const BYTE result = Combine(code, operandOf(b, y, edge), d, maskOf(b, y, edge));
            row[b] = static_cast<BYTE>((row[b] & ~edge) | (result & edge));
        }
    }
}

// The 1-bit mask's bits under band byte b of row y, the blit's mask point at r's corner.
BYTE MaskByteOf(const SURFOBJ* mask, const RECTL& r, const POINTL& at, LONG b, LONG y, BYTE edge)
{
    if (mask == nullptr)
        return 0xFF;
    BYTE bits = 0;
    for (LONG i = 0; i < 8; ++i) {
        const BYTE bit = static_cast<BYTE>(0x80 >> i);
        // The edge bit is tested before the mask is read, because pixels outside the rectangle may
        // have no partner in the mask bitmap.
        if ((edge & bit) != 0 && Bit(mask, at.x + (b * 8 + i - r.left), at.y + (y - r.top)))
            bits |= bit;
    }
    return bits;
}

ULONG Translate(XLATEOBJ* pxlo, ULONG color)
{
    return pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, color) : color;
}

const DeviceBrush* DitherBrush(PDEV* pdev, SURFOBJ* target, ULONG color)
{
    // Dropping the top byte of the colour keeps it from mixing with the flag. The combined value
    // is also the cache key, so repeated fills in one colour reuse the record.
    const ULONG wanted = RB_DITHERCOLOR | (color & 0xFFFFFF);
    const auto* cached = static_cast<const DeviceBrush*>(pdev->surfaces.brushScratch);
    if (cached != nullptr && cached->iHatch == wanted)
        return cached;
    // The realisation frees the record it made before; a failure keeps the old one owned.
    const ULONG_PTR made = DoRealizeBrush(nullptr, target, nullptr, nullptr, nullptr, wanted);
    if (made == 0)
        return nullptr;
    // The PDEV owns the record, so the returned pointer holds only until a different colour is
    // realised.
    pdev->surfaces.brushScratch = reinterpret_cast<PVOID>(made);
    return reinterpret_cast<const DeviceBrush*>(made);
}

bool IsDitherBrush(const DeviceBrush* brush)
{
    return brush->pattern == nullptr && (brush->iHatch & RB_DITHERCOLOR) != 0;
}

}  // namespace

BYTE RopCodeOf(BYTE rop3)
{
    return kRopCodeTable.codes[rop3];
}

// The low byte of a rop4 is the foreground rop3 and the next byte the background one. The masked
// copy 0xAACC becomes 0x040A: copy where the mask is set, keep the destination elsewhere.
WORD RopCodeOfRop4(ROP4 rop4)
{
    return static_cast<WORD>(RopCodeOf(static_cast<BYTE>(rop4)) << 8 | RopCodeOf(static_cast<BYTE>(rop4 >> 8)));
}

BYTE ApplyRopCode(BYTE code, BYTE s, BYTE d)
{
    BYTE result;
    if ((code & RopBits::NoOperand) != 0) {
        // Without an operand the result is the destination, no ink or full ink. Blackness has code
        // 0x08 and yields 0xFF, whiteness has 0x0C and yields 0x00.
        result = (code & 0x33) != 0 ? d : (code & 0x04) != 0 ? 0x00 : 0xFF;
    } else {
        // Ink is 1: the colour operations meet the bits dualised.
        switch (code & RopBits::Operation) {
        case 0x00: result = s; break;
        case 0x10: result = s & d; break;
        case 0x20: result = s | d; break;
        // Exclusive or in ink terms: two black pixels are 1 and 1, their colours XOR to black, and
        // the expression gives 1 again.
        default: result = static_cast<BYTE>(~(s ^ d)); break;
        }
    }
    return (code & RopBits::InvertResult) != 0 ? static_cast<BYTE>(~result) : result;
}

BOOL Blt1bpp(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, XLATEOBJ* pxlo, RECTL* rect, POINTL* sourcePoint,
             POINTL* maskPoint, BRUSHOBJ* pbo, POINTL* brushOrigin, WORD code)
{
    // Returns 0 for a combination it does not handle and TRUE when the work is done or there was
    // nothing to draw. A call with a brush and no source is handed over whole.
    if (source == nullptr && pbo != nullptr)
        return BrushFill1bpp(target, mask, pxlo, rect, maskPoint, pbo, brushOrigin, code);
    if (target == nullptr || source == nullptr || source->pvScan0 == nullptr)
        return 0;
    const ULONG bits = BitsOfFormat(source->iBitmapFormat);
    const BYTE fg = Foreground(code), bg = Background(code);
    // A code that needs the brush cannot be served here, since only the source supplies operand
    // bits.
    if (bits == 0 || fg == 0 || bg == 0 || (fg & RopBits::Brush) != 0 || (bg & RopBits::Brush) != 0)
        return 0;
    if (!OneBit(target) || (fg != bg && (mask == nullptr || !OneBit(mask))))
        return 0;
    PDEV* pdev = BandPdev(target);
    if (pdev == nullptr || !HasMatrix(pdev))
        return 0;
    if (rect == nullptr)
        return TRUE;
    Work w;
    // The mask takes part in the cut only when the halves differ; otherwise its size would trim
    // the rectangle for no reason.
    if (!Cut(target, rect, source, sourcePoint, fg != bg ? mask : nullptr, maskPoint, &w))
        return TRUE;
    const RECTL& r = w.rect;
    auto operandOf = [&](LONG b, LONG y, BYTE edge) {
        InkBits ink;
        const BYTE* row = Row(source, w.source.y + (y - r.top));
        for (LONG i = 0; i < 8; ++i) {
            const BYTE bit = static_cast<BYTE>(0x80 >> i);
            if ((edge & bit) == 0)
                continue;
            const LONG x = b * 8 + i;
            // The colour comes from the source pixel but the threshold from the band pixel, so the
            // screen stays fixed to the page wherever the source image starts.
            const ULONG color = Translate(pxlo, ReadPixel(row, bits, w.source.x + (x - r.left)));
            ink.Add(DitherGrey(color), Threshold(pdev, x, y), bit);
        }
        return ink;
    };
    auto maskOf = [&](LONG b, LONG y, BYTE edge) {
        return fg != bg ? MaskByteOf(mask, r, w.mask, b, y, edge) : BYTE{0xFF};
    };
    FillRows(target, r, code, operandOf, maskOf);
    return TRUE;
}

BOOL BrushFill1bpp(SURFOBJ* target, SURFOBJ* mask, XLATEOBJ* pxlo, RECTL* rect, POINTL* maskPoint, BRUSHOBJ* pbo,
                   POINTL* brushOrigin, WORD code)
{
    PDEV* pdev = BandPdev(target);
    if (pdev == nullptr || pbo == nullptr || !HasMatrix(pdev))
        return 0;
    const auto* brush = static_cast<const DeviceBrush*>(pbo->pvRbrush);
    // An already realised brush is used first. A solid colour goes through the PDEV's cached
    // dither record, and other brushes are realised by GDI on request.
    if (brush == nullptr)
        brush = pbo->iSolidColor != kNoSolidColor ? DitherBrush(pdev, target, pbo->iSolidColor)
                                                  : static_cast<const DeviceBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
    if (brush == nullptr)
        return 0;
    if (brush->pattern != nullptr && pbo->iSolidColor == kNoSolidColor)
        return PatternFill1bpp(target, pxlo, rect, pbo, brushOrigin, code);
    if (!IsDitherBrush(brush) || !OneBit(target))
        return 0;
    const bool masked = Foreground(code) != Background(code);
    // CodesFit must come first: it rejects differing halves without a mask, so OneBit does not
    // meet a null pointer.
    if (!CodesFit(code, RopBits::Brush, mask != nullptr) || (masked && !OneBit(mask)))
        return 0;
    // The dither rows repeat after a whole number of bytes.
    const DWORD rowBytes = (brush->maskOffset - brush->ditherOffset) / pdev->matrixHeight;
    // The dither bits fill the space from ditherOffset to maskOffset with one row per matrix row,
    // so 256 bytes over 16 rows give 16 bytes each. A zero would break the column remainder below.
    if (rowBytes == 0)
        return 0;
    if (rect == nullptr)
        return TRUE;
    Work w;
    if (!Cut(target, rect, nullptr, nullptr, masked ? mask : nullptr, maskPoint, &w))
        return TRUE;
    const RECTL& r = w.rect;
    const BYTE* dither = reinterpret_cast<const BYTE*>(brush) + brush->ditherOffset;
    const POINTL origin = pdev->surfaces.bandOrigin;
    auto operandOf = [&](LONG b, LONG y, BYTE) {
        const LONG row = Modulo(static_cast<LONGLONG>(origin.y) + y, pdev->matrixHeight);
        // Columns are counted in bytes, which matches the page when the band origin's x is a
        // multiple of 8. With origin 64, byte 3 and 4 bytes per row, (8 + 3) mod 4 picks byte 3.
        const LONG column = Modulo((static_cast<LONGLONG>(origin.x) >> 3) + b, rowBytes);
        InkBits ink;
        ink.plain = dither[static_cast<SIZE_T>(row) * rowBytes + column];
        // The stored rows are already thresholded and the grey is gone, so inversion here is the
        // plain complement, unlike InkBits::Add.
        ink.inverted = static_cast<BYTE>(~ink.plain);
        return ink;
    };
    auto maskOf = [&](LONG b, LONG y, BYTE edge) {
        return masked ? MaskByteOf(mask, r, w.mask, b, y, edge) : BYTE{0xFF};
    };
    FillRows(target, r, code, operandOf, maskOf);
    return TRUE;
}

BOOL PatternFill1bpp(SURFOBJ* target, XLATEOBJ* /*pxlo*/, RECTL* rect, BRUSHOBJ* pbo, POINTL* /*brushOrigin*/,
                     WORD code)
{
    PDEV* pdev = BandPdev(target);
    if (pdev == nullptr || pbo == nullptr || !HasMatrix(pdev) || !OneBit(target))
        return 0;
    const auto* brush = static_cast<const DeviceBrush*>(pbo->pvRbrush);
    if (brush == nullptr)
        brush = static_cast<const DeviceBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
    // Only a brush with its own pattern passes; hatch numbers below HS_DDI_MAX are turned away.
    if (brush == nullptr || brush->pattern == nullptr || brush->iHatch < HS_DDI_MAX || IsDitherBrush(brush) ||
        brush->width <= 0 || brush->height <= 0)
        return 0;
    const ULONG bits = BitsOfFormat(brush->format);
    const INT scale = GetPdevSetting(pdev, SettingId::RasterPatternScale);
    const bool hasMask = brush->mask != nullptr && brush->maskStride != 0;
    // Patterns of 16 or 32 bits and scales of 1 or less are refused. The mask that may choose
    // between the halves is the brush's own, not one passed by the caller.
    if (bits == 0 || bits == 16 || bits == 32 || scale <= 1 || !CodesFit(code, RopBits::Brush, hasMask))
        return 0;
    if (rect == nullptr)
        return TRUE;
    Work w;
    // The pattern repeats without end, so only the target limits the rectangle.
    if (!Cut(target, rect, nullptr, nullptr, nullptr, nullptr, &w))
        return TRUE;
    const RECTL& r = w.rect;
    const POINTL origin = pdev->surfaces.bandOrigin;
    const BYTE* pattern = DeviceBrushBits(brush);
    const DWORD* palette = DeviceBrushPalette(brush);
    const BYTE* brushMask = reinterpret_cast<const BYTE*>(brush) + brush->maskOffset;
    const LONGLONG f = scale;
    // The pattern pixel under band pixel (x, y): each covers f x f device pixels.
    auto cellOf = [&](LONG x, LONG y) {
        // The pattern is anchored to the page origin, so tiles meet across bands. With width 8,
        // scale 4, origin 100 and x 3, 103 mod 32 is 7, and 7 / 4 gives pattern column 1.
        return POINTL{static_cast<LONG>(Modulo(origin.x + static_cast<LONGLONG>(x), brush->width * f) / f),
                      static_cast<LONG>(Modulo(origin.y + static_cast<LONGLONG>(y), brush->height * f) / f)};
    };
    auto operandOf = [&](LONG b, LONG y, BYTE edge) {
        InkBits ink;
        for (LONG i = 0; i < 8; ++i) {
            const BYTE bit = static_cast<BYTE>(0x80 >> i);
            if ((edge & bit) == 0)
                continue;
            const LONG x = b * 8 + i;
            const POINTL cell = cellOf(x, y);
            ULONG color = ReadPixel(pattern + static_cast<SIZE_T>(cell.y) * brush->rowStride, bits, cell.x);
            // Only indexed formats go through the palette; an index past its end is kept as the
            // colour value.
            if (bits <= 8 && color < brush->paletteCount)
                color = palette[color];
            ink.Add(DitherGrey(color), Threshold(pdev, x, y), bit);
        }
        return ink;
    };
    auto maskOf = [&](LONG b, LONG y, BYTE edge) {
        if (!hasMask)
            return BYTE{0xFF};
        BYTE maskBits = 0;
        for (LONG i = 0; i < 8; ++i) {
            const BYTE bit = static_cast<BYTE>(0x80 >> i);
            if ((edge & bit) == 0)
                continue;
            // Using the same cell as the colour lookup scales and tiles the mask exactly with the
            // pattern.
            const POINTL cell = cellOf(b * 8 + i, y);
            const BYTE* row = brushMask + static_cast<SIZE_T>(cell.y) * brush->maskStride;
            if (((row[cell.x >> 3] >> (7 - (cell.x & 7))) & 1) != 0)
                maskBits |= bit;
        }
        return maskBits;
    };
    FillRows(target, r, code, operandOf, maskOf);
    return TRUE;
}
