// The monochrome image sender of the vector path. The driver halftones itself here:
// every source bitmap and every large pattern becomes a 1-bit PCL raster image made by
// comparing grey levels with the PDEV's threshold matrix, anchored to the page; solid
// brushes become HP-GL/2 rectangle fills with a shading or a grey user pattern.
#include "render/graphics/image_senders.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/graphics/blit_clip.h"
#include "render/output/adaptive_rows.h"
#include "render/output/device_brush.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/pcl_writers.h"

namespace {

constexpr ULONG kClipBatch = 50;
constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kNoSolidColor = 0xFFFFFFFF;
constexpr DWORD kPatternSolid = 1;       // ESC*v1T: solid black
constexpr DWORD kPatternUser = 4;        // ESC*v4T: the user pattern in force
constexpr DWORD kFtShading = 10;
constexpr DWORD kFtUserPattern = 22;
constexpr DWORD kBrushPatternId = 256;
constexpr DWORD kRasterStartMode = 3;    // the image at the destination size given
// The rows sent are 1 bit deep whatever the source depth; they are declared and coded so.
constexpr DWORD kRowBits = 1;
// A pattern this large (width x height x 3) is sent as an image, not downloaded.
constexpr ULONGLONG kRasterPatternBytes = 32756;
constexpr LONGLONG kTenthsPerInch = 7200;
constexpr LONGLONG kPermille = 1000;
constexpr LONG kAlwaysBlack = -1;

// The three products of the grey level, one table per channel.
constexpr std::array<WORD, 256> Products(WORD weight)
{
    std::array<WORD, 256> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<WORD>(weight * i);
    return table;
}
constexpr std::array<WORD, 256> kRedProducts = Products(77);
constexpr std::array<WORD, 256> kGreenProducts = Products(151);
constexpr std::array<WORD, 256> kBlueProducts = Products(28);

// 0 black .. 255 white of a colour 0x00BBGGRR.
DWORD GreyLevel(DWORD color)
{
    return (static_cast<DWORD>(kRedProducts[color & 0xFF]) + kGreenProducts[(color >> 8) & 0xFF] +
            kBlueProducts[(color >> 16) & 0xFF]) >>
           8;
}

// Pixel x of a row as stored (1- and 4-bit pixels most significant first).
DWORD ReadPixel(const BYTE* row, LONG x, DWORD bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0xF;
    case 8: return row[x];
    case 16: return static_cast<DWORD>(row[2 * x]) | static_cast<DWORD>(row[2 * x + 1]) << 8;
    case 24: {
        const BYTE* p = row + 3 * static_cast<size_t>(x);
        return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16;
    }
    default: {
        DWORD value = 0;
        std::memcpy(&value, row + 4 * static_cast<size_t>(x), 4);
        return value;
    }
    }
}

PVOID RealisedBrush(BRUSHOBJ* pbo)
{
    if (pbo == nullptr)
        return nullptr;
    if (pbo->iSolidColor == kNoSolidColor && pbo->pvRbrush == nullptr)
        return BRUSHOBJ_pvGetRbrush(pbo);
    return pbo->pvRbrush;
}

bool HasPatternBits(const DeviceBrush* brush)
{
    return brush != nullptr && brush->pattern != nullptr && brush->width > 0 && brush->height > 0;
}

LONG Mod(LONGLONG value, DWORD modulus)
{
    const LONGLONG m = static_cast<LONGLONG>(modulus);
    return static_cast<LONG>(((value % m) + m) % m);
}

bool HasMatrix(const PDEV* pdev)
{
    return pdev->matrix != nullptr && pdev->matrixWidth != 0 && pdev->matrixHeight != 0;
}

BYTE Threshold(const PDEV* pdev, LONGLONG x, LONGLONG y)
{
    return pdev->matrix[static_cast<size_t>(Mod(y, pdev->matrixHeight)) * pdev->matrixWidth +
                        static_cast<size_t>(Mod(x, pdev->matrixWidth))];
}

