// DrvRealizeBrush's body: one DeviceBrush record per brush, holding the pattern as the
// fills and pattern writers read it (rows from the top, whole-DWORD strides, 16- and
// 32-bit pixels as 24-bit colours, optionally magnified), the colour table, a 1-bit
// dither of the colour in iHatch and the mask. The record is zeroed before it is built,
// so the padding of every stride is 0 whoever allocated the memory.
#include <algorithm>
#include <cstring>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/halftone.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/device_brush.h"

namespace {

// Turns a GDI brush into one contiguous block: a DeviceBrush header, then the pattern rows, the
// colour table, the dither rows and the mask rows, found again through offsets in the header.
// DoRealizeBrush first fixes the magnification and lets LayoutOf measure the parts in 64 bits;
// once the total has passed the size limit, AllocRecord supplies the memory and the Store
// functions fill it. Those functions set bits by OR, so they rely on memory that is already zero.
// With a BRUSHOBJ the block is GDI's and the result is TRUE; without one it comes from MemAlloc
// and its address is the result.
constexpr DWORD kLastBrushNumber = 0x7FFFFFFF;
// Keeps the total and the offsets within 32 bits, and the magnified width and height within a
// LONG, so the narrowing casts in DoRealizeBrush lose nothing.
constexpr ULONGLONG kMaxRecordBytes = 0x7FFFFFFF;

// Sizes in bytes, in the order the parts lie behind the header. They stay 64-bit until the total
// has been checked; a part that does not exist keeps 0 and takes no room.
struct Layout {
    ULONGLONG rowStride = 0;
    ULONGLONG patternBytes = 0;
    DWORD paletteCount = 0;
    ULONGLONG ditherRowBytes = 0;
    ULONGLONG ditherBytes = 0;
    ULONGLONG maskStride = 0;
    ULONGLONG maskBytes = 0;
    ULONGLONG total = 0;
};

// The PDEV the brush is made for: a device surface carries it in dhsurf; a call without a
// BRUSHOBJ gives the band bitmap, whose dhpdev is the PDEV.
PDEV* BrushPdev(const BRUSHOBJ* pbo, const SURFOBJ* target)
{
    if (target == nullptr)
        return nullptr;
    if (target->iType == STYPE_DEVICE)
        return PdevFromHandle(reinterpret_cast<DHPDEV>(target->dhsurf));
    // With a BRUSHOBJ and a target that is not a device surface the result is null: the brush is
    // still realised, but unmagnified, without a pattern number and without a dither.
    return pbo == nullptr ? PdevFromHandle(target->dhpdev) : nullptr;
}

DWORD Magnification(PDEV* pdev, ULONG iHatch)
{
    // Below HS_DDI_MAX iHatch names one of GDI's stock hatches, which keeps its own size, as does
    // every pattern while the job has a watermark.
    if (pdev == nullptr || iHatch < HS_DDI_MAX || pdev->jobInfoWatermark != 0)
        return 1;
    const INT m = GetPdevSetting(pdev, SettingId::PatternMagnification);
    // A setting outside 2 to 4 counts as no magnification, so m is at least 1 and can be used as a
    // factor everywhere.
    return m >= 2 && m <= 4 ? static_cast<DWORD>(m) : 1;
}

DWORD TakeBrushNumber(PDEV* pdev)
{
    // Checked before the number is handed out: 0x7FFFFFFF is still used, and the call after it
    // starts again at kFirstBrushNumber.
    if (pdev->nextBrush > kLastBrushNumber) {
        pdev->nextBrush = kFirstBrushNumber;
        pdev->output.brushPattern = 0;   // a number handed out again must not match the printer's pattern
    }
    return pdev->nextBrush++;
}

ULONGLONG BitsPerPixel(ULONG format)
{
    // 16-, 24- and 32-bit pixels all take 24 bits because they are stored as three colour bytes.
    // The default also catches formats that cannot be converted; DoRealizeBrush turns those down
    // before a pixel is stored.
    switch (format) {
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: return 24;
    default: return 1;
    }
}

bool ConvertedFormat(ULONG format)
{
    // The BMF values run from 1BPP to 32BPP without a gap; the run-length, JPEG and PNG formats
    // lie above them and cannot be read pixel by pixel.
    return format >= BMF_1BPP && format <= BMF_32BPP;
}

ULONGLONG Extent(LONG v)
{
    // A negative extent becomes 0; cast directly it would turn into a huge unsigned size.
    return v > 0 ? static_cast<ULONGLONG>(v) : 0;
}

ULONGLONG DwordStride(ULONGLONG bits)
{
    // Rounds up to whole DWORDs: 33 bits give 64 / 32 * 4 = 8 bytes, and 0 bits give 0.
    return (bits + 31) / 32 * 4;
}

Layout LayoutOf(const PDEV* pdev, const SURFOBJ* pattern, const SURFOBJ* mask, const XLATEOBJ* pxlo, DWORD m)
{
    Layout l;
    if (pattern != nullptr) {
        // The magnification goes in before the rounding: 8 pixels of 4 bits at m = 3 are 96 bits,
        // so 12 bytes.
        l.rowStride = DwordStride(Extent(pattern->sizlBitmap.cx) * BitsPerPixel(pattern->iBitmapFormat) * m);
        l.patternBytes = Extent(pattern->sizlBitmap.cy) * m * l.rowStride;
    }
    if (pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr)
        l.paletteCount = pxlo->cEntries;
    if (pdev != nullptr && pdev->matrix != nullptr && pdev->matrixWidth != 0) {
        const DWORD w = pdev->matrixWidth;
        // The divisor lies between 1 and 8, so it is never 0. A width of 6 gives 8 / 2 = 4 copies,
        // 24 bits or 3 bytes; a width of 5 gives 8 / 3 = 2 copies, 10 bits, of which 1 byte is
        // kept.
        const DWORD copies = 8 / (8 - w % 8);
        l.ditherRowBytes = (static_cast<ULONGLONG>(w) * copies) >> 3;
        l.ditherBytes = pdev->matrixHeight * l.ditherRowBytes;
    }
    if (mask != nullptr) {
        l.maskStride = DwordStride(Extent(mask->sizlBitmap.cx) * m);
        l.maskBytes = Extent(mask->sizlBitmap.cy) * m * l.maskStride;
    }
    // DoRealizeBrush derives the offsets in this same order; a part added here needs its offset
    // there too.
    l.total = sizeof(DeviceBrush) + l.patternBytes + 4ull * l.paletteCount + l.ditherBytes + l.maskBytes;
    return l;
}

const BYTE* SourceRow(const SURFOBJ* so, LONG y)
{
    // pvScan0 addresses the top row and lDelta is negative for a bottom-up bitmap, so row y counts
    // from the top in both cases. The product is formed at pointer width.
    return static_cast<const BYTE*>(so->pvScan0) + static_cast<LONG_PTR>(y) * so->lDelta;
}

void SetBit(BYTE* row, ULONGLONG x)
{
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Bits are never cleared
    // here.
    row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
}

// Each stored row after the first of a source row's block is its copy.
void CopyDown(BYTE* first, ULONGLONG stride, DWORD m)
{
    for (DWORD r = 1; r < m; ++r)
        std::memcpy(first + r * stride, first, stride);
}

void WriteColor(BYTE* at, ULONG color)
{
    // Lowest byte first: 0x123456 is stored as 56 34 12.
    at[0] = static_cast<BYTE>(color);
    at[1] = static_cast<BYTE>(color >> 8);
    at[2] = static_cast<BYTE>(color >> 16);
}

ULONG Translate(XLATEOBJ* pxlo, ULONG color)
{
    return pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, color) : color;
}

