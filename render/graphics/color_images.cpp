// The colour and grey image senders of the vector blits: the PCL palette and pattern of
// the object, the clip walked piece by piece, and each piece sent as PCL raster through
// the palettes (with the image plug-in where the job asks for it) or as an RR fill.
#include "render/graphics/image_senders.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/graphics/blit_clip.h"
#include "render/graphics/fill_rules.h"
#include "render/graphics/image_plugin.h"
#include "render/graphics/region_fills.h"
#include "render/output/adaptive_rows.h"
#include "render/output/device_brush.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/pcl_writers.h"

namespace {

// Carries out colour and grey blits as PCL. The three entry points at the end differ in operation,
// brush and mode and all lead to ColorBlt, which sets the raster operation, palette and pattern on
// the PDEV before anything is drawn. SendPieces then cuts the target by the clip and sends each
// piece as a fill or through SendColorImage, which may run the plug-in, cuts the piece to the
// bitmap, splits it into strips and converts it row by row. The PDEV holds the state shared on the
// way: the two row buffers, the destination size and the plug-in's cached result.
constexpr DWORD kWhite = 0xFFFFFF;
// GDI's iSolidColor for a brush that is not solid. It is no colour, so it is replaced by white
// wherever a real colour is needed.
constexpr DWORD kPatternBrushColor = 0xFFFFFFFF;
// The high byte 0xAA leaves the destination as it is where the mask is 0; the low byte is the
// operation the entry points pass on as rop3.
constexpr ROP4 kTransparentRop4s[] = {0xAAF0, 0xAAFA, 0xAAA0};
constexpr DWORD kSameColorsRop3 = 240;   // PATCOPY: a 1-bit image of one colour is a fill
constexpr ULONG kSourceSizeMode = 3;
constexpr DWORD kScaledRasterMode = 3;
constexpr LONG kStripPixels = 10000;
constexpr double kDecimationMinPixels = 10000.0;
constexpr LONGLONG kDecipointTenthsPerInch = 7200;
constexpr DWORD kFtSolid = 1;
constexpr DWORD kFtUserPattern = 22;
constexpr DWORD kBrushPatternId = 256;
constexpr DWORD kPatternSolid = 0;
constexpr DWORD kPatternUser = 4;
// Three different bytes, so a translation that exchanges the outer two shows up as
// kTranslationSwapped.
constexpr ULONG kTranslationProbe = 0x123456;
constexpr ULONG kTranslationSwapped = 0x563412;
constexpr BYTE kMinGrey = 2;

// PCL palettes of the job set-up by what they hold.
constexpr INT kPaletteDirect = 1;
constexpr INT kPaletteOneBit = 2;
constexpr INT kPaletteIndexed = 4;
constexpr INT kPaletteFills = 5;

enum class BlitKind { PatternRect = 0, SolidRect = 1, Image = 2 };
enum class Operation { BitBlt, CopyStretch, StretchRop };
enum class Translation { Stored, Swapped, EachPixel };

// A part of the target and the source point that belongs to its top left corner; the two move
// together whenever the part is cut.
struct Piece {
    RECTL rect;
    POINTL source;
};

// What every piece of one blit shares.
struct ColorBlit {
    PDEV* pdev;
    SURFOBJ* target;
    SURFOBJ* source;
    XLATEOBJ* pxlo;
    BRUSHOBJ* pbo;
    const DeviceBrush* brush;
    Operation operation;
    // Chosen by KindOf; ColorBlt changes it from Image to PatternRect when the image has one
    // colour.
    BlitKind kind;
    ULONG mode;
    // Set just for sources of 16 bits or more; indexed sources keep their palette in a grey job
    // too.
    bool grey;
    bool transparent;
    // The entry points pass the height here and the width in size2. With either at 0 a pattern
    // piece is filled by its rectangle instead.
    LONG size1;
    LONG size2;
    RECTL imageUnion;   // of the source areas every piece reads
};

// The pixels a piece is read from: the source bitmap or the plug-in's processed copy.
struct PixelView {
    // The top row, as in pvScan0; delta is negative when the rows below it lie at lower addresses.
    const BYTE* scan0;
    LONG delta;
    LONG width;
    LONG height;
};

// The processed source the PDEV keeps between blits, followed in its block by the bits.
struct CachedImage {
    // Together with area this is the key of the cache: ProcessedSource reuses the block when both
    // agree.
    ULONG iUniq;
    RECTL area;          // the union it was made for, in source coordinates
    LONG width;
    LONG height;
    LONG delta;
    DWORD scanOffset;    // of row 0 from the start of the bits
};

// The empty value means every pixel is taken. keep and skip are both 0 then, so on has to be
// tested before dividing by their sum.
struct Decimation {
    bool on;
    LONG keep;
    LONG skip;
};

LONGLONG RowBytesOf(LONG pixels, DWORD bits)
{
    return (static_cast<LONGLONG>(pixels) * bits + 7) / 8;
}

// Bytes one converted row of `pixels` takes in the raster.
LONGLONG RasterRowBytes(LONG pixels, DWORD bits, bool grey)
{
    // 4-bit pixels are spread to one byte each, as ConvertRow writes them, so they take as much
    // room as 8-bit ones.
    if (grey || bits == 4 || bits == 8)
        return pixels;
    if (bits == 1)
        return (static_cast<LONGLONG>(pixels) + 7) / 8;
    return 3LL * pixels;
}

bool IsTransparentRop(ROP4 rop4)
{
    return std::find(std::begin(kTransparentRop4s), std::end(kTransparentRop4s), rop4) != std::end(kTransparentRop4s);
}

bool ColorJob(const PDEV* pdev)
{
    return GetPdevSetting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Color);
}