// Where the image goes on the page and which pixels of the rectangle it samples: at
// 1200 dpi with resolution-mode bit 0 every second column (portrait) or row (landscape)
// is dropped, the kept ones on even page positions.
struct RasterPlacement {
    LONG x;
    LONG y;
    LONG width;        // pixels sent per row
    LONG height;       // rows sent
    LONG columnStep;
    LONG rowStep;
    LONG sourceShiftX; // added to the source point with the output origin
    LONG sourceShiftY;
};

RasterPlacement PlaceRaster(const PDEV* pdev, const RECTL& rect)
{
    const auto extent = [](LONG from, LONG to) {
        return static_cast<LONG>(std::clamp<LONGLONG>(static_cast<LONGLONG>(to) - from, 0, LONG_MAX));
    };
    RasterPlacement p{rect.left, rect.top, extent(rect.left, rect.right), extent(rect.top, rect.bottom), 1, 1, 0, 0};
    const bool halved = pdev->devmode != nullptr && pdev->devmode->dmYResolution == 1200 && (pdev->modeFlags & 1) != 0;
    if (!halved)
        return p;
    if (!pdev->geometry.landscape) {
        const LONG o = p.x & 1;
        p.x += o;
        p.sourceShiftX = o;
        p.columnStep = 2;
        p.width = (p.width + (o == 0 ? 1 : 0)) >> 1;
    } else {
        const LONG o = p.y & 1;
        p.y += o;
        p.sourceShiftY = o;
        p.rowStep = 2;
        p.height = (p.height + (o == 0 ? 1 : 0)) >> 1;
    }
    return p;
}

// The rectangle's printed size in tenths of a decipoint, through the driver's scale.
// Measured in signed 64 bits: a size that is not positive, or a resolution of 0, is 0.
DWORD TenthsOf(const PDEV* pdev, LONG from, LONG to)
{
    const LONGLONG s = GetPdevSetting(pdev, SettingId::ScaleByDriver) != 0 ? pdev->scalePermille : kPermille;
    const LONGLONG d = pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
    if (d <= 0)
        return 0;
    const LONGLONG tenths = (s * to / kPermille - s * from / kPermille) * kTenthsPerInch / d;
    return tenths <= 0 ? 0 : static_cast<DWORD>(std::min<LONGLONG>(tenths, UINT_MAX));
}

// The raster image itself: cursor, destination size, rows of grey levels against the
// matrix. FALSE when a row could not go out, also at the image's end: never TRUE for an
// image cut short. The row writer has closed the raster graphic where the stream still
// takes bytes.
// `source.Grey(i, r)` gives the grey level of pixel i of row r; kAlwaysBlack prints whatever
// the threshold.
template <typename Source>
BOOL SendHalftonedRaster(PDEV* pdev, const RasterPlacement& place, const RECTL& rect, Source& source)
{
    SetCursorPosition(pdev, POINTL{place.x, place.y});
    const DWORD h10 = TenthsOf(pdev, rect.top, rect.bottom);
    const DWORD w10 = TenthsOf(pdev, rect.left, rect.right);
    if (h10 == 0 || w10 == 0 || place.width <= 0 || place.height <= 0)
        return TRUE;
    const DWORD rowBytes = (static_cast<DWORD>(place.width) + 7) / 8;
    std::memset(pdev->rowBuffer[0], 0, rowBytes);
    std::memset(pdev->rowBuffer[1], 0, rowBytes);
    SetRasterDestinationSize(pdev, h10, w10);
    BeginRasterImage(pdev, static_cast<DWORD>(place.height), static_cast<DWORD>(place.width), kRasterStartMode,
                     kRowBits);
    for (LONG r = 0; r < place.height; ++r) {
        BYTE* row = pdev->rowBuffer[r & 1];
        BYTE* seed = pdev->rowBuffer[(r + 1) & 1];
        const LONGLONG pageY = static_cast<LONGLONG>(place.y) + static_cast<LONGLONG>(r) * place.rowStep;
        for (LONG i = 0; i < place.width; ++i) {
            const LONGLONG pageX = static_cast<LONGLONG>(place.x) + static_cast<LONGLONG>(i) * place.columnStep;
            const LONG grey = source.Grey(i, r);
            const BYTE bit = static_cast<BYTE>(0x80 >> (i & 7));
            if (grey < static_cast<LONG>(Threshold(pdev, pageX, pageY)))
                row[i >> 3] |= bit;
            else
                row[i >> 3] &= static_cast<BYTE>(~bit);
        }
        if (!AddAdaptiveRow(row, rowBytes, seed, pdev, kRowBits)) {
            // The print direction goes back as at a raster end.
            SetPrintDirection(pdev, static_cast<INT>(pdev->flow.baseRotation));
            return FALSE;
        }
    }
    // The last block goes out at the end: a failure there lost rows too.
    EndRasterImage(pdev);
    return HasJobFlag(pdev, JobFlag::WriteFailed) ? FALSE : TRUE;
}