// One source row as a stored row of width x m pixels.
void StorePatternRow(const BYTE* src, BYTE* dst, ULONG format, ULONGLONG width, DWORD m, XLATEOBJ* pxlo)
{
    for (ULONGLONG x = 0; x < width; ++x) {
        for (DWORD r = 0; r < m; ++r) {
            // Source pixel x covers m stored pixels from x * m on: at m = 3 pixel 2 becomes 6, 7
            // and 8.
            const ULONGLONG p = x * m + r;
            switch (format) {
            case BMF_1BPP:
                if ((src[x >> 3] & (0x80 >> (x & 7))) != 0)
                    SetBit(dst, p);
                break;
            case BMF_4BPP: {
                // The even pixel sits in the high half of the byte, in the source as in the stored
                // row. As with 8 bits, the index is stored untranslated; its colour comes from the
                // table.
                const BYTE index = (x & 1) == 0 ? src[x >> 1] >> 4 : src[x >> 1] & 0x0F;
                dst[p >> 1] |= static_cast<BYTE>((p & 1) == 0 ? index << 4 : index);
                break;
            }
            case BMF_8BPP: dst[p] = src[x]; break;
            case BMF_24BPP: std::memcpy(dst + 3 * p, src + 3 * x, 3); break;
            case BMF_16BPP: {
                // Put together from single bytes, so the source row needs no alignment; the memcpy
                // of the 32-bit case serves the same end.
                const ULONG pixel = src[2 * x] | (static_cast<ULONG>(src[2 * x + 1]) << 8);
                WriteColor(dst + 3 * p, Translate(pxlo, pixel));
                break;
            }
            default: {   // BMF_32BPP
                ULONG pixel = 0;
                std::memcpy(&pixel, src + 4 * x, 4);
                WriteColor(dst + 3 * p, Translate(pxlo, pixel));
                break;
            }
            }
        }
    }
}