bool ProcessesImages(const PDEV* pdev)
{
    return ColorJob(pdev) && GetPdevSetting(pdev, SettingId::ImageProcessing) != 0;
}

DWORD BrushColor(const BRUSHOBJ* pbo)
{
    // Passes the marker of a pattern brush through unchanged, unlike the colour worked out in
    // SelectRopPattern, where white takes its place.
    return pbo != nullptr ? pbo->iSolidColor : kWhite;
}

bool ColorObject(PDEV* pdev, const DeviceBrush* brush, DWORD color)
{
    return GetObjectColorMode(*pdev, brush, nullptr, color) != 0;
}

// --- palette and pattern of the object

void SelectSourcePalette(const ColorBlit& b, DWORD bits)
{
    // ColorBlt sets grey for 16 bits and more, so the indexed cases can be tested first without
    // hiding it.
    if (bits == 1)
        SelectPclPalette(b.pdev, kPaletteOneBit);
    else if (bits == 4 || bits == 8)
        SelectPclPalette(b.pdev, kPaletteIndexed);
    else if (b.grey)
        WritePaletteEntries(b.pdev);
    else
        SelectPclPalette(b.pdev, kPaletteDirect);
}

void SelectRopPattern(const ColorBlit& b)
{
    PDEV* pdev = b.pdev;
    // A plain copy ignores the brush and prints through solid white. A grey copy selects no
    // pattern at all.
    if (b.operation == Operation::CopyStretch) {
        if (!b.grey) {
            SelectSolidBrushPattern(pdev, kWhite, TRUE);
            SelectPattern(pdev, kPatternSolid);
        }
        return;
    }
    const DWORD color = b.pbo != nullptr && b.pbo->iSolidColor != kPatternBrushColor ? b.pbo->iSolidColor : kWhite;
    const BOOL t = b.transparent ? TRUE : FALSE;
    if (ColorObject(pdev, b.brush, BrushColor(b.pbo))) {
        if (IsPatternBrush(b.brush)) {
            DownloadBrushPattern(pdev, b.brush, t, t);
            SelectPattern(pdev, kPatternUser);
        } else if (!(b.operation == Operation::BitBlt && b.pbo == nullptr && b.grey)) {
            // A grey BitBlt without a brush is left out here and keeps the pattern that is already
            // selected.
            SelectSolidBrushPattern(pdev, color, TRUE);
            SelectPattern(pdev, kPatternSolid);
        }
        return;
    }
    if (IsPatternBrush(b.brush))
        DownloadBrushPattern(pdev, b.brush, t, t);
    else
        SelectSolidBrushPattern(pdev, color, FALSE);
    // Outside colour a solid brush is selected as a user pattern too, not as the solid one.
    SelectPattern(pdev, kPatternUser);
}

// The colours of an indexed source; FALSE for a 1-bit copy whose two colours are one,
// which then goes out as a fill of that colour.
bool AssignSourceColors(ColorBlit& b, DWORD bits)
{
    // Pixels above 8 bits carry their colour themselves and are translated one by one in
    // DirectPixel.
    if (bits > 8 || b.pxlo == nullptr)
        return true;
    // A translation may list more colours than the pixels can address: 20 entries with 4-bit
    // pixels are cut to 16.
    const ULONG entries = std::min<ULONG>(b.pxlo->cEntries, 1u << bits);
    if (b.operation == Operation::CopyStretch && bits == 1 && entries == 2) {
        const ULONG first = XLATEOBJ_iXlate(b.pxlo, 0);
        // Both indices get the one colour, and the false result makes ColorBlt fill the area
        // instead of sending rows.
        if (first == XLATEOBJ_iXlate(b.pxlo, 1)) {
            SetMergeControl(b.pdev, kSameColorsRop3);
            AssignColorIndex(b.pdev, first, 0, TRUE);
            AssignColorIndex(b.pdev, first, 1, TRUE);
            return false;
        }
    }
    for (ULONG i = 0; i < entries; ++i)
        AssignColorIndex(b.pdev, XLATEOBJ_iXlate(b.pxlo, i), i, TRUE);
    if (bits == 8)
        b.pdev->imagePaletteLoaded = 1;
    return true;
}

// The fill of a blit without a source; FALSE when there is nothing to draw.
bool SetUpFill(const ColorBlit& b)
{
    PDEV* pdev = b.pdev;
    SelectPclPalette(pdev, kPaletteFills);
    if (b.kind == BlitKind::SolidRect) {
        DWORD color = b.pbo != nullptr ? b.pbo->iSolidColor : kWhite;
        if (color == kPatternBrushColor) {
            // The colour says pattern, but there is no realised brush to take one from. ColorBlt
            // reports this as success with nothing drawn.
            if (b.brush == nullptr)
                return false;
            color = kWhite;
        }
        SelectSolidBrushPattern(pdev, color, FALSE);
        // A colour object is filled solid; any other gets the grey pattern that stands for its
        // colour.
        if (ColorObject(pdev, nullptr, color))
            SetFillType(pdev, kFtSolid, 0, 0);
        else
            SetFillType(pdev, kFtUserPattern, GreyPatternId(color), 0);
        return true;
    }
    const BOOL t = b.transparent ? TRUE : FALSE;
    // The pattern is downloaded before the fill type refers to it by kBrushPatternId.
    if (IsPatternBrush(b.brush)) {
        DownloadBrushPattern(pdev, b.brush, t, t);
        SetFillType(pdev, kFtUserPattern, kBrushPatternId, 0);
        return true;
    }
    const DWORD color = b.pbo != nullptr && b.pbo->iSolidColor != kPatternBrushColor ? b.pbo->iSolidColor : kWhite;
    SelectSolidBrushPattern(pdev, color, FALSE);
    if (ColorObject(pdev, b.brush, BrushColor(b.pbo)))
        SetFillType(pdev, kFtSolid, 0, 0);
    else
        SetFillType(pdev, kFtUserPattern, GreyPatternId(color), 0);
    return true;
}