// A source bitmap's pixels as grey levels. A run of equal values is translated once; a
// black that starts a run prints even where the threshold is 0, one inside a run as grey 0.
struct BitmapGreys {
    SURFOBJ* pso;
    XLATEOBJ* pxlo;
    DWORD bits;
    LONG sourceX;
    LONG sourceY;
    LONG columnStep;
    LONG rowStep;
    bool havePrevious = false;
    LONG lastRow = -1;
    DWORD previous = 0;
    LONG previousGrey = 0;

    LONG Grey(LONG column, LONG row)
    {
        if (row != lastRow) {
            lastRow = row;
            havePrevious = false;
        }
        const LONG y = sourceY + row * rowStep;
        const LONG x = sourceX + column * columnStep;
        const BYTE* line = static_cast<const BYTE*>(pso->pvScan0) + static_cast<LONGLONG>(y) * pso->lDelta;
        const DWORD value = ReadPixel(line, x, bits);
        if (havePrevious && value == previous)
            return previousGrey == kAlwaysBlack ? 0 : previousGrey;
        const DWORD colour = pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, value) : value;
        previous = value;
        havePrevious = true;
        if (colour == 0)
            previousGrey = kAlwaysBlack;
        else if (colour == kWhite)
            previousGrey = static_cast<LONG>(kWhite);   // never below a threshold byte
        else
            previousGrey = static_cast<LONG>(GreyLevel(colour));
        return previousGrey;
    }
};

// A pattern brush tiled over the page from the page's corner, through its colour table.
struct PatternGreys {
    const DeviceBrush* brush;
    DWORD bits;
    LONGLONG left;
    LONGLONG top;
    LONG columnStep;
    LONG rowStep;

    LONG Grey(LONG column, LONG row)
    {
        const LONG x = Mod(left + static_cast<LONGLONG>(column) * columnStep, static_cast<DWORD>(brush->width));
        const LONG y = Mod(top + static_cast<LONGLONG>(row) * rowStep, static_cast<DWORD>(brush->height));
        const BYTE* line = DeviceBrushBits(brush) + static_cast<size_t>(y) * brush->rowStride;
        DWORD value = ReadPixel(line, x, bits);
        if (bits <= 8 && value < brush->paletteCount)
            value = DeviceBrushPalette(brush)[value];
        return static_cast<LONG>(GreyLevel(value));
    }
};

// The row buffers and the matrix a raster image needs, for rows of `width` pixels.
bool CanSendRaster(const PDEV* pdev, LONG width)
{
    return HasMatrix(pdev) && pdev->rowBuffer[0] != nullptr && pdev->rowBuffer[1] != nullptr &&
           (static_cast<ULONGLONG>(std::max(width, LONG{0})) + 7) / 8 <= pdev->flow.rowBytes;
}

// The rectangle cut to where the source bitmap lies under it, the source point moved with
// the cut; FALSE when nothing of the source is under it.
bool CutToSource(const SURFOBJ* pso, RECTL* rect, POINTL* source)
{
    const LONGLONG left = std::max<LONGLONG>(rect->left, static_cast<LONGLONG>(rect->left) - source->x);
    const LONGLONG top = std::max<LONGLONG>(rect->top, static_cast<LONGLONG>(rect->top) - source->y);
    const LONGLONG right =
        std::min<LONGLONG>(rect->right, static_cast<LONGLONG>(rect->left) - source->x + pso->sizlBitmap.cx);
    const LONGLONG bottom =
        std::min<LONGLONG>(rect->bottom, static_cast<LONGLONG>(rect->top) - source->y + pso->sizlBitmap.cy);
    if (left >= right || top >= bottom)
        return false;
    source->x = static_cast<LONG>(source->x + (left - rect->left));
    source->y = static_cast<LONG>(source->y + (top - rect->top));
    *rect = RECTL{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                  static_cast<LONG>(bottom)};
    return true;
}