void StorePattern(const SURFOBJ* pattern, BYTE* area, ULONGLONG stride, DWORD m, XLATEOBJ* pxlo)
{
    const ULONGLONG width = Extent(pattern->sizlBitmap.cx);
    const LONG height = static_cast<LONG>(Extent(pattern->sizlBitmap.cy));
    for (LONG y = 0; y < height; ++y) {
        // At m = 2 source row 3 is built as stored row 6, and CopyDown repeats it as row 7.
        BYTE* first = area + static_cast<ULONGLONG>(y) * m * stride;
        StorePatternRow(SourceRow(pattern, y), first, pattern->iBitmapFormat, width, m, pxlo);
        CopyDown(first, stride, m);
    }
}

void StoreMask(const SURFOBJ* mask, BYTE* area, ULONGLONG stride, DWORD m)
{
    const ULONGLONG width = Extent(mask->sizlBitmap.cx);
    const LONG height = static_cast<LONG>(Extent(mask->sizlBitmap.cy));
    // The mask is read as one bit per pixel, highest bit first, and grows by the same m as the
    // pattern, so the two stay in step.
    for (LONG y = 0; y < height; ++y) {
        BYTE* first = area + static_cast<ULONGLONG>(y) * m * stride;
        const BYTE* src = SourceRow(mask, y);
        for (ULONGLONG x = 0; x < width; ++x)
            if ((src[x >> 3] & (0x80 >> (x & 7))) != 0)
                for (DWORD r = 0; r < m; ++r)
                    SetBit(first, x * m + r);
        CopyDown(first, stride, m);
    }
}

// Ink where the colour's grey is below the threshold; a row holds as many whole matrix
// rows side by side as fill whole bytes, and bits past the last whole byte are dropped.
void StoreDither(const PDEV* pdev, BYTE* area, ULONGLONG rowBytes, ULONG iHatch)
{
    // The top byte of iHatch carries flags rather than colour, so just the low 24 bits go into the
    // grey.
    const BYTE grey = DitherGrey(iHatch & 0xFFFFFF);
    const DWORD w = pdev->matrixWidth;
    for (DWORD y = 0; y < pdev->matrixHeight; ++y) {
        BYTE* row = area + y * rowBytes;
        const BYTE* thresholds = pdev->matrix + static_cast<SIZE_T>(y) * w;
        // The modulo starts the matrix row again for each copy. A grey equal to the threshold
        // leaves the bit clear.
        for (ULONGLONG x = 0; x < rowBytes * 8; ++x)
            if (grey < thresholds[x % w])
                SetBit(row, x);
    }
}

BYTE* AllocRecord(BRUSHOBJ* pbo, PDEV* pdev, ULONG bytes)
{
    if (pbo != nullptr) {
        auto* record = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, bytes));
        if (record != nullptr)
            std::memset(record, 0, bytes);   // GDI's memory is not zeroed
        return record;
    }
    // The scratch record of an earlier call is given up before the new one is made, so its address
    // must not be used after this. Clearing the field keeps a failed allocation from leaving a
    // freed pointer behind.
    if (pdev->surfaces.brushScratch != nullptr)
        MemFree(pdev->surfaces.brushScratch);
    pdev->surfaces.brushScratch = nullptr;
    return static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, bytes));
}

}  // namespace