// --- pieces

bool CollectPieces(CLIPOBJ* pco, const RECTL* target, POINTL source, bool wholeOnRect, std::vector<Piece>* pieces)
{
    const BYTE complexity = pco != nullptr ? pco->iDComplexity : static_cast<BYTE>(DC_TRIVIAL);
    // No clip counts as trivial. With wholeOnRect a rectangular clip does not cut the target
    // either, so the piece keeps the full width that PlaceStrip measures its strips against.
    if (complexity == DC_TRIVIAL || (complexity == DC_RECT && wholeOnRect)) {
        pieces->push_back({*target, source});
        return true;
    }
    if (complexity == DC_RECT) {
        Piece piece{{}, source};
        // Moves the source point along with the cut: a target from x = 100 under a clip from 130
        // moves source x from 5 to 35. When nothing is left no piece is added, and the blit still
        // succeeds.
        if (IntersectRectWithOffset(&piece.rect, target, &pco->rclBounds, &piece.source, nullptr))
            pieces->push_back(piece);
        return true;
    }
    if (complexity != DC_COMPLEX)
        return false;
    const RECTL bounds = pco->rclBounds;
    ForEachClipRect(pco, [&](const RECTL& r) {
        // SetUpBlitClip trims rclBounds to the page and not the single rectangles, so each one is
        // cut to the bounds here.
        const RECTL clamped{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
                            std::min(r.bottom, bounds.bottom)};
        if (clamped.left >= clamped.right || clamped.top >= clamped.bottom)
            return;
        Piece piece{{}, source};
        if (IntersectRectWithOffset(&piece.rect, target, &clamped, &piece.source, nullptr))
            pieces->push_back(piece);
    });
    return true;
}