// MovePenTo the lower-left corner and RR of the rectangle's device size.
void FillRect(PDEV* pdev, const RECTL* rect)
{
    MovePenTo(pdev, rect->left, rect->bottom);
    LONG x1 = rect->left, y1 = rect->top, x2 = rect->right, y2 = rect->bottom;
    TransformToDevice(*pdev, x1, y1);
    TransformToDevice(*pdev, x2, y2);
    const auto size = [](LONG from, LONG to) {
        return static_cast<LONG>(std::clamp<LONGLONG>(static_cast<LONGLONG>(to) - from, LONG_MIN, LONG_MAX));
    };
    FillRectangleRelative(pdev, size(x1, x2), size(y1, y2));
}

// The fill type of a solid colour: white and black as shadings, others as a grey user pattern.
void SolidFillType(PDEV* pdev, DWORD color)
{
    if (color == kNoSolidColor || color == kWhite) {
        SetFillType(pdev, kFtShading, 0, 0);
    } else if (color == 0) {
        SetFillType(pdev, kFtShading, 100, 0);
    } else {
        SelectSolidBrushPattern(pdev, color, TRUE);
        SetFillType(pdev, kFtUserPattern, static_cast<DWORD>(pdev->output.userPattern), 0);
    }
}

}  // namespace