ULONG_PTR DoRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                         XLATEOBJ* pxlo, ULONG iHatch)
{
    PDEV* pdev = BrushPdev(pbo, psoTarget);
    // Without a BRUSHOBJ the memory is managed through the PDEV, so one of the two must exist.
    if (pbo == nullptr && pdev == nullptr)
        return 0;
    const DWORD m = Magnification(pdev, iHatch);
    // The number is taken before the size check, so a brush that fails later still uses one up. 0
    // stands for no pattern or no PDEV.
    const DWORD number = pdev != nullptr && psoPattern != nullptr ? TakeBrushNumber(pdev) : 0;
    const Layout l = LayoutOf(pdev, psoPattern, psoMask, pxlo, m);
    // The total alone does not show this: a zero height makes patternBytes 0 whatever the width,
    // and a 1-bit row may be wider than a LONG holds while its bytes still fit.
    const bool tooWide = psoPattern != nullptr && (Extent(psoPattern->sizlBitmap.cx) * m > kMaxRecordBytes ||
                                                   Extent(psoPattern->sizlBitmap.cy) * m > kMaxRecordBytes);
    if (l.total > kMaxRecordBytes || tooWide)
        return 0;
    BYTE* record = AllocRecord(pbo, pdev, static_cast<ULONG>(l.total));
    if (record == nullptr)
        return 0;

    auto* brush = reinterpret_cast<DeviceBrush*>(record);
    brush->brush = pbo;
    brush->target = psoTarget;
    brush->pattern = psoPattern;
    brush->mask = psoMask;
    brush->iHatch = iHatch;
    brush->patternNumber = number;
    brush->rowStride = static_cast<DWORD>(l.rowStride);
    brush->paletteCount = l.paletteCount;
    // The pattern has no offset of its own: it starts right behind the header.
    brush->paletteOffset = static_cast<DWORD>(sizeof(DeviceBrush) + l.patternBytes);
    brush->ditherOffset = brush->paletteOffset + 4 * l.paletteCount;
    brush->maskOffset = static_cast<DWORD>(brush->ditherOffset + l.ditherBytes);
    if (l.paletteCount != 0)
        MemCopy(record + brush->paletteOffset, 4ull * l.paletteCount, pxlo->pulXlate, 4ull * l.paletteCount);
    if (l.ditherBytes != 0)
        StoreDither(pdev, record + brush->ditherOffset, l.ditherRowBytes, iHatch);
    if (psoMask != nullptr) {
        brush->maskStride = static_cast<DWORD>(l.maskStride);
        StoreMask(psoMask, record + brush->maskOffset, l.maskStride, m);
    }
    if (psoPattern != nullptr) {
        const ULONG format = psoPattern->iBitmapFormat;
        const bool empty = psoPattern->sizlBitmap.cx <= 0 || psoPattern->sizlBitmap.cy <= 0;
        // An empty pattern passes with any format because no row of it is read. Otherwise a format
        // StorePatternRow cannot convert ends the call.
        if (!empty && !ConvertedFormat(format)) {
            if (pbo == nullptr)
                MemFree(record);   // GDI keeps its own memory; scratch memory is ours
            return 0;
        }
        brush->width = static_cast<LONG>(Extent(psoPattern->sizlBitmap.cx) * m);
        brush->height = static_cast<LONG>(Extent(psoPattern->sizlBitmap.cy) * m);
        // Must agree with BitsPerPixel and StorePatternRow, which have already widened or cut
        // these pixels to three bytes.
        brush->format = format == BMF_16BPP || format == BMF_32BPP ? static_cast<DWORD>(BMF_24BPP) : format;
        // SourceRow hands the rows over from the top even for a bottom-up bitmap, so the flag is
        // set whatever the source said.
        brush->bitmapFlags = psoPattern->fjBitmap | BMF_TOPDOWN;
        StorePattern(psoPattern, record + sizeof(DeviceBrush), l.rowStride, m, pxlo);
    }
    // Two kinds of result: the record's address here, or TRUE with the record in pvRbrush below. 0
    // means failure in both cases.
    if (pbo == nullptr)
        return reinterpret_cast<ULONG_PTR>(record);
    pbo->pvRbrush = record;
    return TRUE;
}