LONG Clamped(LONGLONG value)
{
    // Saturates instead of wrapping, so a far-off edge stays on its own side of the bitmap.
    return static_cast<LONG>(
        std::clamp<LONGLONG>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// Measured in 64 bits: GDI's rectangles and points may lie anywhere in the 32-bit space.
RECTL UnionOfPieces(const std::vector<Piece>& pieces)
{
    RECTL area{};
    bool first = true;
    for (const Piece& p : pieces) {
        // A piece reads one source pixel per target pixel, so its size is also the size read:
        // source (10, 20) with a piece of 100 by 50 reads (10, 20) to (110, 70).
        const RECTL read{p.source.x, p.source.y,
                         Clamped(LONGLONG{p.source.x} + p.rect.right - p.rect.left),
                         Clamped(LONGLONG{p.source.y} + p.rect.bottom - p.rect.top)};
        if (first) {
            area = read;
            first = false;
            continue;
        }
        // The first area is taken as it stands; starting from the zero rectangle would pull the
        // origin into each union.
        area = {std::min(area.left, read.left), std::min(area.top, read.top), std::max(area.right, read.right),
                std::max(area.bottom, read.bottom)};
    }
    return area;
}

// --- the plug-in and its cache

bool BottomUp(const SURFOBJ* pso)
{
    return (pso->fjBitmap & BMF_TOPDOWN) == 0;
}

LONG AlignedStride(DWORD bits, LONG width)
{
    // Meant for whole-byte pixels, since bits / 8 is 0 below 8 bits. Five 24-bit pixels are 15
    // bytes and take 16.
    return static_cast<LONG>((static_cast<LONGLONG>(bits / 8) * width + 3) / 4 * 4);
}

void ReleaseCachedImage(PDEV* pdev)
{
    if (pdev->imageResult != nullptr)
        MemFree(pdev->imageResult);
    // Cleared so that a later call neither reuses nor frees the released block.
    pdev->imageResult = nullptr;
}

PixelView ViewOfCache(const CachedImage* cache)
{
    // The bits begin right behind the header, so the view is good as long as the block is: until
    // ReleaseCachedImage runs.
    const BYTE* bits = reinterpret_cast<const BYTE*>(cache + 1);
    return {bits + cache->scanOffset, cache->delta, cache->width, cache->height};
}

bool SameRect(const RECTL& a, const RECTL& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

DWORD PluginCompression(XLATEOBJ* pxlo, DWORD bits, DWORD masks[3])
{
    if (pxlo == nullptr)
        return 0;
    // One probe is enough when flXlate is 0 and the bytes come back exchanged; the plug-in is then
    // told the order and nothing is translated beforehand.
    if (bits == 24 && pxlo->flXlate == 0 && XLATEOBJ_iXlate(pxlo, kTranslationProbe) == kTranslationSwapped)
        return kImagePluginSwappedRgb;
    if (bits == 32) {
        ULONG fields[3] = {};
        // The masks are filled in when GDI returns all three; otherwise they stay 0 and the plain
        // format is reported.
        if (XLATEOBJ_cGetPalette(pxlo, XO_SRCBITFIELDS, 3, fields) == 3) {
            std::copy(std::begin(fields), std::end(fields), masks);
            return kImagePluginBitFields;
        }
    }
    return 0;
}

// The plug-in's answer is taken only when it fits what the driver gave it room for.
bool OutputFits(const ImagePluginHeader& out, DWORD bits, LONG areaWidth, LONG areaHeight, SIZE_T room)
{
    if (out.bitsPerPixel != bits || out.width <= 0 || out.width > areaWidth || out.height == 0)
        return false;
    // A negative height gives the row order, not an error. It is negated in 64 bits because the
    // lowest LONG has no positive counterpart.
    const LONGLONG rows = out.height < 0 ? -static_cast<LONGLONG>(out.height) : out.height;
    if (rows > areaHeight || out.imageBytes > room)
        return false;
    // The size worked out from width and rows must fit as well, whatever imageBytes says, because
    // SendStrip reads by these and not by the reported byte count.
    return static_cast<ULONGLONG>(AlignedStride(bits, out.width)) * static_cast<ULONGLONG>(rows) <= room;
}

// Runs the source through the plug-in, or takes its earlier result for the same bitmap
// and area. TRUE: *view and *source now address the processed pixels.
bool ProcessedSource(const ColorBlit& b, DWORD bits, PixelView* view, POINTL* source)
{
    PDEV* pdev = b.pdev;
    SURFOBJ* pso = b.source;
    // The union is cut to the bitmap: the plug-in is given no area outside its input.
    const RECTL area{std::max(b.imageUnion.left, LONG{0}), std::max(b.imageUnion.top, LONG{0}),
                     std::min(b.imageUnion.right, view->width), std::min(b.imageUnion.bottom, view->height)};
    const auto* cached = static_cast<const CachedImage*>(pdev->imageResult);
    // The pieces of one blit share one union, so after the first they find its result here. With
    // an iUniq of 0 or BMF_DONTCACHE the bitmap has no usable identity, and the plug-in runs for
    // each piece.
    if ((pso->fjBitmap & BMF_DONTCACHE) == 0 && pso->iUniq != 0 && cached != nullptr && cached->iUniq == pso->iUniq &&
        SameRect(cached->area, area)) {
        *view = ViewOfCache(cached);
        // The processed copy begins at the area's corner: source x = 120 with an area from 100
        // becomes 20.
        source->x = Clamped(LONGLONG{source->x} - area.left);
        source->y = Clamped(LONGLONG{source->y} - area.top);
        return true;
    }
    // The old result goes before the new one is made. If anything below fails the cache stays
    // empty, and the caller goes on with the unprocessed bitmap because *view and *source are not
    // yet changed.
    ReleaseCachedImage(pdev);

    const LONG areaWidth = area.right - area.left;
    const LONG areaHeight = area.bottom - area.top;
    if (areaWidth <= 0 || areaHeight <= 0)
        return false;
    // The input in memory order with rows a multiple of 4 bytes apart.
    const LONG stride = AlignedStride(bits, view->width);
    const SIZE_T inBytes = static_cast<SIZE_T>(stride) * static_cast<SIZE_T>(view->height);
    const LONG absDelta = view->delta < 0 ? -view->delta : view->delta;
    // Finds the row at the lowest address. With 4 rows and a delta of -16 the top row is the last
    // in memory, so the start is scan0 - 48.
    const BYTE* first = view->delta < 0 ? view->scan0 + static_cast<LONGLONG>(view->height - 1) * view->delta
                                        : view->scan0;
    BYTE* copy = nullptr;
    const BYTE* input = first;
    // A copy is needed just where the bitmap's rows lie at another distance than the header
    // implies; otherwise the plug-in reads the bitmap itself.
    if (absDelta != stride) {
        copy = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, inBytes));
        if (copy == nullptr)
            return false;
        // The pixel bytes without the padding, so a copied row stays within both strides; the rest
        // of the copy is zero from the allocation.
        const SIZE_T rowBytes = static_cast<SIZE_T>(RowBytesOf(view->width, bits));
        for (LONG y = 0; y < view->height; ++y)
            std::memcpy(copy + static_cast<SIZE_T>(y) * stride, first + static_cast<SIZE_T>(y) * absDelta, rowBytes);
        input = copy;
    }
    ImagePluginHeader in{};
    in.size = kImagePluginHeaderSize;
    in.width = view->width;
    in.height = view->height;
    in.planes = 1;
    in.bitsPerPixel = static_cast<WORD>(bits);
    in.compression = PluginCompression(b.pxlo, bits, in.masks);
    in.imageBytes = static_cast<DWORD>(inBytes);
    ImagePluginHeader out{};
    RECT rect{area.left, area.top, area.right, area.bottom};
    const bool bottomUp = BottomUp(pso);
    if (bottomUp) {
        // The rectangle counts rows in memory order, which is from the bottom here: in a bitmap of
        // 100 rows the area 10 to 30 becomes 70 to 90.
        rect.top = view->height - area.bottom;
        rect.bottom = view->height - area.top;
    }
    const SIZE_T outBytes = static_cast<SIZE_T>(AlignedStride(bits, areaWidth)) * static_cast<SIZE_T>(areaHeight);
    // Header and bits share one allocation, so a single MemFree releases both.
    auto* block = static_cast<CachedImage*>(MemAlloc(GMEM_ZEROINIT, sizeof(CachedImage) + outBytes));
    bool processed = false;
    if (block != nullptr) {
        BYTE* outBits = reinterpret_cast<BYTE*>(block + 1);
        const auto proc = reinterpret_cast<ImagePluginProc>(pdev->imageProc);
        // The answer is checked after the call succeeds and before any of it enters the cache.
        processed = proc(&in, const_cast<BYTE*>(input), &rect, &out, outBits) != FALSE &&
                    OutputFits(out, bits, areaWidth, areaHeight, outBytes);
    }
    // The input copy is no longer needed whether or not the call succeeded, so it goes before the
    // paths part.
    if (copy != nullptr)
        MemFree(copy);
    if (!processed) {
        if (block != nullptr)
            MemFree(block);
        return false;
    }
    const LONG outStride = AlignedStride(bits, out.width);
    const LONG rows = out.height < 0 ? -out.height : out.height;
    // The result's top row comes first in memory for a top-down source or a negative output
    // height. Otherwise it is the last one: with 30 rows of 64 bytes scanOffset is 1856 and delta
    // is -64.
    const bool forwards = !bottomUp || out.height < 0;
    block->iUniq = pso->iUniq;
    block->area = area;
    block->width = out.width;
    block->height = rows;
    block->delta = forwards ? outStride : -outStride;
    block->scanOffset = forwards ? 0 : static_cast<DWORD>(outStride * (rows - 1));
    // From here on the PDEV owns the block, and the view below points into it.
    pdev->imageResult = block;
    *view = ViewOfCache(block);
    source->x = Clamped(LONGLONG{source->x} - area.left);
    source->y = Clamped(LONGLONG{source->y} - area.top);
    return true;
}

// --- decimation

LONG RoundedQuotient(LONG numerator, LONG denominator)
{
    // Rounds on the first decimal in whole numbers: 70 / 30 gives 23 tenths and so 2, 75 / 25
    // gives exactly 3.
    const LONG tenths = numerator * 10 / denominator;
    return tenths / 10 + (tenths % 10 >= 5 ? 1 : 0);
}

Decimation PlanDecimation(const ColorBlit& b, LONG pieceWidth)
{
    PDEV* pdev = b.pdev;
    const DestinationSize& size = pdev->blit.destinationSize;
    const INT percent = GetPdevSetting(pdev, SettingId::ImageDecimation);
    const double pixels = static_cast<double>(b.source->sizlBitmap.cx) * static_cast<double>(b.source->sizlBitmap.cy);
    // Small sources, a missing destination size and a percentage that drops nothing or makes no
    // sense leave each pixel in.
    if (pixels <= kDecimationMinPixels || size.set == 0 || percent >= 100 || percent < 0)
        return {};
    // The most source columns wanted for the printed width. With 25 percent of a width of 400 the
    // limit is 100; a piece 500 wide in source size mode then keeps 20 percent.
    const LONGLONG limit = static_cast<LONGLONG>(percent) * size.width / 100;
    const LONGLONG wide = b.mode == kSourceSizeMode ? pieceWidth : size.width;
    if (wide <= limit || wide <= 0)
        return {};
    const LONG keepPercent = static_cast<LONG>(limit * 100 / wide);
    // Without this a share below one percent would make RoundedQuotient divide by 0. The other
    // divisor is at least 1, because limit is smaller than wide.
    if (keepPercent <= 0)
        return {};
    const LONG dropPercent = 100 - keepPercent;
    // The smaller share becomes 1 and the larger is rounded against it: 20 percent kept means 1
    // taken and 4 dropped, 75 percent means 3 taken and 1 dropped.
    if (keepPercent <= dropPercent)
        return {true, 1, RoundedQuotient(dropPercent, keepPercent)};
    return {true, RoundedQuotient(keepPercent, dropPercent), 1};
}

// The n-th pixel (row) taken: runs of `keep` taken, `skip` dropped.
LONG Taken(const Decimation& d, LONG n)
{
    if (!d.on)
        return n;
    // With 3 taken and 1 dropped the sequence runs 0, 1, 2, 4, 5, 6: for n = 4 this is 1 * 4 + 1 =
    // 5.
    return n / d.keep * (d.keep + d.skip) + n % d.keep;
}

LONG TakenCount(const Decimation& d, LONG n)
{
    if (!d.on)
        return n;
    // Rounded down, so the last pixel taken lies inside the n available ones: 10 pixels at 3 to 1
    // give 7, the last being number 8.
    return static_cast<LONG>(static_cast<LONGLONG>(n) * d.keep / (d.keep + d.skip));
}

// --- rows

BYTE Grey(DWORD c0, DWORD c1, DWORD c2)
{
    // The weights of red, green and blue add up to 100, so white stays 255; black is raised to
    // kMinGrey.
    const DWORD grey = (30 * c0 + 59 * c1 + 11 * c2) / 100;
    return static_cast<BYTE>(std::max<DWORD>(grey, kMinGrey));
}

DWORD Widen5(DWORD field)
{
    // Spreads 0 to 31 over 0 to 255: 31 becomes 255 and 16 becomes 131.
    return (field & 0x1F) * 255 / 31;
}

struct RowFormat {
    DWORD bits;
    bool grey;
    Translation translation;
    XLATEOBJ* pxlo;
};

// The low three bytes of a pixel of 16 bits or more, in the order they are sent.
void DirectPixel(const RowFormat& f, const BYTE* p, BYTE out[3])
{
    ULONG value = 0;
    if (f.bits == 16) {
        const ULONG raw = p[0] | static_cast<ULONG>(p[1]) << 8;
        value = f.pxlo != nullptr ? XLATEOBJ_iXlate(f.pxlo, raw)
                                  : Widen5(raw) | Widen5(raw >> 5) << 8 | Widen5(raw >> 10) << 16;
    } else if (f.bits == 24) {
        // The two common cases avoid a GDI call for each pixel. What is left needs a translation
        // object, and TranslationOf returns Stored when there is none.
        if (f.translation == Translation::Stored) {
            out[0] = p[0], out[1] = p[1], out[2] = p[2];
            return;
        }
        if (f.translation == Translation::Swapped) {
            out[0] = p[2], out[1] = p[1], out[2] = p[0];
            return;
        }
        value = XLATEOBJ_iXlate(f.pxlo, p[0] | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16);
    } else {
        const ULONG raw = p[0] | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
                          static_cast<ULONG>(p[3]) << 24;
        // The translation gets the whole 32-bit value; the top byte is dropped from its result.
        value = f.pxlo != nullptr ? XLATEOBJ_iXlate(f.pxlo, raw) : raw;
    }
    out[0] = static_cast<BYTE>(value & 0xFF);
    out[1] = static_cast<BYTE>((value >> 8) & 0xFF);
    out[2] = static_cast<BYTE>((value >> 16) & 0xFF);
}

// One raster row of `count` taken pixels from source column x0 on; its length.
DWORD ConvertRow(const RowFormat& f, const BYTE* row, LONG x0, LONG count, const Decimation& d, BYTE* out)
{
    if (f.bits == 1) {
        const DWORD bytes = static_cast<DWORD>((count + 7) / 8);
        // The row is reused and the loop just sets bits, so the previous row's bits have to go
        // first.
        std::memset(out, 0, bytes);
        for (LONG i = 0; i < count; ++i) {
            // Decimation counts from the strip's first column, so x0 is added after Taken and not
            // before.
            const LONG x = x0 + Taken(d, i);
            if ((row[x / 8] >> (7 - x % 8)) & 1)
                out[i / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
        }
        return bytes;
    }
    if (f.bits == 4 || f.bits == 8) {
        for (LONG i = 0; i < count; ++i) {
            const LONG x = x0 + Taken(d, i);
            // Even columns are the high half of the byte. Each index leaves as a byte of its own.
            out[i] = f.bits == 8 ? row[x] : static_cast<BYTE>(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
        }
        return static_cast<DWORD>(count);
    }
    const LONG step = static_cast<LONG>(f.bits / 8);
    for (LONG i = 0; i < count; ++i) {
        BYTE pixel[3];
        DirectPixel(f, row + static_cast<LONGLONG>(x0 + Taken(d, i)) * step, pixel);
        if (f.grey)
            out[i] = Grey(pixel[0], pixel[1], pixel[2]);
        else
            std::memcpy(out + 3 * i, pixel, 3);
    }
    // Must agree with RasterRowBytes, by which SendStrip has checked the buffer.
    return static_cast<DWORD>(f.grey ? count : 3 * count);
}

Translation TranslationOf(XLATEOBJ* pxlo, DWORD bits)
{
    if (bits != 24 || pxlo == nullptr)
        return Translation::Stored;
    // A translation with flags set is not judged by one probe; it is asked for each pixel.
    if (pxlo->flXlate != 0)
        return Translation::EachPixel;
    const ULONG probe = XLATEOBJ_iXlate(pxlo, kTranslationProbe);
    if (probe == kTranslationProbe)
        return Translation::Stored;
    return probe == kTranslationSwapped ? Translation::Swapped : Translation::EachPixel;
}

// --- strips

LONG Scaled(LONGLONG value, LONGLONG scale)
{
    return static_cast<LONG>(value * scale / 1000);
}

DWORD Tenths(LONGLONG pixels, LONG dpi)
{
    // 600 pixels at 600 dpi give 7200. Negative extents count as 0, which PlaceStrip treats as no
    // size, and it has made sure that dpi is above 0.
    return static_cast<DWORD>(std::max(pixels, LONGLONG{0}) * kDecipointTenthsPerInch / dpi);
}

// A row that did not go out ends the raster graphic here too, so nothing is left open.
BOOL FailImage(PDEV* pdev)
{
    pdev->staging.fill = 0;
    pdev->output.pendingRowRecord = 0;
    EndRasterImage(pdev);
    return FALSE;
}

// One vertical slice of a piece, at most kStripPixels wide; offset and width are in source
// columns.
struct Strip {
    LONG index;
    LONG count;
    LONG offset;   // source columns from the piece's left
    LONG width;
};

// Cursor and destination size of a strip; FALSE when the strip has no size to print at.
bool PlaceStrip(const ColorBlit& b, const RECTL& piece, const Strip& s, LONG* cursorX)
{
    PDEV* pdev = b.pdev;
    // The vertical resolution serves both directions. Without a usable one the strip is passed
    // over, and the blit is not failed for it.
    const LONG dpi = pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
    if (dpi <= 0)
        return false;
    const LONG pieceWidth = piece.right - piece.left;
    if (b.mode == kSourceSizeMode) {
        const DestinationSize& size = pdev->blit.destinationSize;
        // The strip's share of the printed width: 10000 of 25000 columns at a destination width of
        // 5000 give 2000. CutToView has left the piece at least one pixel wide.
        const LONG width = static_cast<LONG>(static_cast<LONGLONG>(s.width) * size.width / pieceWidth);
        SetCursorPosition(pdev, {*cursorX, piece.top});
        // A single strip writes no size here; several need one each, because each prints just its
        // share.
        if (s.count > 1)
            SetRasterDestinationSize(pdev, Tenths(size.height, dpi), Tenths(width, dpi));
        *cursorX += width;
        return true;
    }
    const LONGLONG scale =
        GetPdevSetting(pdev, SettingId::ScaleByDriver) != 0 ? pdev->scalePermille : kFullScalePermille;
    // The edges are scaled and then subtracted, so neighbouring pieces meet: at half scale 0 to 3
    // and 3 to 6 get heights of 1 and 2, together the 3 of the whole, where scaling each height
    // would give 1 and 1.
    const LONGLONG height = Scaled(piece.bottom, scale) - Scaled(piece.top, scale);
    const LONGLONG full = Scaled(kStripPixels, scale);
    // The last strip takes what the full ones leave: a piece from 0 to 25000 at half scale gives
    // 5000, 5000 and 2500.
    const LONGLONG width = s.index + 1 < s.count
                               ? full
                               : Scaled(piece.right, scale) - s.index * full - Scaled(piece.left, scale);
    // The position goes out in unscaled coordinates; the scale has been applied just to the size.
    SetCursorPosition(pdev, {piece.left + s.index * kStripPixels, piece.top});
    const DWORD height10 = Tenths(height, dpi);
    const DWORD width10 = Tenths(width, dpi);
    if (height10 == 0 || width10 == 0)
        return false;
    SetRasterDestinationSize(pdev, height10, width10);
    return true;
}

BOOL SendStrip(const ColorBlit& b, const PixelView& view, const RowFormat& f, POINTL source, LONG rows,
               const Strip& s, Decimation* d)
{
    PDEV* pdev = b.pdev;
    // A strip too small for the pattern, such as 3 rows at 1 in 5, would send nothing, so all its
    // pixels are taken. The plan is the caller's, so it stays off for the strips that follow.
    if (d->on && (TakenCount(*d, rows) == 0 || TakenCount(*d, s.width) == 0))
        d->on = false;
    const LONG columns = TakenCount(*d, s.width);
    const LONG taken = TakenCount(*d, rows);
    const LONGLONG length = RasterRowBytes(columns, f.bits, f.grey);
    BYTE* row = pdev->rowBuffer[0];
    BYTE* seed = pdev->rowBuffer[1];
    // Checked before the raster graphic is opened, so this failure leaves nothing to close.
    if (row == nullptr || seed == nullptr || length > pdev->flow.rowBytes)
        return FALSE;
    std::memset(row, 0, pdev->flow.rowBytes);
    // Rows are coded against the seed row, so each strip has to start from an empty one and not
    // from the last row of the strip before.
    std::memset(seed, 0, pdev->flow.rowBytes);
    BeginRasterImage(pdev, static_cast<DWORD>(taken), static_cast<DWORD>(columns), kScaledRasterMode,
                     f.grey ? 8 : f.bits);
    for (LONG n = 0; n < taken; ++n) {
        const LONG y = source.y + Taken(*d, n);
        // The product is 64-bit and may be negative, since rows can run towards lower addresses.
        const BYTE* line = view.scan0 + static_cast<LONGLONG>(y) * view.delta;
        const DWORD bytes = ConvertRow(f, line, source.x + s.offset, columns, *d, row);
        if (!AddAdaptiveRow(row, bytes, seed, pdev, f.bits))
            return FailImage(pdev);
    }
    EndRasterImage(pdev);
    return TRUE;
}

// Cuts the piece to the pixels the view holds; FALSE when none are left.
bool CutToView(const PixelView& view, RECTL* piece, POINTL* source)
{
    // 64 bits, because taking away a large negative source coordinate can leave the LONG range.
    LONGLONG left = piece->left;
    LONGLONG top = piece->top;
    if (source->x < 0) {
        // The part before the bitmap is skipped on both sides: a piece from 100 with source x =
        // -10 starts at 110 and reads from 0.
        left -= source->x;
        source->x = 0;
    }
    if (source->y < 0) {
        top -= source->y;
        source->y = 0;
    }
    // A source 50 columns wide read from 0 at 110 ends the piece at 160. A source point beyond the
    // bitmap puts right before left and is caught below.
    const LONGLONG right = std::min<LONGLONG>(piece->right, left + view.width - source->x);
    const LONGLONG bottom = std::min<LONGLONG>(piece->bottom, top + view.height - source->y);
    if (left >= right || top >= bottom)
        return false;
    *piece = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
    return true;
}

BOOL SendColorImage(const ColorBlit& b, RECTL piece, POINTL source)
{
    SURFOBJ* pso = b.source;
    const DWORD bits = BitsOfFormat(pso->iBitmapFormat);
    if (bits == 0 || pso->pvScan0 == nullptr)
        return FALSE;
    PixelView view{static_cast<const BYTE*>(pso->pvScan0), pso->lDelta, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    const LONGLONG absDelta = view.delta < 0 ? -LONGLONG{view.delta} : view.delta;
    // A stride shorter than a row of pixels would make rows overlap, so such a bitmap is turned
    // down.
    if (view.width <= 0 || view.height <= 0 || absDelta < RowBytesOf(view.width, bits))
        return FALSE;
    // The result is not looked at: when the plug-in cannot be used, view and source are unchanged
    // and the original pixels are sent. Indexed and 16-bit sources skip it.
    if (ProcessesImages(b.pdev) && b.pdev->imageProc != nullptr && pso->pvBits != nullptr &&
        pso->iType != STYPE_DEVICE && (bits == 24 || bits == 32))
        ProcessedSource(b, bits, &view, &source);
    // Comes after the plug-in, whose result may be smaller than the area asked for. Nothing left
    // to draw counts as success.
    if (!CutToView(view, &piece, &source))
        return TRUE;

    const RowFormat format{bits, b.grey, TranslationOf(b.pxlo, bits), b.pxlo};
    const LONG width = piece.right - piece.left;
    const LONG rows = piece.bottom - piece.top;
    Decimation decimation = PlanDecimation(b, width);
    // A width that is an exact multiple counts one strip too many: 20000 gives 3, and the third
    // has width 0 and ends the loop. PlaceStrip therefore gives both real strips the full width.
    Strip strip{0, width / kStripPixels + 1, 0, 0};
    LONG cursorX = piece.left;
    for (; strip.index < strip.count; ++strip.index) {
        strip.offset = strip.index * kStripPixels;
        strip.width = std::min(kStripPixels, width - strip.offset);
        if (strip.width <= 0)
            break;
        // A strip without a printable size is left out; the others still go.
        if (!PlaceStrip(b, piece, strip, &cursorX))
            continue;
        if (!SendStrip(b, view, format, source, rows, strip, &decimation))
            return FALSE;
    }
    return TRUE;
}

// --- the three operations

BOOL SendPieces(ColorBlit& b, CLIPOBJ* pco, RECTL* prcl, POINTL* pptlSrc, bool wholeOnRect)
{
    std::vector<Piece> pieces;
    const POINTL source = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
    if (!CollectPieces(pco, prcl, source, wholeOnRect, &pieces))
        return FALSE;
    // Set before the first piece is sent, because ProcessedSource hands the plug-in this whole
    // area and keys the cache by it.
    b.imageUnion = UnionOfPieces(pieces);
    for (Piece& piece : pieces) {
        BOOL sent = FALSE;
        if (b.kind == BlitKind::Image) {
            sent = SendColorImage(b, piece.rect, piece.source);
        } else if (b.kind == BlitKind::SolidRect) {
            sent = FillColorRectangle(b.target, &piece.rect);
        } else if (b.size1 != 0 && b.size2 != 0) {
            // A given size replaces the piece's own extent, so just the corner is taken from the
            // clip.
            POINTL corner{piece.rect.left, piece.rect.top};
            sent = FillRectangleOfSize(b.target, &corner, b.size1, b.size2);
        } else {
            sent = FillPatternRectangle(b.target, &piece.rect, b.transparent ? TRUE : FALSE);
        }
        // The first failure ends the blit; what the earlier pieces sent stays sent.
        if (!sent)
            return FALSE;
    }
    return TRUE;
}

BlitKind KindOf(SURFOBJ* psoSrc, const DeviceBrush* brush)
{
    if (psoSrc != nullptr)
        return BlitKind::Image;
    // A realised brush without a pattern bitmap counts as solid, like no brush at all.
    return brush == nullptr || brush->pattern == nullptr ? BlitKind::SolidRect : BlitKind::PatternRect;
}

BOOL ColorBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
              BRUSHOBJ* pbo, Operation operation, DWORD rop3, bool transparent, ULONG mode, LONG size1, LONG size2)
{
    if (psoTrg == nullptr || prclTrg == nullptr)
        return FALSE;
    PDEV* pdev = PdevFromHandle(psoTrg->dhpdev);
    if (pdev == nullptr)
        return FALSE;
    const DWORD bits = psoSrc != nullptr ? BitsOfFormat(psoSrc->iBitmapFormat) : 0;
    if (psoSrc != nullptr && bits == 0)
        return FALSE;
    ColorBlit b{};
    b.pdev = pdev;
    b.target = psoTrg;
    b.source = psoSrc;
    b.pxlo = pxlo;
    b.pbo = pbo;
    b.brush = RealizedBrush(pbo);
    b.operation = operation;
    b.kind = KindOf(psoSrc, b.brush);
    b.mode = mode;
    // Needs the source depth, so it is false for fills, where bits is 0.
    b.grey = GetPdevSetting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Gray) && bits >= 16;
    b.transparent = transparent;
    b.size1 = size1;
    b.size2 = size2;
    // A pattern that cannot be downloaded is not filled with whatever pattern came before.
    if (b.kind == BlitKind::PatternRect && PatternTooLarge(b.brush))
        return FALSE;

    // For a copy while engineRopActive is set, the raster operation already in force must stay.
    if (operation != Operation::CopyStretch || pdev->blit.engineRopActive == 0)
        SetMergeControl(pdev, rop3);
    // Precedes the palette and the pieces. The clip itself is applied by cutting the target in
    // CollectPieces.
    SetClipWindow(pdev, nullptr);
    if (psoSrc != nullptr) {
        SelectSourcePalette(b, bits);
        SelectRopPattern(b);
        // This comes after the pattern check above, but the case arises just for copies, which
        // carry no brush.
        if (!AssignSourceColors(b, bits))
            b.kind = BlitKind::PatternRect;
    } else if (!SetUpFill(b)) {
        return TRUE;
    }
    // For these the target is scaled from the source size, so a rectangular clip must not shorten
    // the piece; a complex clip still splits it.
    const bool wholeOnRect = operation == Operation::StretchRop ||
                             (operation == Operation::CopyStretch && mode == kSourceSizeMode);
    return SendPieces(b, pco, prclTrg, pptlSrc, wholeOnRect);
}

}  // namespace

BOOL ColorBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* /*pptlMask*/, BRUSHOBJ* pbo, POINTL* /*pptlBrush*/, ROP4 rop4, ULONG mode)
{
    // The low byte of the ROP4 is the operation where the mask is set. Both sizes are 0, so
    // pattern pieces are filled by their rectangle.
    return ColorBlt(psoTrg, psoSrc, pco, pxlo, prclTrg, pptlSrc, pbo, Operation::BitBlt, rop4 & 0xFF,
                    IsTransparentRop(rop4), mode, 0, 0);
}

BOOL ColorCopyStretch(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclDest, POINTL* pptlSrc, POINTL* /*pptlMask*/, BRUSHOBJ* /*pbo*/,
                      POINTL* /*pptlBrush*/, DWORD rop3, ULONG mode, LONG height, LONG width)
{
    // The brush is dropped on purpose: the null keeps RealizedBrush and KindOf from seeing a
    // pattern, and a copy is never transparent.
    return ColorBlt(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc, nullptr, Operation::CopyStretch, rop3, false, mode,
                    height, width);
}

BOOL ColorStretchROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     RECTL* prclDest, POINTL* pptlSrc, POINTL* /*pptlMask*/, BRUSHOBJ* pbo, POINTL* /*pptlBrush*/,
                     ROP4 rop4, ULONG /*mode*/, LONG height, LONG width)
{
    // The caller's mode is not used: source size mode is passed, so the strips are sized from the
    // PDEV's destination size.
    return ColorBlt(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc, pbo, Operation::StretchRop, rop4 & 0xFF,
                    IsTransparentRop(rop4), kSourceSizeMode, height, width);
}