BOOL MonoBltPerClip(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop3)
{
    if (prclTrg == nullptr)
        return FALSE;
    const BYTE complexity = pco != nullptr ? pco->iDComplexity : DC_TRIVIAL;
    POINTL source = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
    POINTL mask = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
    if (complexity == DC_TRIVIAL)
        return MonoBltRect(psoTrg, psoSrc, psoMask, pxlo, prclTrg, &source, &mask, pbo, pptlBrush, rop3);
    if (complexity == DC_RECT) {
        RECTL piece{};
        if (!IntersectRectWithOffset(&piece, prclTrg, &pco->rclBounds, &source, psoMask != nullptr ? &mask : nullptr))
            return TRUE;   // nothing of the target in the clip
        return MonoBltRect(psoTrg, psoSrc, psoMask, pxlo, &piece, &source, &mask, pbo, pptlBrush, rop3);
    }
    if (complexity != DC_COMPLEX)
        return FALSE;
    struct {
        ULONG c;
        RECTL arcl[kClipBatch];
    } batch;
    CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, kClipBatch);
    BOOL more = TRUE;
    while (more) {
        batch.c = 0;
        more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
        for (ULONG i = 0; i < std::min<ULONG>(batch.c, kClipBatch); ++i) {
            POINTL pieceSource = source;
            POINTL pieceMask = mask;
            RECTL piece{};
            if (!IntersectRectWithOffset(&piece, prclTrg, &batch.arcl[i], &pieceSource,
                                         psoMask != nullptr ? &pieceMask : nullptr))
                continue;
            if (!MonoBltRect(psoTrg, psoSrc, psoMask, pxlo, &piece, &pieceSource, &pieceMask, pbo, pptlBrush, rop3))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL MonoBltRect(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, XLATEOBJ* pxlo, RECTL* prcl,
                 POINTL* pptlSrc, POINTL* /*pptlMask*/, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop3)
{
    if (psoSrc == nullptr)
        return MonoBrushRect(psoTrg, prcl, pbo, pptlBrush, rop3);
    PDEV* pdev = PdevFromSurface(psoTrg);
    const DWORD bits = BitsOfFormat(psoSrc->iBitmapFormat);
    if (pdev == nullptr || prcl == nullptr || pptlSrc == nullptr || bits == 0 || psoSrc->pvScan0 == nullptr)
        return FALSE;
    RECTL rect = *prcl;
    POINTL source = *pptlSrc;
    if (!CutToSource(psoSrc, &rect, &source))
        return TRUE;   // no source pixel falls in the rectangle
    const RasterPlacement place = PlaceRaster(pdev, rect);
    if (!CanSendRaster(pdev, place.width))
        return FALSE;
    const auto* brush = static_cast<const DeviceBrush*>(RealisedBrush(pbo));
    SetMergeControl(pdev, rop3);
    if (HasPatternBits(brush)) {
        DownloadBrushPattern(pdev, brush, FALSE, FALSE);
        SelectPattern(pdev, kPatternUser);
    } else if (pbo != nullptr) {
        SelectSolidBrushPattern(pdev, pbo->iSolidColor, TRUE);
        SelectPattern(pdev, kPatternUser);
    } else {
        SelectPattern(pdev, kPatternSolid);
    }
    BitmapGreys greys;
    greys.pso = psoSrc;
    greys.pxlo = pxlo;
    greys.bits = bits;
    greys.sourceX = source.x + place.sourceShiftX;
    greys.sourceY = source.y + place.sourceShiftY;
    greys.columnStep = place.columnStep;
    greys.rowStep = place.rowStep;
    return SendHalftonedRaster(pdev, place, rect, greys);
}

BOOL MonoBrushRect(SURFOBJ* psoTrg, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop3)
{
    PDEV* pdev = PdevFromSurface(psoTrg);
    if (pdev == nullptr || prcl == nullptr)
        return FALSE;
    const auto* brush = static_cast<const DeviceBrush*>(RealisedBrush(pbo));
    if (pbo != nullptr && pbo->iSolidColor == kNoSolidColor && brush == nullptr)
        return TRUE;   // a pattern the engine could not realise: nothing to draw
    if (brush != nullptr && brush->pattern != nullptr)
        return PatternBrushRect(psoTrg, prcl, pbo, pptlBrush, rop3);
    SetClipWindow(pdev, nullptr);
    SetMergeControl(pdev, rop3);
    SolidFillType(pdev, pbo != nullptr ? pbo->iSolidColor : 0);
    FillRect(pdev, prcl);
    return TRUE;
}

BOOL PatternBrushRect(SURFOBJ* psoTrg, RECTL* prcl, BRUSHOBJ* pbo, POINTL* /*pptlBrush*/, DWORD rop3)
{
    PDEV* pdev = PdevFromSurface(psoTrg);
    if (pdev == nullptr || prcl == nullptr)
        return FALSE;
    const auto* brush = static_cast<const DeviceBrush*>(RealisedBrush(pbo));
    const bool bitsThere = HasPatternBits(brush);
    const DWORD bits = bitsThere ? BitsOfFormat(brush->format) : 0;
    const bool large = bitsThere && static_cast<ULONGLONG>(brush->width) * static_cast<ULONGLONG>(brush->height) * 3 >=
                                        kRasterPatternBytes;
    if (large && bits != 0 && pdev->speed != 0) {
        const RasterPlacement place = PlaceRaster(pdev, *prcl);
        if (!CanSendRaster(pdev, place.width))
            return FALSE;
        // The pattern is the image's source: the ROP3 in its source form (PATCOPY is SRCCOPY).
        SetMergeControl(pdev, ((rop3 >> 2) & 0x0F) * 0x11);
        SelectPattern(pdev, kPatternSolid);
        PatternGreys greys;
        greys.brush = brush;
        greys.bits = bits;
        greys.left = place.x;
        greys.top = place.y;
        greys.columnStep = place.columnStep;
        greys.rowStep = place.rowStep;
        return SendHalftonedRaster(pdev, place, *prcl, greys);
    }
    SetClipWindow(pdev, nullptr);
    SetMergeControl(pdev, rop3);
    if (bitsThere && DownloadBrushPattern(pdev, brush, FALSE, FALSE))
        SetFillType(pdev, kFtUserPattern, kBrushPatternId, 0);
    else
        SolidFillType(pdev, pbo != nullptr ? pbo->iSolidColor : 0);
    FillRect(pdev, prcl);
    return TRUE;
}
